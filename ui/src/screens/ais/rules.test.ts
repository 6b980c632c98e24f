import { describe, expect, it } from "vitest";
import { aiScenarios } from "../../../dev/aisScenarios";
import { copy } from "../../../dev/scenarios";
import type { Status } from "../../contract";
import {
  aiEntries,
  catalogue,
  costWord,
  decimalSize,
  effectiveDefault,
  findEntry,
  firstOpenStep,
  guideSteps,
  hasModelsView,
  pageStrip,
  pageViews,
  payLine,
  readyToUse,
  signInCommand,
  startingView,
  type AiEntry,
} from "./rules";

const status = (change: Partial<Status>): Status => ({ ...copy(aiScenarios.ais!), ...change });
const entryOf = (record: Status, id: string) => findEntry(aiEntries(record), id)!;

describe("AI entries", () => {
  it("lists runtimes, then unusable agents, then the catalogue's remaining agents in order", () => {
    const { installed, notHere } = aiEntries(aiScenarios.ais!);
    expect(installed.map((e) => [e.id, e.installed, e.authenticated])).toEqual([
      ["claude-code", true, true],
      ["ollama", true, true],
      ["codex", true, false],
    ]);
    expect(notHere.map((e) => e.id)).toEqual(["opencode", "cursor-agent", "grok", "antigravity"]);
    expect(notHere.every((e) => !e.installed && e.authenticated === null)).toBe(true);

    const ollama = installed[1]!;
    expect(ollama).toMatchObject({
      name: "Ollama",
      costClass: "user-hardware",
      choosesModel: true,
      defaultModel: "llama3.1:8b",
      endpoint: "http://127.0.0.1:11434/v1",
      known: catalogue[2],
    });
    expect(ollama.details["qwen2.5-coder:7b"]!.parameters).toBe("7.6B");

    const codex = installed[2]!;
    expect(codex).toMatchObject({
      name: "Codex CLI",
      authHint: "Run `codex login` to sign in",
      version: null,
      costClass: null,
      plan: null,
      models: [],
      defaultModel: null,
    });
  });

  it("keeps an unknown runtime without a catalogue entry and leaves out the shell", () => {
    const record = status({
      runtimes: [
        { id: "shell", displayName: "Shell", costClass: "free" },
        { id: "lmstudio", displayName: "LM Studio", costClass: "user-hardware" },
      ],
      unusable: [],
      policy: null,
    });
    const { installed, notHere } = aiEntries(record);
    expect(installed.map((e) => [e.id, e.known, e.authenticated, e.choosesModel])).toEqual([
      ["lmstudio", null, null, false],
    ]);
    expect(notHere).toHaveLength(catalogue.length);
    expect(aiEntries(null).installed).toEqual([]);
  });
});

