// One entry per AI, installed here or not, worked out from the status record, with the agents
// this page knows of. The AI screens, the model search and the frame read them.
import type { ModelInfo, Status } from "../contract";
import { vendorPages } from "../settings";

export interface KnownAgent {
  id: string;
  name: string;
  blurb: string;
  costs: string;
  pays: string;
  supported: boolean;
  url: string | null;
  install: string | null;
  signIn: string | null;
  signInNote: string | null;
  download: boolean;
}

const agent = (
  id: string,
  name: string,
  blurb: string,
  costs: string,
  pays: string,
  more: Partial<KnownAgent> = {},
): KnownAgent => ({
  id,
  name,
  blurb,
  costs,
  pays,
  supported: false,
  url: null,
  install: null,
  signIn: null,
  signInNote: null,
  download: false,
  ...more,
});

// The agents the page knows of, in the order it lists them.
export const catalogue: KnownAgent[] = [
  agent(
    "claude-code",
    "Claude Code",
    "Anthropic's agent, in a terminal. Runs on the Claude plan you have.",
    "Your Claude plan",
    "Claude plan",
    {
      supported: true,
      url: vendorPages.claudeCode,
      install: "npm install -g @anthropic-ai/claude-code",
      signIn: "claude auth login",
    },
  ),
  agent(
    "codex",
    "Codex CLI",
    "OpenAI's agent, in a terminal. Runs on the ChatGPT plan you have.",
    "Your ChatGPT plan",
    "ChatGPT plan",
    {
      supported: true,
      url: vendorPages.codex,
      install: "npm install -g @openai/codex",
      signIn: "codex login",
    },
  ),
  agent(
    "ollama",
    "Ollama",
    "Open models, on your own machine. Nothing it answers leaves it.",
    "Your computer",
    "Your computer",
    {
      supported: true,
      url: vendorPages.ollama,
      signInNote: "Nothing to sign in to",
      download: true,
    },
  ),
  agent(
    "opencode",
    "OpenCode",
    "An open-source terminal agent that brings its own provider.",
    "A provider of your own",
    "Your provider",
    { signIn: "opencode auth" },
  ),
  agent(
    "cursor-agent",
    "Cursor",
    "Cursor's agent, outside the editor. Runs on a Cursor plan.",
    "Your Cursor plan",
    "Cursor plan",
    { signIn: "cursor-agent" },
  ),
  agent(
    "grok",
    "Grok CLI",
    "xAI's agent, in a terminal. Runs on a Grok plan.",
    "Your Grok plan",
    "Grok plan",
    { signIn: "grok login" },
  ),
  agent(
    "antigravity",
    "Antigravity",
    "Google's agent-first editor, signed in with a Google account.",
    "Your Google account",
    "Google account",
    { signInNote: "In a browser, with a Google account" },
  ),
];

// One AI as the screens show it. `authenticated` is null when the record does not say.
export interface AiEntry {
  id: string;
  name: string;
  version: string | null;
  costClass: string | null;
  authenticated: boolean | null;
  authHint: string | null;
  plan: string | null;
  installed: boolean;
  known: KnownAgent | null;
  models: string[];
  details: Record<string, ModelInfo>;
  endpoint: string | null;
  choosesModel: boolean;
  defaultModel: string | null;
}

export interface AiEntries {
  installed: AiEntry[];
  notHere: AiEntry[];
}

// A text that says something; null for an empty one or anything else.
export const text = (value: unknown): string | null =>
  typeof value === "string" && value !== "" ? value : null;
const known = (id: string) => catalogue.find((k) => k.id === id) ?? null;
const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

const blank = (id: string, name: string): AiEntry => ({
  id,
  name,
  version: null,
  costClass: null,
  authenticated: null,
  authHint: null,
  plan: null,
  installed: true,
  known: known(id),
  models: [],
  details: {},
  endpoint: null,
  choosesModel: false,
  defaultModel: null,
});

export function aiEntries(status: Status | null): AiEntries {
  const defaults = status?.policy?.defaultModels ?? {};
  const runtimes = list<Status["runtimes"][number]>(status?.runtimes).filter(
    (r) => r && typeof r.id === "string" && r.id !== "shell",
  );
  const unusable = list<Status["unusable"][number]>(status?.unusable).filter(
    (u) => u && typeof u.id === "string",
  );
  const fromRuntimes = runtimes.map((r): AiEntry => {
    const details: Record<string, ModelInfo> = {};
    for (const info of list<ModelInfo>(r.modelInfo)) {
      if (info && typeof info.name === "string") details[info.name] = info;
    }
    return {
      ...blank(r.id, text(r.displayName) ?? r.id),
      version: text(r.version),
      costClass: text(r.costClass),
      authenticated: typeof r.authenticated === "boolean" ? r.authenticated : null,
      plan: text(r.plan),
      models: list<unknown>(r.models).filter((m): m is string => typeof m === "string"),
      details,
      endpoint: text(r.endpoint),
      choosesModel: r.choosesModel === true,
      defaultModel: text(defaults[r.id]),
    };
  });
  const fromUnusable = unusable.map((u): AiEntry => ({
    ...blank(u.id, text(u.displayName) ?? u.id),
    authenticated: false,
    authHint: text(u.authHint),
  }));
  const installed = [...fromRuntimes, ...fromUnusable];
  const here = new Set(installed.map((e) => e.id));
  const notHere = catalogue
    .filter((k) => !here.has(k.id))
    .map((k): AiEntry => ({ ...blank(k.id, k.name), installed: false }));
  return { installed, notHere };
}

// An AI the page was asked about that no list holds (gone since the page opened, say).
export const unlistedEntry = (id: string): AiEntry => ({ ...blank(id, id), installed: false });

// What an AI costs, in a few words: nothing for one that runs on this computer, else what the
// catalogue says it is paid with, else the core's hint.
export function payLine(entry: Pick<AiEntry, "costClass" | "known" | "authHint">): string {
  if (entry.costClass === "user-hardware" || entry.known?.pays === "Your computer") {
    return "Free · runs on your computer";
  }
  return entry.known?.costs ?? entry.authHint ?? "";
}

export function findEntry(entries: AiEntries, id: string): AiEntry | null {
  return [...entries.installed, ...entries.notHere].find((e) => e.id === id) ?? null;
}
