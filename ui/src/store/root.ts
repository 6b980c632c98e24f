// The page's root store, made once per mounted page from the shared values and one store per
// feature, and handed to every screen through context. Tests make a fresh one per case.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { Core } from "../contract";
import { createActivityStore } from "../screens/activity/store";
import { createApprovalStore } from "../screens/approval/store";
import { createModelsStore } from "../screens/models/store";
import { createPairingStore } from "../screens/pairing/store";
import { createSettingsStore } from "../screens/settings/store";
import { createShared } from "./shared";
import { startPage } from "./start";

export function createRootStore(core: Core) {
  const activity = createActivityStore(core);
  const shared = createShared(core, activity.load);
  const pairing = createPairingStore(core, shared, activity.loaded, activity.total);
  const approvals = createApprovalStore(core, shared, activity);
  const settings = createSettingsStore(shared, pairing);
  const models = createModelsStore(core, shared);
  const store = { ...shared, activity, pairing, approvals, settings, models };
  return {
    ...store,
    // Wires the page to the core; answers a function that lets everything go.
    start: () => startPage(store),
  };
}

export type RootStore = ReturnType<typeof createRootStore>;

export const StoreContext = createContext<RootStore | null>(null);

export function useStore(): RootStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error("a screen was rendered outside the page's store");
  return store;
}