describe("derived words", () => {
  it.each([
    ["user-subscription", "Your plan"],
    ["user-hardware", "Your computer"],
    ["frontier", "Per token"],
    ["metered", "metered"],
  ])("cost word of %s is %s", (costClass, word) => expect(costWord(costClass)).toBe(word));

  const withEntry = (over: Partial<AiEntry>, id = "claude-code"): AiEntry => ({
    ...entryOf(aiScenarios.ais!, id),
    ...over,
  });
  it.each<[string, AiEntry, string]>([
    [
      "local runtime",
      withEntry({ costClass: "user-hardware", known: null }),
      "Free · runs on your computer",
    ],
    ["Ollama not here", entryOf(aiScenarios["no-ais"]!, "ollama"), "Free · runs on your computer"],
    ["catalogue costs", withEntry({}), "Your Claude plan"],
    [
      "auth hint",
      withEntry({ known: null, costClass: null, authHint: "Run `x login`" }),
      "Run `x login`",
    ],
    ["nothing", withEntry({ known: null, costClass: "frontier" }), ""],
  ])("pay line: %s", (_name, entry, line) => expect(payLine(entry)).toBe(line));

  it("ready to use and has a models view", () => {
    const ais = aiEntries(aiScenarios.ais!);
    const none = aiEntries(aiScenarios["no-ais"]!);
    const rows = [...ais.installed, ...none.notHere.slice(0, 3)].map((e) => [
      e.id,
      e.installed,
      readyToUse(e),
      hasModelsView(e),
    ]);
    expect(rows).toEqual([
      ["claude-code", true, true, false],
      ["ollama", true, true, true],
      ["codex", true, false, false],
      ["claude-code", false, false, false],
      ["codex", false, false, false],
      ["ollama", false, false, false],
    ]);
    // Installed Ollama that never reports being signed in has nothing to sign in to.
    expect(readyToUse({ ...ais.installed[1]!, authenticated: null })).toBe(true);
    // Two models are enough for a models view even without choosing among them.
    expect(hasModelsView({ ...ais.installed[0]!, models: ["a", "b"] })).toBe(true);
  });

  it.each<[string, Partial<Status>, string | null]>([
    ["no preference: first usable", {}, "claude-code"],
    [
      "preference honoured",
      { policy: { ...aiScenarios.ais!.policy!, preferRuntime: "ollama" } },
      "ollama",
    ],
    [
      "signed-out preference falls back",
      { policy: { ...aiScenarios.ais!.policy!, preferRuntime: "codex" } },
      "claude-code",
    ],
    [
      "preference not installed",
      { policy: { ...aiScenarios.ais!.policy!, preferRuntime: "grok" } },
      "claude-code",
    ],
    ["no policy", { policy: null }, "claude-code"],
    ["only signed out", { runtimes: [] }, null],
  ])("effective default AI: %s", (_name, change, id) => {
    const record = status(change);
    expect(effectiveDefault(aiEntries(record).installed, record.policy)?.id ?? null).toBe(id);
  });

  const signedOut = (id: string, authHint: string | null): AiEntry => ({
    ...entryOf(aiScenarios.ais!, "codex"),
    id,
    authHint,
  });
  it.each<[string, AiEntry, string | null]>([
    ["codex with its command in the hint", signedOut("codex", "Run `codex login`"), "codex login"],
    ["codex without a hint", signedOut("codex", null), "codex login"],
    ["claude-code", signedOut("claude-code", null), "claude auth login"],
    ["a hint naming another command", signedOut("codex", "Run `codex auth`"), null],
    ["an unknown id", signedOut("grok", null), null],
    ["signed in", entryOf(aiScenarios.ais!, "claude-code"), null],
    ["not here: the catalogue's", entryOf(aiScenarios.ais!, "cursor-agent"), "cursor-agent"],
    ["not here without one", entryOf(aiScenarios.ais!, "antigravity"), null],
  ])("sign-in command: %s", (_name, entry, command) => expect(signInCommand(entry)).toBe(command));
});

it.each([
  [0, ""],
  [-5, ""],
  [Number.NaN, ""],
  [Infinity, ""],
  [400_000, "1 MB"],
  [999_400_000, "999 MB"],
  [1_000_000_000, "1.0 GB"],
  [4_200_000_000, "4.2 GB"],
  [9_940_000_000, "9.9 GB"],
  [10_000_000_000, "10 GB"],
  [19_600_000_000, "20 GB"],
])("decimal size of %s is %j", (bytes, text) => expect(decimalSize(bytes)).toBe(text));

