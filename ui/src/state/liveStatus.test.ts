import { afterEach, expect, it, vi } from "vitest";
import { liveStatus, setLiveStatus } from "./liveStatus";

afterEach(() => {
  vi.useRealTimers();
});

it("clears each confirmation 4000 ms after it was set", () => {
  vi.useFakeTimers();
  setLiveStatus("Disconnecting this Mac.");
  vi.advanceTimersByTime(3000);
  setLiveStatus("Reconnecting this Mac.");
  vi.advanceTimersByTime(3999);
  expect(liveStatus.value).toBe("Reconnecting this Mac.");
  vi.advanceTimersByTime(1);
  expect(liveStatus.value).toBe("");
});
