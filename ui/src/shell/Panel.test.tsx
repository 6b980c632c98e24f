import { act, fireEvent, screen, waitFor, within } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { ScriptedCore } from "../../dev/scriptedCore";
import { scenarios } from "../../dev/scenarios";
import type { Status } from "../contract";
import { renderIn, storeWithStatus } from "../testing/store";
import { Panel } from "./Panel";

function show(record: Status | null, core = new ScriptedCore({ status: record })) {
  const made = storeWithStatus(record, core);
  renderIn(made.store, <Panel />);
  return made;
}

const header = () => document.querySelector<HTMLElement>(".status-header")!;
const openMachineMenu = () => {
  fireEvent.click(screen.getByRole("button", { name: "More for this machine" }));
  return screen.getByRole("menu", { name: "More for this machine" });
};

describe("panel", () => {
  it("takes focus on its heading when it replaces another screen", () => {
    show(scenarios.ready!);
    expect(document.activeElement).toBe(screen.getByRole("heading", { name: "Kelo" }));
  });

  it("moves between the three sections and their tab rows", () => {
    show(scenarios.ready!);
    const sections = screen.getByRole("navigation", { name: "Sections" });
    const buttons = within(sections).getAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual(["Home", "Activity", "Settings"]);
    expect(screen.getByRole("tablist", { name: "What is on this machine" })).toBeTruthy();
    expect(screen.getByRole("tab", { name: "AIs" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("heading", { name: "Ready" })).toBeTruthy();

    fireEvent.click(screen.getByRole("tab", { name: "Apps" }));
    fireEvent.click(buttons[2]!);
    const tabs = screen.getByRole("tablist", { name: "Settings" });
    expect(
      within(tabs)
        .getAllByRole("tab")
        .map((t) => t.textContent),
    ).toEqual(["Account", "Permissions", "Machine"]);
    expect(buttons[2]!.getAttribute("aria-current")).toBe("page");
    // Off Home and all well, the hero gives way to the small mark.
    expect(screen.queryByRole("heading", { name: "Ready" })).toBeNull();
    expect(within(header()).getByRole("img", { name: "Kelo" })).toBeTruthy();

    // Choices last while the panel stays mounted.
    fireEvent.click(buttons[0]!);
    expect(screen.getByRole("tab", { name: "Apps" }).getAttribute("aria-selected")).toBe("true");
  });

  it("keeps the hero on every section while something is wrong", () => {
    show(scenarios.unreachable!);
    fireEvent.click(screen.getByRole("button", { name: "Activity" }));
    expect(screen.getByRole("heading", { name: "Can't be reached" })).toBeTruthy();
    expect(header().classList.contains("tone-warn")).toBe(true);
    expect(screen.getByText("broker unreachable: connection refused")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Reconnect now" })).toBeTruthy();
  });

  it("reads Starting up with no action after a failed first status", () => {
    show(null);
    expect(screen.getByRole("heading", { name: "Starting up" })).toBeTruthy();
    expect(screen.getByText("Checking what this machine can do.")).toBeTruthy();
    expect(document.querySelector("[data-expression]")?.getAttribute("data-expression")).toBe(
      "thinking",
    );
    expect(document.querySelector(".hero-action")).toBeNull();
  });

  it("offers Resume when paused, in the hero and the menu, with Restart off", async () => {
    const { core, store } = show(scenarios.paused!);
    expect(screen.getByRole("heading", { name: "Paused" })).toBeTruthy();
    const menu = openMachineMenu();
    const items = within(menu).getAllByRole("menuitem");
    expect(items.map((i) => [i.textContent, i.getAttribute("aria-disabled")])).toEqual([
      ["Resume", null],
      ["Restart", "true"],
      ["Disconnect", null],
    ]);
    fireEvent.keyDown(menu, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    expect(core.callsOf("reconnect")).toHaveLength(1);
    expect(store.busy.value).toBe(true);
    await waitFor(() => expect(store.busy.value).toBe(false));
  });

  it("disconnects through the confirm sheet, with the panel inert meanwhile", async () => {
    const { core, store } = show(scenarios.ready!);
    core.hold("disconnect");
    const stop = store.start();
    store.showError("old trouble");
    const menu = openMachineMenu();
    fireEvent.click(within(menu).getByRole("menuitem", { name: "Disconnect" }));
    const sheet = await screen.findByRole("alertdialog", { name: "Disconnect this computer?" });
    expect(document.querySelector(".panel-column")!.hasAttribute("inert")).toBe(true);
    expect(document.activeElement).toBe(
      within(sheet).getByRole("button", { name: "Stay connected" }),
    );

    fireEvent.click(within(sheet).getByRole("button", { name: "Disconnect" }));
    expect(within(sheet).getByRole("button", { name: "Disconnecting…" })).toHaveProperty(
      "disabled",
      true,
    );
    expect(screen.getByRole("status").textContent).toBe("Disconnecting this computer.");
    fireEvent.keyDown(sheet, { key: "Escape" });
    expect(screen.getByRole("alertdialog")).toBeTruthy();

    await act(async () => core.release("disconnect"));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(store.errorLine.value).toBeNull();
    expect(document.querySelector(".panel-column")!.hasAttribute("inert")).toBe(false);
    expect(store.status.value?.paired).toBe(false);
    stop();
  });

  it("keeps the sheet open and shows the sentence when disconnect fails", async () => {
    show(
      scenarios.ready!,
      new ScriptedCore({ failures: { disconnect: "could not disconnect: the worker is busy" } }),
    );
    fireEvent.click(within(openMachineMenu()).getByRole("menuitem", { name: "Disconnect" }));
    fireEvent.click(
      within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Disconnect" }),
    );
    await waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe(
        "could not disconnect: the worker is busy",
      ),
    );
    expect(screen.getByRole("alertdialog")).toBeTruthy();
  });
});
