import { act, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ScriptedCore, type ScriptedCoreOptions } from "../../dev/scriptedCore";
import { scenarios } from "../../dev/scenarios";
import { App } from "./App";

const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

function reduceMotion(on: boolean) {
  window.matchMedia = ((query: string) => ({
    matches: on && query.includes("reduce"),
    media: query,
    addEventListener() {},
    removeEventListener() {},
  })) as unknown as typeof window.matchMedia;
}

async function start(options: ScriptedCoreOptions = {}) {
  const core = new ScriptedCore(options);
  window.__KELO__ = core;
  render(<App />);
  await advance(0);
  return core;
}

const goButton = () => document.querySelector<HTMLButtonElement>(".splash-go")!;

describe("splash", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    reduceMotion(false);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("opens 1600 ms in once loaded, and leaves on Enter 460 ms later", async () => {
    const core = await start();
    expect(goButton().disabled).toBe(true);
    fireEvent.keyDown(document, { key: "Enter" });
    await advance(1599);
    expect(goButton().disabled).toBe(true);
    await advance(1);
    expect(goButton().disabled).toBe(false);
    expect(goButton().textContent).toBe("Continue");

    fireEvent.keyDown(document, { key: "Enter", repeat: true });
    fireEvent.keyDown(document, { key: "Enter", ctrlKey: true });
    await advance(1000);
    expect(document.querySelector(".splash-leaving")).toBeNull();

    fireEvent.keyDown(document, { key: " " });
    await advance(459);
    expect(document.querySelector(".splash")).not.toBeNull();
    await advance(1);
    expect(document.querySelector(".splash")).toBeNull();
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
    expect(core.callsOf("tint").map((c) => c.args)).toEqual([{ hex: "#0a0a0c" }, { hex: null }]);
  });

  it("opens after 5000 ms even while the status is still coming", async () => {
    const core = new ScriptedCore();
    core.hold("status");
    window.__KELO__ = core;
    render(<App />);
    await advance(4999);
    expect(goButton().disabled).toBe(true);
    await advance(1);
    expect(goButton().disabled).toBe(false);
    expect(goButton().textContent).toBe("Get started");
  });

  it("waits only 450 ms with reduced motion", async () => {
    reduceMotion(true);
    await start();
    await advance(449);
    expect(goButton().disabled).toBe(true);
    await advance(1);
    expect(goButton().disabled).toBe(false);
  });

  it.each([
    ["paired", {}, "Continue"],
    ["apps but not paired", { status: scenarios.unpaired! }, "Continue"],
    [
      "activity only",
      { status: { ...scenarios.unpaired!, apps: [] }, activity: { entries: [], total: 3 } },
      "Continue",
    ],
    ["nothing yet", { status: { ...scenarios.unpaired!, apps: [] } }, "Get started"],
    ["a failed status", { status: null }, "Get started"],
  ] as [string, ScriptedCoreOptions, string][])("reads %s", async (_name, options, word) => {
    await start(options);
    await advance(1600);
    expect(goButton().textContent).toBe(word);
  });
});
