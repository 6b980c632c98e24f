import { fireEvent } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installWindowDrag } from "./windowDrag";

describe("window drag", () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    document.body.innerHTML = "";
  });

  const setUp = (html: string) => {
    document.body.innerHTML = html;
    const start = vi.fn();
    stop = installWindowDrag(start, document);
    return start;
  };

  const drag = (target: Element, dx: number, dy: number) => {
    fireEvent.mouseDown(target, { button: 0, buttons: 1, clientX: 100, clientY: 100 });
    fireEvent.mouseMove(document, { buttons: 1, clientX: 100 + dx, clientY: 100 + dy });
  };

  it("starts once the pointer has moved 4 px from a press on plain text", () => {
    const start = setUp("<p>Notes</p>");
    const text = document.querySelector("p")!;
    drag(text, 3, 0);
    expect(start).not.toHaveBeenCalled();
    fireEvent.mouseMove(document, { buttons: 1, clientX: 102.4, clientY: 103.2 });
    expect(start).toHaveBeenCalledTimes(1);
    // The press is forgotten once the drag started.
    fireEvent.mouseMove(document, { buttons: 1, clientX: 140, clientY: 140 });
    expect(start).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a button", "<button><span>Go</span></button>", "span"],
    ["a link", "<a href='#'>x</a>", "a"],
    ["an input", "<input>", "input"],
    ["a label", "<label>x</label>", "label"],
    ["an element with the button role", "<div role='button'>x</div>", "div"],
    ["editable text", "<div contenteditable='true'><b>x</b></div>", "b"],
  ])("never starts from %s", (_name, html, selector) => {
    const start = setUp(html);
    drag(document.querySelector(selector)!, 20, 20);
    expect(start).not.toHaveBeenCalled();
  });

  it("forgets the press on release and ignores other buttons", () => {
    const start = setUp("<p>Notes</p>");
    const text = document.querySelector("p")!;
    fireEvent.mouseDown(text, { button: 0, clientX: 100, clientY: 100 });
    fireEvent.mouseUp(text);
    fireEvent.mouseMove(document, { buttons: 1, clientX: 120, clientY: 100 });
    fireEvent.mouseDown(text, { button: 2, clientX: 100, clientY: 100 });
    fireEvent.mouseMove(document, { buttons: 2, clientX: 120, clientY: 100 });
    expect(start).not.toHaveBeenCalled();
  });

  it("starts at once from a drag region", () => {
    const start = setUp("<main data-drag-region><h1>Kelo</h1><button>Go</button></main>");
    fireEvent.mouseDown(document.querySelector("h1")!, { button: 0 });
    expect(start).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(document.querySelector("button")!, { button: 0 });
    expect(start).toHaveBeenCalledTimes(1);
  });
});
