// What the pairing and first-run screens derive: the wants card of a link, the phrase naming
// the AIs that would serve instead, the link's primary button, the first run's steps and its
// "found" list.
import type { Runtime, Status, Unusable } from "../../contract";

// Addresses the screens name.
export const claudeCodeInstallAddress = "https://docs.anthropic.com/en/docs/claude-code";

interface Want {
  label: string;
  expects: string[];
  hint: string;
}

const wants = new Map<string, Want>([
  [
    "claude",
    {
      label: "Claude Code",
      expects: ["claude-code"],
      hint: `Install it from ${claudeCodeInstallAddress}, then run \`claude\` once and sign in.`,
    },
  ],
  [
    "chatgpt",
    {
      label: "Codex",
      expects: ["codex"],
      hint: "Install Codex, then run `codex` once and sign in.",
    },
  ],
  [
    "local",
    {
      label: "Local models",
      expects: ["ollama", "openai-api"],
      hint: "Install Ollama, then `ollama pull` a model before pairing.",
    },
  ],
]);

export type WantState = "ready" | "missing" | "signed-out";

export interface WantsCard {
  state: WantState;
  label: string;
  // The runtime id whose logo stands for the wanted AI.
  logo: string;
  hint: string;
  substitutes: { id: string; displayName: string }[];
}

export function wantsCard(want: string | null, runtimes: Runtime[] | null | undefined) {
  const entry = want === null ? undefined : wants.get(want);
  if (!entry) return null;
  const list = runtimes ?? [];
  const expected = list.filter((r) => entry.expects.includes(r.id));
  const substitutes = list
    .filter((r) => !entry.expects.includes(r.id) && r.authenticated !== false)
    .map((r) => ({ id: r.id, displayName: r.displayName }));
  let state: WantState;
  if (expected.length === 0) state = "missing";
  else if (expected.some((r) => r.authenticated === true)) state = "ready";
  else if (expected.every((r) => r.authenticated === false)) state = "signed-out";
  else state = "ready";
  return {
    state,
    label: entry.label,
    logo: expected[0]?.id ?? want!,
    hint: entry.hint,
    substitutes,
  } satisfies WantsCard;
}

// "A", "A and b c", "A, b c and D": every name after the first that holds a space starts in
// lower case.
export function substitutesPhrase(names: string[]): string {
  const shown = names.map((name, index) =>
    index > 0 && name.includes(" ") ? name.charAt(0).toLowerCase() + name.slice(1) : name,
  );
  if (shown.length <= 1) return shown[0] ?? "";
  return `${shown.slice(0, -1).join(", ")} and ${shown.at(-1)}`;
}

export function authorizeLabel(busy: boolean, card: WantsCard | null): string {
  if (busy) return "Authorizing…";
  const substitute = card && card.state !== "ready" ? card.substitutes[0] : undefined;
  return substitute ? `Authorize with ${substitute.displayName}` : "Authorize";
}

export type Step = "what" | "account" | "found" | "pair";

export function firstRunSteps(hasApps: boolean, signedIn: boolean): Step[] {
  if (hasApps) return ["account"];
  return signedIn ? ["what", "found", "pair"] : ["account", "found", "pair"];
}

// The machine's paired app, when it serves one other than the asking app.
export function alsoServing(status: Status | null, asking: { id?: string | null } | null) {
  if (!status?.paired || !status.app) return null;
  if (asking && asking.id === status.app.id) return null;
  return status.app.name;
}

// The agents the first run suggests: served here and with a page of their own.
export interface Suggestion {
  id: string;
  name: string;
  url: string;
  pays: string;
  costs: string;
}

export const suggestions: Suggestion[] = [
  {
    id: "claude-code",
    name: "Claude Code",
    url: "https://www.anthropic.com/claude-code",
    pays: "Claude plan",
    costs: "Your Claude plan",
  },
  {
    id: "codex",
    name: "Codex CLI",
    url: "https://developers.openai.com/codex/cli",
    pays: "ChatGPT plan",
    costs: "Your ChatGPT plan",
  },
  {
    id: "ollama",
    name: "Ollama",
    url: "https://ollama.com/download",
    pays: "Your computer",
    costs: "Your computer",
  },
];

export const payLine = (s: Suggestion) =>
  s.pays === "Your computer" ? "Free · runs on your computer" : s.costs;

export type FoundList =
  | { kind: "unknown" }
  | { kind: "suggest"; items: Suggestion[] }
  | { kind: "none" }
  | { kind: "agents"; runtimes: Runtime[]; unusable: Unusable[] };

// The "found" step's list: placeholders until the runtimes are known; then what is here, or the
// agents one could get, or a note.
export function foundList(status: Status | null, catalogue = suggestions): FoundList {
  if (!status || !Array.isArray(status.runtimes)) return { kind: "unknown" };
  const runtimes = status.runtimes;
  const unusable = status.unusable ?? [];
  if (runtimes.length > 0 || unusable.length > 0) return { kind: "agents", runtimes, unusable };
  const here = new Set([...runtimes, ...unusable].map((r) => r.id));
  const items = catalogue.filter((s) => !here.has(s.id));
  return items.length > 0 ? { kind: "suggest", items } : { kind: "none" };
}

// Where a connect link connects: the broker's host in its ASCII form (shared with the dialog).
export { brokerHost } from "../../parts/hosts";
