import { fireEvent, render, screen } from "@testing-library/preact";
import { expect, it } from "vitest";
import { ScriptedCore } from "../../dev/scriptedCore";
import { scenarios } from "../../dev/scenarios";
import { registerTabScreen } from "../screens/registry";
import { status } from "../state/root";
import { Panel } from "./Panel";

registerTabScreen("status", "ai", (nav) => (
  <div>
    <input aria-label="Find an AI" />
    <button
      type="button"
      onClick={() =>
        nav.open({ kind: "ai-page", key: "claude", back: "Home", render: () => <p>Claude page</p> })
      }
    >
      Open Claude
    </button>
  </div>
));

it("opens a sub-page over the section and comes back to the screen as it was left", () => {
  window.__KELO__ = new ScriptedCore();
  status.value = scenarios.ready!;
  render(<Panel />);
  const field = screen.getByRole("textbox", { name: "Find an AI" }) as HTMLInputElement;
  fireEvent.input(field, { target: { value: "claude" } });
  fireEvent.click(screen.getByRole("button", { name: "Open Claude" }));

  expect(screen.getByText("Claude page")).toBeTruthy();
  expect(screen.queryByRole("navigation", { name: "Sections" })).toBeNull();
  expect(screen.queryByRole("tablist")).toBeNull();
  expect(document.querySelector(".status-header")).toBeNull();
  // The section's screen stays mounted, hidden.
  expect(document.getElementById("status-ai-panel")!.hidden).toBe(true);

  fireEvent.click(screen.getByRole("button", { name: "Home" }));
  expect(screen.queryByText("Claude page")).toBeNull();
  expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  expect((screen.getByRole("textbox", { name: "Find an AI" }) as HTMLInputElement).value).toBe(
    "claude",
  );
});
