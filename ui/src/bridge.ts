// The page's one way to reach the core: named commands and named events over window.__KELO__,
// which the program injects before the page loads (and the scripted core stands in for during
// development and in tests). `connectCore` gives the typed face of it that stores and screens use.
import type { ArgsParam, CommandName, CommandReply, Core, EventName, Events } from "./contract";

export type Unlisten = () => void;

// What the program injects: untyped names and payloads, checked by nothing but the contract.
export interface KeloBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): Unlisten;
  startDragging?(): void;
}

declare global {
  interface Window {
    __KELO__?: KeloBridge;
  }
}

const missing = "Kelo's core is not reachable from this page.";

// A failure always arrives as the plain sentence, whatever the transport threw.
function sentence(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

// The typed core over a bridge (by default the one the program injected). A command's promise
// rejects with the failure sentence as a string, never an Error; an unlisten may be called twice.
export function connectCore(bridge: KeloBridge | undefined = window.__KELO__): Core {
  return {
    async invoke<K extends CommandName>(
      name: K,
      ...[args]: ArgsParam<K>
    ): Promise<CommandReply<K>> {
      if (!bridge) throw missing;
      try {
        return (await bridge.invoke(name, args ?? {})) as CommandReply<K>;
      } catch (failure) {
        throw sentence(failure);
      }
    },
    listen<K extends EventName>(event: K, callback: (payload: Events[K]) => void): Unlisten {
      if (!bridge) return () => {};
      let active = true;
      const unlisten = bridge.listen(event, (payload) => {
        if (active) callback(payload as Events[K]);
      });
      return () => {
        if (!active) return;
        active = false;
        unlisten();
      };
    },
    startDragging() {
      bridge?.startDragging?.();
    },
  };
}
