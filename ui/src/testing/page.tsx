// The whole page over a scripted core, on fake timers, as the program shows it.
import { act, render } from "@testing-library/preact";
import { vi } from "vitest";
import type { ScriptedCore } from "../../dev/scriptedCore";
import { App } from "../shell/App";

// Lets `ms` of fake time pass, with every effect and answer it brings.
export const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

// Fake timers, the core as the program's bridge, the page rendered and its first answers in.
export async function mountPage(core: ScriptedCore): Promise<void> {
  vi.useFakeTimers();
  window.__KELO__ = core;
  render(<App />);
  await advance(0);
}
