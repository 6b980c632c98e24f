// Tracks how the person moves through the page: the body carries "using-mouse" from the start
// and after every mouse press, and loses it on Tab or an arrow key. Focus rings show only
// without it.
import { listen } from "../listen";

const navigationKeys = new Set(["Tab", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"]);

export function trackFocusMode(doc: Document = document): () => void {
  doc.body.classList.add("using-mouse");
  const onPointer = () => doc.body.classList.add("using-mouse");
  const onKey = (event: KeyboardEvent) => {
    if (navigationKeys.has(event.key)) doc.body.classList.remove("using-mouse");
  };
  const offs = [listen(doc, "mousedown", onPointer, true), listen(doc, "keydown", onKey, true)];
  return () => offs.forEach((off) => off());
}
