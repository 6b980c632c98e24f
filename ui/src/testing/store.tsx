// A fresh page store over a scripted core for each test, and rendering inside it.
import { render } from "@testing-library/preact";
import type { ComponentChildren } from "preact";
import { ScriptedCore } from "../../dev/scriptedCore";
import { copy } from "../../dev/scenarios";
import { connectCore } from "../bridge";
import type { Status } from "../contract";
import { createRootStore, StoreContext, type RootStore } from "../store/root";

export function makeStore(core = new ScriptedCore()): { core: ScriptedCore; store: RootStore } {
  return { core, store: createRootStore(connectCore(core)) };
}

// A store that already holds a status record, as after the first answer.
export function storeWithStatus(
  record: Status | null,
  core = new ScriptedCore({ status: record }),
) {
  const made = makeStore(core);
  made.store.status.value = copy(record);
  made.store.statusLoaded.value = true;
  return made;
}

export function renderIn(store: RootStore, ui: ComponentChildren) {
  return render(<StoreContext.Provider value={store}>{ui}</StoreContext.Provider>);
}
