// The page's root store, made once per mounted page from the shared values and one store per
// feature, and handed to every screen through context. Tests make a fresh one per case.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { Core } from "../contract";
import { startPage } from "./start";
import { createStores } from "./stores";

export function createRootStore(core: Core) {
  const store = createStores(core);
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
