import { describe, expect, it } from "vitest";
import { aiScenarios } from "../../../dev/aisScenarios";
import { copy } from "../../../dev/scenarios";
import type { Status } from "../../contract";
import { aiEntries, findEntry, payLine, type AiEntry } from "../../parts/aiEntries";
import {
  costWord,
  effectiveDefault,
  firstOpenStep,
  guideSteps,
  hasModelsView,
  pageStrip,
  pageViews,
  readyToUse,
  signInCommand,
  startingView,
} from "./rules";

const status = (change: Partial<Status>): Status => ({ ...copy(aiScenarios.ais!), ...change });
const entryOf = (record: Status, id: string) => findEntry(aiEntries(record), id)!;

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
