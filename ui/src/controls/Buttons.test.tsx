import { act, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CopyButton, Switch } from "./Buttons";

const setClipboard = (writeText: (text: string) => Promise<void>) =>
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });

describe("copy button", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("shows Copied for 1500 ms after a write that worked", async () => {
    vi.useFakeTimers();
    const write = vi.fn(() => Promise.resolve());
    setClipboard(write);
    render(<CopyButton text="ollama pull llama3" />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy ollama pull llama3" }));
    });
    expect(write).toHaveBeenCalledWith("ollama pull llama3");
    expect(screen.getByRole("button", { name: "Copied ollama pull llama3" })).toBeTruthy();
    await act(() => {
      vi.advanceTimersByTime(1499);
    });
    expect(screen.getByRole("button", { name: "Copied ollama pull llama3" })).toBeTruthy();
    await act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.getByRole("button", { name: "Copy ollama pull llama3" })).toBeTruthy();
  });

  it("changes nothing when the clipboard refuses", async () => {
    setClipboard(() => Promise.reject(new Error("denied")));
    render(<CopyButton text="abc" />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy abc" }));
    });
    expect(screen.getByRole("button", { name: "Copy abc" })).toBeTruthy();
  });
});

it("switch carries its state for assistive technology", () => {
  const change = vi.fn();
  render(<Switch on={false} label="Let agents use Chrome" onChange={change} />);
  const control = screen.getByRole("switch", { name: "Let agents use Chrome" });
  expect(control.getAttribute("aria-checked")).toBe("false");
  fireEvent.click(control);
  expect(change).toHaveBeenCalledWith(true);
});
