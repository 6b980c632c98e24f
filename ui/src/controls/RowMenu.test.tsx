import { fireEvent, render, screen } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { describe, expect, it, vi } from "vitest";
import { placeMenu, RowMenu, type MenuItem } from "./RowMenu";

const items: MenuItem[] = [
  { id: "open", label: "Open" },
  { id: "copy", label: "Copy", disabled: true },
  { id: "remove", label: "Remove", danger: true },
];

function Harness(props: { onChoose?: (id: string, button: HTMLElement) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <div data-scroll-body>
      <RowMenu
        label="More for Notes"
        items={items}
        open={open}
        onOpenChange={setOpen}
        onChoose={props.onChoose ?? (() => {})}
      />
      <p>outside</p>
    </div>
  );
}

const button = () => screen.getByRole("button", { name: "More for Notes" });
const item = (name: string) => screen.getByRole("menuitem", { name });

describe("row menu", () => {
  it("opens from the button with an arrow and focuses the first item", () => {
    render(<Harness />);
    fireEvent.keyDown(button(), { key: "ArrowDown" });
    expect(screen.getByRole("menu", { name: "More for Notes" })).toBeTruthy();
    expect(document.activeElement).toBe(item("Open"));
    expect(button().getAttribute("aria-expanded")).toBe("true");
  });

  it("moves through the items, wrapping, and closes on Escape back to its button", () => {
    render(<Harness />);
    fireEvent.click(button());
    const steps: [string, string][] = [
      ["ArrowUp", "Remove"],
      ["ArrowDown", "Open"],
      ["End", "Remove"],
      ["Home", "Open"],
      ["ArrowDown", "Copy"],
    ];
    for (const [key, name] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(document.activeElement, key).toBe(item(name));
    }
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(button());
  });

  it("closes before running the chosen item and hands it the button", () => {
    const chosen = vi.fn((_id: string, given: HTMLElement) => {
      // The button has focus back by the time the item runs, so a sheet it opens can return there.
      expect(document.activeElement).toBe(given);
    });
    render(<Harness onChoose={chosen} />);
    fireEvent.click(button());
    fireEvent.click(item("Remove"));
    expect(chosen).toHaveBeenCalledWith("remove", button());
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("does not run a disabled item", () => {
    const chosen = vi.fn();
    render(<Harness onChoose={chosen} />);
    fireEvent.click(button());
    fireEvent.click(item("Copy"));
    expect(chosen).not.toHaveBeenCalled();
    expect(screen.getByRole("menu")).toBeTruthy();
  });

  it("closes on a press outside", () => {
    render(<Harness />);
    fireEvent.click(button());
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("closes once the body scrolls it past its edge", async () => {
    render(<Harness />);
    const body = document.querySelector<HTMLElement>("[data-scroll-body]")!;
    vi.spyOn(body, "getBoundingClientRect").mockReturnValue(
      DOMRect.fromRect({ x: 0, y: 100, width: 400, height: 500 }),
    );
    fireEvent.click(button());
    const menu = screen.getByRole("menu");
    const rect = vi.spyOn(menu, "getBoundingClientRect");
    await new Promise((resume) => requestAnimationFrame(() => resume(null)));
    rect.mockReturnValue(DOMRect.fromRect({ x: 200, y: 99.5, width: 200, height: 120 }));
    fireEvent.scroll(body);
    expect(screen.getByRole("menu")).toBeTruthy();
    rect.mockReturnValue(DOMRect.fromRect({ x: 200, y: 98, width: 200, height: 120 }));
    fireEvent.scroll(body);
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("menu placement", () => {
  const box = { top: 100, bottom: 600 };
  it.each([
    ["room below", { top: 200, bottom: 228 }, 120, { top: 232, upward: false }],
    ["no room below, more above", { top: 500, bottom: 528 }, 120, { top: 376, upward: true }],
    // Little room either way but more below: stays down, shifted to keep 6 px inside.
    ["more room below than above", { top: 130, bottom: 158 }, 480, { top: 114, upward: false }],
    // Opening upward near the top is held 6 px inside the body.
    ["pushed down inside the body", { top: 400, bottom: 428 }, 300, { top: 106, upward: true }],
  ])("%s", (_name, button, height, expected) => {
    expect(placeMenu(button, height, box)).toEqual(expected);
  });
});
