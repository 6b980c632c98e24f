import { useEffect } from "preact/hooks";
import { listen } from "../listen";

// Calls `onOutside` on a mouse press that lands outside every one of `inside`, while `active`.
export function useOutsidePress(
  active: boolean,
  inside: () => (Element | null)[],
  onOutside: () => void,
): void {
  useEffect(() => {
    if (!active) return;
    const onPress = (event: PointerEvent | MouseEvent) => {
      const target = event.target as Node | null;
      if (target && inside().some((element) => element?.contains(target))) return;
      onOutside();
    };
    return listen(document, "mousedown", onPress, true);
  }, [active]);
}
