// The panel window has no title bar: a primary-button press on anything that is not a control,
// followed by a move of 4 px or more, asks the window shell to move the window. Inside a drag
// region (the splash) the press alone starts it.
import { listen } from "../listen";

const controls = "button, a, input, textarea, select, label, [role='button']";
const editable = "[contenteditable]:not([contenteditable='false'])";
const threshold = 4;

export function installWindowDrag(start: () => void, doc: Document = document): () => void {
  let origin: { x: number; y: number } | null = null;

  const onDown = (event: MouseEvent) => {
    origin = null;
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element)) return;
    if (target.closest(controls) || target.closest(editable)) return;
    if (target.closest("[data-drag-region]")) {
      start();
      return;
    }
    origin = { x: event.clientX, y: event.clientY };
  };
  const onMove = (event: MouseEvent) => {
    if (!origin) return;
    if ((event.buttons & 1) === 0) {
      origin = null;
      return;
    }
    if (Math.hypot(event.clientX - origin.x, event.clientY - origin.y) >= threshold) {
      origin = null;
      start();
    }
  };
  const onUp = () => {
    origin = null;
  };

  const offs = [
    listen(doc, "mousedown", onDown),
    listen(doc, "mousemove", onMove),
    listen(doc, "mouseup", onUp),
  ];
  return () => offs.forEach((off) => off());
}
