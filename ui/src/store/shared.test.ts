import { waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ScriptedCore } from "../../dev/scriptedCore";
import { makeStore } from "../testing/store";

afterEach(() => {
  vi.useRealTimers();
});

describe("shared actions", () => {
  it("writes a failed command's sentence to the error line unchanged", async () => {
    const { store } = makeStore(
      new ScriptedCore({ failures: { pause: "could not stop the worker: busy" } }),
    );
    expect(await store.runMachineCommand("pause")).toBe(false);
    expect(store.errorLine.value).toBe("could not stop the worker: busy");
    expect(store.busy.value).toBe(false);
  });

  it("one command ending never clears another's busy flag", async () => {
    const { store } = makeStore();
    const other = store.holdBusy();
    await store.refresh();
    expect(store.busy.value).toBe(true);
    other();
    expect(store.busy.value).toBe(false);
    expect(store.status.value?.paired).toBe(true);
  });

  it("refreshes once when the window returns after a sign-in", async () => {
    const { core, store } = makeStore();
    await store.signIn("codex");
    expect(core.callsOf("sign_in")[0]?.args).toEqual({ runtime: "codex" });
    expect(core.callsOf("refresh")).toHaveLength(0);
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    await waitFor(() => expect(store.busy.value).toBe(false));
    expect(core.callsOf("refresh")).toHaveLength(1);
  });

  it("clears each live confirmation 4000 ms after it was set", () => {
    vi.useFakeTimers();
    const { store } = makeStore();
    store.setLiveStatus("Disconnecting this computer.");
    vi.advanceTimersByTime(3000);
    store.setLiveStatus("Reconnecting this computer.");
    vi.advanceTimersByTime(3999);
    expect(store.liveStatus.value).toBe("Reconnecting this computer.");
    vi.advanceTimersByTime(1);
    expect(store.liveStatus.value).toBe("");
  });

  it("keeps two pages' stores apart", async () => {
    const first = makeStore(new ScriptedCore({ failures: { pause: "no" } }));
    const second = makeStore();
    await first.store.runMachineCommand("pause");
    expect(first.store.errorLine.value).toBe("no");
    expect(second.store.errorLine.value).toBeNull();
  });
});
