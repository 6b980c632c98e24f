// The index that a navigation key moves to in a list of `count` items, wrapping; null for other
// keys.
export function listKeyTarget(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowDown":
      return (at + 1 + count) % count;
    case "ArrowUp":
      return (at - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

// A key pressed in an open list box or menu: Escape closes it (`close` gives the focus back to its
// button), Tab closes it and lets the focus move on, Enter and Space choose the item that has the
// focus, and the navigation keys move the focus among the items of `role`.
export function onListKey(
  event: KeyboardEvent,
  list: HTMLElement | null,
  role: string,
  close: () => void,
  dismiss: () => void,
  choose: (at: number) => void,
): void {
  const items = Array.from(list?.querySelectorAll<HTMLElement>(`[role="${role}"]`) ?? []);
  const at = items.indexOf(document.activeElement as HTMLElement);
  const { key } = event;
  if (key === "Tab") return dismiss();
  let next: number | null;
  if (key === "Escape") {
    event.stopPropagation();
    close();
  } else if ((key === "Enter" || key === " ") && at >= 0) choose(at);
  else if ((next = listKeyTarget(key, at, items.length)) !== null)
    items[next]!.focus({ preventScroll: true });
  else return;
  event.preventDefault();
}
