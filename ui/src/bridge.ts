// The page's one way to reach the core: named commands and named events over window.__KELO__,
// which the program injects before the page loads (and the scripted core stands in for during
// development and in tests).

export type Unlisten = () => void;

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

// Calls a command; the promise rejects with the failure sentence as a string, never an Error.
export async function invoke<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = window.__KELO__;
  if (!bridge) throw missing;
  try {
    return (await bridge.invoke(name, args)) as T;
  } catch (failure) {
    throw sentence(failure);
  }
}

// Subscribes to an event; the returned function ends the subscription (calling it twice is safe).
export function listen<T = unknown>(event: string, callback: (payload: T) => void): Unlisten {
  const bridge = window.__KELO__;
  if (!bridge) return () => {};
  let active = true;
  const unlisten = bridge.listen(event, (payload) => {
    if (active) callback(payload as T);
  });
  return () => {
    if (!active) return;
    active = false;
    unlisten();
  };
}

// Asks the window shell to move the window with the pointer until the button is released.
export function startWindowDrag(): void {
  window.__KELO__?.startDragging?.();
}
