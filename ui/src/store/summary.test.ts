import { describe, expect, it } from "vitest";
import { copy, scenarios } from "../../dev/scenarios";
import type { Status } from "../contract";
import { agentStateWord, statusSummary, workerRuntimeMissing } from "./summary";

const ready = scenarios.ready!;
const make = (change: Partial<Status>): Status => ({ ...copy(ready), ...change });

describe("status summary", () => {
  const cases: [string, Status | null, string, string, string][] = [
    ["no record yet", null, "off", "Starting up", "thinking"],
    [
      "paused wins over everything",
      make({ paused: true, paired: false }),
      "off",
      "Paused",
      "paused",
    ],
    ["not paired", make({ paired: false, running: false }), "ok", "Ready", "ready"],
    [
      "a copy without its worker, not paired",
      make({
        paired: false,
        running: false,
        lastLine: "[kelo] The bundled Node runtime is missing. Reinstall Kelo.",
      }),
      "warn",
      "Needs you",
      "attention",
    ],
    [
      "signed-out agent",
      make({ unusable: [{ id: "codex", displayName: "Codex" }] }),
      "warn",
      "Needs you",
      "attention",
    ],
    ["connected and running", ready, "ok", "Ready", "ready"],
    [
      "running, not connected",
      make({ connected: false }),
      "warn",
      "Can't be reached",
      "connecting",
    ],
    ["not running", make({ running: false, connected: false }), "off", "Restarting", "thinking"],
    [
      "signed-out agent while unreachable reads unreachable",
      make({ connected: false, unusable: [{ id: "codex", displayName: "Codex" }] }),
      "warn",
      "Can't be reached",
      "connecting",
    ],
  ];
  it.each(cases)("%s", (_name, status, tone, text, expression) => {
    const summary = statusSummary(status);
    expect([summary.tone, summary.text, summary.expression]).toEqual([tone, text, expression]);
  });

  it("names the signed-out agent and what apps get meanwhile", () => {
    const summary = statusSummary(
      make({
        unusable: [
          { id: "codex", displayName: "Codex" },
          { id: "gemini", displayName: "Gemini" },
        ],
      }),
    );
    expect(summary.reason).toBe(
      "Codex is signed out. Apps that ask for it get Claude Code meanwhile.",
    );
    expect(summary.fix).toEqual({ runtime: "codex", label: "Sign in to Codex" });
  });

  it("never offers the shell as the fallback AI", () => {
    const summary = statusSummary(
      make({
        runtimes: [
          { id: "shell", displayName: "Shell", costClass: "free", authenticated: true },
          { id: "ollama", displayName: "Ollama", costClass: "local", authenticated: null },
        ],
        unusable: [
          { id: "codex", displayName: "Codex" },
          { id: "claude", displayName: "Claude Code" },
        ],
      }),
    );
    expect(summary.reason).toBe("Codex is signed out, and it is the only AI this machine has.");
  });

  it("carries a fix only for a signed-out agent", () => {
    for (const name of Object.keys(scenarios).filter((n) => n !== "needs-you")) {
      expect(statusSummary(scenarios[name]!).fix, name).toBeUndefined();
    }
  });
});

describe("agent state word", () => {
  it.each([
    [true, "ok", "Ready"],
    [false, "warn", "Needs signing in"],
    [null, "dim", "Not sure"],
    [undefined, "dim", "Not sure"],
  ] as const)("authenticated %s", (authenticated, tone, text) => {
    expect(agentStateWord({ authenticated })).toEqual({ tone, text });
  });
});

describe("a copy without its worker runtime", () => {
  it.each<[string | null, boolean]>([
    ["[kelo] The worker script is missing from this build. Reinstall Kelo.", true],
    ["[kelo] The bundled Node runtime is missing. Reinstall Kelo.", true],
    ["[kelo] the worker did not start: This machine isn't paired with anything.", false],
    ["The worker script is missing from this build. Reinstall Kelo.", false],
    [null, false],
  ])("%s", (lastLine, missing) => {
    expect(workerRuntimeMissing(make({ lastLine }))).toBe(missing);
  });
});
