// Moves focus to an element when a screen that replaces another first shows (a heading carries
// tabIndex -1 for this), so keyboard and screen-reader users land on the new screen.
import type { RefObject } from "preact";
import { useEffect } from "preact/hooks";

export function useFocusOnMount(ref: RefObject<HTMLElement | null>, key: unknown = null): void {
  useEffect(() => {
    ref.current?.focus({ preventScroll: true });
  }, [key]);
}
