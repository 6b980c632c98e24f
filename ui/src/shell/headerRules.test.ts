import { describe, expect, it } from "vitest";
import { copy, scenarios } from "../../dev/scenarios";
import type { Status } from "../contract";
import { buildAppList } from "../parts/appList";
import { heroAction, machineMenuItems, stripCells, workerDetail } from "./headerRules";
import { statusSummary } from "../store/summary";

const make = (change: Partial<Status>): Status => ({ ...copy(scenarios.ready!), ...change });

describe("worker detail line", () => {
  const broken = (lastLine: string | null) => make({ running: false, connected: false, lastLine });
  it.each([
    ["tag and words", "  [kelo]   could not start the worker  ", "could not start the worker"],
    ["ends in a colon", "[kelo] probe:", null],
    ["ends in an em dash", "[kelo] no status came back —", null],
    ["ends in a hyphen", "[kelo] stopping -", null],
    ["tag alone", "[kelo]", null],
    ["no tag", "worker exited (exit code: 1)", null],
    ["worker's own line", "[worker] hello", null],
    ["no line", null, null],
  ])("%s", (_name, line, shown) => {
    const status = broken(line);
    expect(workerDetail(status, statusSummary(status))).toBe(shown);
  });

  it("is left out while the tone is ok or a fix is offered", () => {
    const ok = make({ lastLine: "[kelo] connected" });
    expect(workerDetail(ok, statusSummary(ok))).toBeNull();
    const pairing = make({ paired: false, running: true, lastLine: "[kelo] Your code: 123" });
    expect(workerDetail(pairing, statusSummary(pairing))).toBeNull();
    const fix = copy(scenarios["needs-you"]!);
    fix.lastLine = "[kelo] something";
    expect(workerDetail(fix, statusSummary(fix))).toBeNull();
  });
  it.each([
    ["unpaired", { paired: false, running: false, connected: false }],
    ["paired", { running: false, connected: false }],
  ])("under a copy without its worker, %s, says what is missing", (_name, change) => {
    const missing = "[kelo] The worker script is missing from this build. Reinstall Kelo.";
    const idle = make({ ...change, lastLine: missing });
    expect(statusSummary(idle)).toMatchObject({ tone: "warn", text: "Needs you" });
    expect(workerDetail(idle, statusSummary(idle))).toBe(
      "The worker script is missing from this build. Reinstall Kelo.",
    );
  });
});

describe("hero action", () => {
  const action = (status: Status | null) => heroAction(status, statusSummary(status));

  it("offers to pair again with the last app that has an address", () => {
    expect(action(scenarios.unpaired!)).toEqual({
      kind: "open_url",
      label: "Pair again with Notes",
      url: "https://notes.example/kelo",
    });
  });

  it("offers nothing when no unpaired app has an address, whatever else holds", () => {
    const status = make({
      paired: false,
      running: false,
      apps: [{ id: "a", name: "A", revivev: "" }],
    });
    expect(action(status)).toBeNull();
  });

  it("signs the missing agent in", () => {
    expect(action(scenarios["needs-you"]!)).toEqual({
      kind: "sign_in",
      label: "Sign in to Codex",
      runtime: "codex",
    });
  });

  it.each([
    ["running but unreachable", make({ connected: false }), "Reconnect now"],
    ["paused", scenarios.paused!, "Resume"],
    ["stopped", make({ running: false, connected: false }), "Start now"],
  ])("%s: %s", (_name, status, label) => {
    expect(action(status)).toEqual({ kind: "reconnect", label });
  });

  it("offers nothing while ready or before any status", () => {
    expect(action(scenarios.ready!)).toBeNull();
    expect(action(null)).toBeNull();
  });
});

describe("machine menu", () => {
  const shown = (status: Status | null, busy = false) =>
    machineMenuItems(status, busy).map((item) => `${item.label}${item.disabled ? " (off)" : ""}`);

  it.each([
    ["ready", scenarios.ready!, false, ["Pause", "Restart", "Disconnect"]],
    ["busy", scenarios.ready!, true, ["Pause (off)", "Restart (off)", "Disconnect (off)"]],
    ["paused", scenarios.paused!, false, ["Resume", "Restart (off)", "Disconnect"]],
    [
      "not paired",
      make({ paired: false }),
      false,
      ["Pause (off)", "Restart (off)", "Disconnect (off)"],
    ],
    ["no status", null, false, ["Resume (off)", "Restart (off)", "Disconnect (off)"]],
  ] as const)("%s", (_name, status, busy, items) => {
    expect(shown(status, busy)).toEqual(items);
  });

  it("draws Disconnect as dangerous", () => {
    expect(
      machineMenuItems(scenarios.ready!, false).find((i) => i.id === "disconnect")?.danger,
    ).toBe(true);
  });
});

describe("strip", () => {
  const cells = (status: Status | null) =>
    stripCells(status, buildAppList(status)).map((c) => [c.value, c.line]);

  it("counts signed-out agents beside the usable ones, never the shell", () => {
    const status = make({
      runtimes: [{ id: "shell", displayName: "Shell", costClass: "free", authenticated: true }],
      unusable: [
        { id: "codex", displayName: "Codex" },
        { id: "claude", displayName: "Claude Code" },
      ],
    });
    expect(cells(status)[0]).toEqual(["2", "2 signed out"]);
  });

  it.each([
    [
      "ready",
      scenarios.ready!,
      [
        ["2", "ready to use"],
        ["1", "Notes"],
      ],
    ],
    [
      "nothing here",
      make({ runtimes: [], apps: [], app: null, serving: [], paired: false }),
      [
        ["0", "none found"],
        ["0", "none paired"],
      ],
    ],
    [
      "unpaired with old apps",
      scenarios.unpaired!,
      [
        ["2", "ready to use"],
        ["2", "none connected"],
      ],
    ],
    [
      "no status",
      null,
      [
        ["0", "none found"],
        ["0", "none paired"],
      ],
    ],
  ])("%s", (_name, status, expected) => {
    expect(cells(status)).toEqual(expected);
  });
});