describe("the AI page", () => {
  it("shows a status, a version or model count, and what it costs", () => {
    const cells = (id: string, record = aiScenarios.ais!) =>
      pageStrip(entryOf(record, id)).map((c) => [c.value, c.line, c.caption]);
    expect(cells("claude-code")).toEqual([
      ["Ready", "apps can use it", "Status"],
      ["2.0.14", "installed", "Version"],
      ["Claude Max", "already paid for", "Plan"],
    ]);
    expect(cells("ollama")).toEqual([
      ["Ready", "apps can use it", "Status"],
      ["3", "on this machine", "Models"],
      ["Your computer", "for a run", "Pays"],
    ]);
    expect(cells("codex")).toEqual([
      ["Needs signing in", "not being used", "Status"],
      ["—", "not reported", "Version"],
      ["ChatGPT plan", "once you sign in", "Pays"],
    ]);
    expect(cells("cursor-agent")).toEqual([
      ["Not installed", "and not supported yet", "Status"],
      ["—", "nothing here yet", "Version"],
      ["Cursor plan", "if you had it", "Pays"],
    ]);
  });

  it("offers its views and starts on the one chosen last when it has it", () => {
    const views = (id: string, record = aiScenarios.ais!) => pageViews(entryOf(record, id));
    expect(views("claude-code")).toEqual(["Overview", "Permissions"]);
    expect(views("ollama")).toEqual(["Overview", "Models", "Permissions"]);
    expect(views("codex")).toEqual(["Set up", "Overview", "Permissions"]);
    expect(views("cursor-agent")).toEqual(["Get it", "Overview"]);
    expect(startingView(["Set up", "Overview"], "Models")).toBe("Set up");
    expect(startingView(["Overview", "Models"], "Models")).toBe("Models");
  });
});

describe("the setup guide", () => {
  const summary = (entry: AiEntry) =>
    guideSteps(entry).map((s) => [s.done, s.title, s.command, s.note, s.action?.label ?? null]);

  it("walks Claude Code from nothing to ready", () => {
    const missing = entryOf(aiScenarios["no-ais"]!, "claude-code");
    expect(summary(missing)).toEqual([
      [false, "Install Claude Code", "npm install -g @anthropic-ai/claude-code", "", "Install"],
      [false, "Sign in to Claude Code", "claude auth login", "", "Sign in"],
      [
        false,
        "Then it's ready",
        null,
        "Claude Code appears on Home by itself, and apps you pair can be served by it.",
        null,
      ],
    ]);
    expect(firstOpenStep(guideSteps(missing))).toBe(0);

    const signedOut = entryOf(
      status({
        runtimes: [],
        unusable: [
          { id: "claude-code", displayName: "Claude Code", authHint: "Run `claude setup-token`" },
        ],
      }),
      "claude-code",
    );
    const steps = guideSteps(signedOut);
    expect(steps[0]).toMatchObject({
      done: true,
      title: "Claude Code is installed",
      note: "Found on this machine.",
      action: null,
    });
    expect(steps[1]).toMatchObject({
      done: false,
      command: null,
      note: "Run `claude setup-token`",
      action: null,
    });
    expect(firstOpenStep(steps)).toBe(1);

    const ready = guideSteps(entryOf(aiScenarios.ais!, "claude-code"));
    expect(ready.map((s) => s.done)).toEqual([true, true, true]);
    expect(ready[0]!.note).toBe("Found on this machine, version 2.0.14.");
    expect(ready[1]!.note).toBe("On Claude Max.");
    expect(ready[2]!.note).toBe("Apps you pair can be served by Claude Code.");
    expect(firstOpenStep(ready)).toBe(2);
  });

  it("shows a sign-in hint that names another command, and Ollama's download", () => {
    const codex = entryOf(
      status({
        unusable: [
          {
            id: "codex",
            displayName: "Codex CLI",
            authHint: "Run `codex login`, or `codex login --api-key` with a key",
          },
        ],
      }),
      "codex",
    );
    expect(guideSteps(codex)[1]).toMatchObject({
      command: "codex login",
      note: "Run `codex login`, or `codex login --api-key` with a key",
      action: { kind: "sign-in" },
    });

    const ollama = entryOf(aiScenarios["no-ais"]!, "ollama");
    expect(summary(ollama).slice(0, 2)).toEqual([
      [
        false,
        "Install Ollama",
        null,
        "Downloaded from ollama.com and checked before it's installed.",
        "Open the site",
      ],
      [false, "Sign in to Ollama", null, "Nothing to sign in to", null],
    ]);
    const grok = entryOf(aiScenarios["no-ais"]!, "grok");
    expect(guideSteps(grok)[0]).toMatchObject({
      note: "Grok CLI installs from its own site.",
      action: null,
    });
  });
});
