import { waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { ScriptedCore } from "../../dev/scriptedCore";
import { copy, scenarios } from "../../dev/scenarios";
import type { RootStore } from "./root";
import { makeStore } from "../testing/store";

let stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
});

let store: RootStore;
let begin: () => () => void;

const install = (core: ScriptedCore) => {
  store = makeStore(core).store;
  begin = () => {
    const stop = store.start();
    stops.push(stop);
    return stop;
  };
  return core;
};

describe("start", () => {
  it("asks for a waiting update and the home folder, subscribes, then asks for the status", async () => {
    const core = install(new ScriptedCore({ updateWaiting: "1.5.0", home: "/home/kim" }));
    const listening: number[] = [];
    const invoke = core.invoke.bind(core);
    core.invoke = (name, args) => {
      if (name === "status") listening.push(core.listenerCount("kelo://status"));
      return invoke(name, args);
    };
    const stop = begin();
    expect(core.calls.map((c) => c.name)).toEqual([
      "update_waiting",
      "home_folder",
      "status",
      "activity",
    ]);
    expect(listening).toEqual([1]);
    await waitFor(() => expect(store.statusLoaded.value).toBe(true));
    expect(store.status.value?.paired).toBe(true);
    expect(store.update.value).toBe("1.5.0");
    expect(store.home.value).toBe("/home/kim");
    stop();
    expect(core.listenerCount("kelo://status")).toBe(0);
  });

  it("counts a failed first status as loaded and a failed activity as loaded", async () => {
    install(new ScriptedCore({ status: null, activity: null }));
    begin();
    await waitFor(() => expect(store.statusLoaded.value && store.activity.loaded.value).toBe(true));
    expect(store.status.value).toBeNull();
    expect(store.activity.total.value).toBe(0);
  });

  it("replaces the status and the pairing state whole from events, ignoring odd payloads", async () => {
    const core = install(new ScriptedCore());
    begin();
    await waitFor(() => expect(store.status.value).not.toBeNull());
    core.emit("kelo://status", scenarios.paused!);
    expect(store.status.value?.paused).toBe(true);
    core.emitUnchecked("kelo://status", "garbage");
    expect(store.status.value?.paused).toBe(true);
    store.showError("old trouble");
    core.emit("kelo://pairing", { code: "ABCD-1234", url: null, paired: false, error: null });
    expect(store.pairing.pairing.value).toEqual({ code: "ABCD-1234", url: null, paired: false });
    expect(store.errorLine.value).toBeNull();
    core.emit("kelo://pairing", { code: null, url: null, paired: false, error: "It expired." });
    expect(store.errorLine.value).toBe("It expired.");
    core.emit("kelo://update-ready", "2.0.0");
    expect(store.update.value).toBe("2.0.0");
  });

  it("refreshes after a finished pull or sign-in, and not after a failed pull", async () => {
    const core = install(new ScriptedCore());
    begin();
    await waitFor(() => expect(store.status.value).not.toBeNull());
    core.emit("kelo://pull", { model: "m", done: true, error: "disk full" });
    core.emit("kelo://pull", { model: "m", status: "", total: null, completed: null, done: false });
    expect(core.callsOf("refresh")).toHaveLength(0);
    core.emit("kelo://pull", { model: "m", done: true, error: null });
    core.emit("kelo://signin", { done: true, error: "cancelled" });
    expect(core.callsOf("refresh")).toHaveLength(2);
    await waitFor(() => expect(store.busy.value).toBe(false));
  });

  it("refreshes on every focus while the machine lists no AI", async () => {
    const empty = copy(scenarios.ready!);
    empty.runtimes = [];
    const core = install(new ScriptedCore({ status: empty }));
    begin();
    await waitFor(() => expect(store.status.value).not.toBeNull());
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    expect(core.callsOf("refresh")).toHaveLength(2);
    core.status = copy(scenarios.ready!);
    await waitFor(() => expect(store.busy.value).toBe(false));
    window.dispatchEvent(new Event("focus"));
    await waitFor(() => expect(store.status.value?.runtimes.length).toBe(3));
    window.dispatchEvent(new Event("focus"));
    expect(core.callsOf("refresh")).toHaveLength(3);
  });
});
