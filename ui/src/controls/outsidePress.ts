import { useEffect } from "preact/hooks";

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
    document.addEventListener("mousedown", onPress, true);
    return () => document.removeEventListener("mousedown", onPress, true);
  }, [active]);
}
