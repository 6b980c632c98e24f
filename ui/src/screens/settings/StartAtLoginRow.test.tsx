import { act, fireEvent, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { ScriptedCore } from "../../../dev/scriptedCore";
import { copy, scenarios } from "../../../dev/scenarios";
import { Panel } from "../../shell/Panel";
import { renderIn, storeWithStatus } from "../../testing/store";

let stop: (() => void) | undefined;
afterEach(() => stop?.());

async function openMachineTab(setUp: (core: ScriptedCore) => void = () => {}) {
  const record = copy(scenarios.ready!);
  const core = new ScriptedCore({ status: record });
  setUp(core);
  const made = storeWithStatus(record, core);
  await act(async () => {
    stop = made.store.start();
  });
  renderIn(made.store, <Panel />);
  fireEvent.click(screen.getByRole("button", { name: "Settings" }));
  fireEvent.click(screen.getByRole("tab", { name: "Machine" }));
  const group = document.getElementById("settings-machine-panel")!;
  return { ...made, tab: within(group) };
}

const switchIn = (tab: ReturnType<typeof within>) =>
  tab.getByRole("switch", { name: "Start Kelo when you log in" }) as HTMLButtonElement;

describe("start at login row", () => {
  it.each([false, true])("shows what the core answers (%s) and turns it over", async (start) => {
    const { core, tab } = await openMachineTab((c) => (c.startAtLogin = start));
    const toggle = switchIn(tab);
    await waitFor(() => expect(toggle.disabled).toBe(false));
    expect(toggle.getAttribute("aria-checked")).toBe(String(start));
    expect(core.callsOf("start_at_login")).toHaveLength(1);

    fireEvent.click(toggle);
    await waitFor(() => expect(toggle.getAttribute("aria-checked")).toBe(String(!start)));
    expect(core.callsOf("set_start_at_login").map((c) => c.args)).toEqual([{ on: !start }]);
    expect(core.startAtLogin).toBe(!start);
  });

  it("reads the state again when the window comes back", async () => {
    const { core, tab } = await openMachineTab();
    const toggle = switchIn(tab);
    await waitFor(() => expect(toggle.disabled).toBe(false));
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    core.startAtLogin = true;
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(toggle.getAttribute("aria-checked")).toBe("true"));
    expect(core.callsOf("start_at_login")).toHaveLength(2);
  });

  it("stays off and cannot be used until the core has answered", async () => {
    const { tab } = await openMachineTab((c) => c.hold("start_at_login"));
    const toggle = switchIn(tab);
    expect(toggle.disabled).toBe(true);
    expect(toggle.getAttribute("aria-checked")).toBe("false");
  });

  it("puts a failure on the error line and keeps the switch where it was", async () => {
    const { core, store, tab } = await openMachineTab((c) => {
      c.failures.set_start_at_login = "Couldn't set Kelo to start at login: Permission denied";
    });
    const toggle = switchIn(tab);
    await waitFor(() => expect(toggle.disabled).toBe(false));
    fireEvent.click(toggle);
    await waitFor(() =>
      expect(store.errorLine.value).toBe("Couldn't set Kelo to start at login: Permission denied"),
    );
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    expect(toggle.disabled).toBe(false);
    expect(core.startAtLogin).toBe(false);
  });

  it("says a failed question once on its row, not on the error line at every ask", async () => {
    const { core, store, tab } = await openMachineTab((c) => {
      c.failures.start_at_login = "This user has no settings folder to start Kelo from.";
    });
    await waitFor(() =>
      expect(tab.getByText("This user has no settings folder to start Kelo from.")).toBeTruthy(),
    );
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(core.callsOf("start_at_login")).toHaveLength(2));
    await act(async () => {});
    expect(store.errorLine.value).toBeNull();
    expect(tab.getAllByText("This user has no settings folder to start Kelo from.")).toHaveLength(
      1,
    );
  });
});
