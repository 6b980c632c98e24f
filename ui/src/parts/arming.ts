// Holding back the answers of a screen that asks for consent: each time what it asks comes into
// view (or changes), its answers take no press for a short, visible moment, so a click or a key
// meant for what was there before cannot answer it.
import { signal } from "@preact/signals";

export const armingMs = 700;

export function createArming() {
  const armed = signal(false);
  let timer: ReturnType<typeof setTimeout> | undefined;
  // Starts the moment again; `showing` false leaves the answers held (nothing is on screen).
  const arm = (showing = true) => {
    clearTimeout(timer);
    armed.value = false;
    if (showing) timer = setTimeout(() => (armed.value = true), armingMs);
  };
  const stop = () => clearTimeout(timer);
  return { armed, arm, stop };
}
