import { fireEvent } from "@testing-library/preact";
import { expect, it } from "vitest";
import { trackFocusMode } from "./focusMode";

it("marks mouse use from the start and drops the mark on Tab or arrows", () => {
  const stop = trackFocusMode();
  const marked = () => document.body.classList.contains("using-mouse");
  expect(marked()).toBe(true);
  fireEvent.keyDown(document.body, { key: "a" });
  expect(marked()).toBe(true);
  fireEvent.keyDown(document.body, { key: "Tab" });
  expect(marked()).toBe(false);
  fireEvent.mouseDown(document.body);
  expect(marked()).toBe(true);
  fireEvent.keyDown(document.body, { key: "ArrowLeft" });
  expect(marked()).toBe(false);
  stop();
});
