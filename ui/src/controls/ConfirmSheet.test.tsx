import { act, fireEvent, render, screen } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { describe, expect, it, vi } from "vitest";
import { ConfirmSheet } from "./ConfirmSheet";

const frame = () => act(() => new Promise<void>((resume) => requestAnimationFrame(() => resume())));

function Harness(props: { busy?: boolean; withRow?: boolean; onKeep?: () => void }) {
  const [open, setOpen] = useState<HTMLElement | null>(null);
  const [row, setRow] = useState(props.withRow ?? true);
  return (
    <>
      <div inert={open !== null}>
        <button type="button" data-back-button>
          Back
        </button>
        {row && (
          <button type="button" onClick={(e) => setOpen(e.currentTarget)}>
            Remove Notes
          </button>
        )}
        <button type="button" onClick={() => setRow(false)}>
          Drop the row
        </button>
        <nav data-bottom-nav>
          <button type="button">Home</button>
        </nav>
      </div>
      {open && (
        <ConfirmSheet
          title="Delete Notes?"
          detail="The record goes too."
          verb="Delete"
          working="Deleting…"
          keep="Keep"
          opener={open}
          busy={props.busy ?? false}
          onKeep={() => {
            props.onKeep?.();
            setOpen(null);
          }}
          onConfirm={() => setOpen(null)}
        />
      )}
    </>
  );
}

const openSheet = () => {
  const opener = screen.getByRole("button", { name: "Remove Notes" });
  opener.focus();
  fireEvent.click(opener);
  return opener;
};

describe("confirm sheet", () => {
  it("is a modal alert dialog labelled by its title and detail, starting on the keep button", () => {
    render(<Harness />);
    openSheet();
    const sheet = screen.getByRole("alertdialog", { name: "Delete Notes?" });
    expect(sheet.getAttribute("aria-modal")).toBe("true");
    expect(document.getElementById(sheet.getAttribute("aria-describedby")!)?.textContent).toBe(
      "The record goes too.",
    );
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Keep" }));
  });

  it("keeps on Escape and returns focus to its opener a frame later", async () => {
    const keep = vi.fn();
    render(<Harness onKeep={keep} />);
    const opener = openSheet();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(keep).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    await frame();
    expect(document.activeElement).toBe(opener);
  });

  it("ignores Escape while busy and holds focus on the sheet itself", () => {
    const keep = vi.fn();
    render(<Harness busy onKeep={keep} />);
    openSheet();
    const sheet = screen.getByRole("alertdialog");
    expect(document.activeElement).toBe(sheet);
    expect(screen.getByRole("button", { name: "Deleting…" })).toHaveProperty("disabled", true);
    fireEvent.keyDown(sheet, { key: "Escape" });
    expect(keep).not.toHaveBeenCalled();
    expect(screen.getByRole("alertdialog")).toBeTruthy();
  });

  it("traps focus: Tab cycles its buttons and focus outside comes back", () => {
    render(<Harness />);
    openSheet();
    const keepButton = screen.getByRole("button", { name: "Keep" });
    const confirm = screen.getByRole("button", { name: "Delete" });
    fireEvent.keyDown(keepButton, { key: "Tab" });
    expect(document.activeElement).toBe(confirm);
    fireEvent.keyDown(confirm, { key: "Tab" });
    expect(document.activeElement).toBe(keepButton);
    fireEvent.keyDown(keepButton, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(confirm);
    screen.getByRole("button", { name: "Home", hidden: true }).focus();
    expect(document.activeElement).toBe(keepButton);
  });

  it("returns focus to the back button when its opener has gone", async () => {
    render(<Harness />);
    openSheet();
    // The opener's row goes away while the sheet is up.
    fireEvent.click(screen.getByRole("button", { name: "Drop the row", hidden: true }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await frame();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Back" }));
  });
});
