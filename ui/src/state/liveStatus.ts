// The visually hidden polite status line: short confirmations, each cleared 4000 ms after it was
// set.
import { signal } from "@preact/signals";

export const liveStatus = signal("");

const clearAfterMs = 4000;
let timer: ReturnType<typeof setTimeout> | undefined;

export function setLiveStatus(text: string): void {
  clearTimeout(timer);
  liveStatus.value = text;
  timer = setTimeout(() => {
    liveStatus.value = "";
  }, clearAfterMs);
}
