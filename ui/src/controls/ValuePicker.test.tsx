import { fireEvent, render, screen } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { describe, expect, it, vi } from "vitest";
import { ValuePicker } from "./ValuePicker";

const options = [
  { value: "allow", word: "Allow", sentence: "Runs without asking." },
  { value: "ask", word: "Ask", sentence: "Asks you first." },
  { value: "deny", word: "Never", sentence: "Never runs." },
];

function Harness(props: { value?: string; onChoose?: (v: string) => void }) {
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState(props.value ?? "ask");
  return (
    <div>
      <ValuePicker
        value={value}
        options={options}
        label="Edit files"
        open={open}
        onOpenChange={setOpen}
        onChoose={(v) => {
          setValue(v);
          props.onChoose?.(v);
        }}
      />
      <button type="button">elsewhere</button>
    </div>
  );
}

const button = () => screen.getByRole("button", { name: /^Edit files/ });
const option = (name: RegExp) => screen.getByRole("option", { name });

describe("value picker", () => {
  it("focuses the current option on opening and moves with wrapping arrows, Home and End", () => {
    render(<Harness />);
    fireEvent.click(button());
    expect(screen.getByRole("listbox", { name: "Edit files" })).toBeTruthy();
    expect(document.activeElement).toBe(option(/Asks you first/));
    expect(option(/Asks you first/).getAttribute("aria-selected")).toBe("true");
    const steps: [string, RegExp][] = [
      ["ArrowDown", /Never runs/],
      ["ArrowDown", /Runs without asking/],
      ["ArrowUp", /Never runs/],
      ["Home", /Runs without asking/],
      ["End", /Never runs/],
    ];
    for (const [key, name] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(document.activeElement, key).toBe(option(name));
    }
  });

  it("focuses the first option when the value matches none", () => {
    render(<Harness value="other" />);
    fireEvent.click(button());
    expect(document.activeElement).toBe(option(/Runs without asking/));
  });

  it("closes on Escape and gives focus back to the button", () => {
    render(<Harness />);
    fireEvent.click(button());
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(button());
  });

  it("reports the chosen value, closes and returns focus", () => {
    const chosen = vi.fn();
    render(<Harness onChoose={chosen} />);
    fireEvent.click(button());
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect(chosen).toHaveBeenCalledWith("deny");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(button());
    expect(button().textContent).toContain("Never");
  });

  it("closes on a press outside without moving focus", () => {
    render(<Harness />);
    fireEvent.click(button());
    fireEvent.mouseDown(screen.getByRole("button", { name: "elsewhere" }));
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).not.toBe(button());
  });

  it("opens upward when little room is left under the button", () => {
    render(<Harness />);
    const place = (bottom: number) => {
      vi.spyOn(button(), "getBoundingClientRect").mockReturnValue(
        DOMRect.fromRect({ x: 300, y: bottom - 24, width: 60, height: 24 }),
      );
      fireEvent.click(button());
      const upward = screen.getByRole("listbox").classList.contains("picker-up");
      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
      return upward;
    };
    const height = window.innerHeight;
    expect(place(height - 149)).toBe(true);
    expect(place(height - 150)).toBe(false);
    expect(place(40)).toBe(false);
  });
});
