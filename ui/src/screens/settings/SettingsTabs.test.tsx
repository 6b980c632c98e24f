import { act, fireEvent, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { ScriptedCore } from "../../../dev/scriptedCore";
import { copy, scenarios } from "../../../dev/scenarios";
import type { Status } from "../../contract";
import { Panel } from "../../shell/Panel";
import { renderIn, storeWithStatus } from "../../testing/store";

let stop: (() => void) | undefined;
afterEach(() => {
  stop?.();
  localStorage.clear();
});

async function open(
  tab: string,
  change: Partial<Status> = {},
  setUp?: (core: ScriptedCore) => void,
) {
  const record: Status = { ...copy(scenarios.ready!), ...change };
  const core = new ScriptedCore({ status: record });
  setUp?.(core);
  const made = storeWithStatus(record, core);
  // Let the first status answer land before anything changes the record.
  await act(async () => {
    stop = made.store.start();
  });
  renderIn(made.store, <Panel />);
  fireEvent.click(screen.getByRole("button", { name: "Settings" }));
  fireEvent.click(screen.getByRole("tab", { name: tab }));
  return made;
}

const panel = (id: string) => document.getElementById(`settings-${id}-panel`)!;

describe("account tab", () => {
  it("shows the signed-in card with the date and the account site", async () => {
    const { core } = await open("Account", {
      owner: { signedIn: true, since: "2026-03-04T10:00:00Z", operator: false },
    });
    const tab = within(panel("account"));
    expect(tab.getByText("Signed in to Kelo")).toBeTruthy();
    expect(tab.getByText(/^Kelo account · since /)).toBeTruthy();
    fireEvent.click(tab.getByRole("button", { name: /Manage account/ }));
    expect(core.callsOf("open_url")[0]!.args).toEqual({ url: "https://kelo.app/account" });
    expect(tab.queryByText("Developer")).toBeNull();
  });

  it("offers the sign-in when signed out, and puts its failure on the error line", async () => {
    const { store } = await open("Account", { owner: { signedIn: false } }, (core) => {
      core.failures.sign_in_kelo = "could not start the sign-in: no terminal";
    });
    store.showError("an older failure");
    fireEvent.click(within(panel("account")).getByRole("button", { name: /Sign in/ }));
    await waitFor(() =>
      expect(store.errorLine.value).toBe("could not start the sign-in: no terminal"),
    );
  });

  it("shows the environments switch only to an operator, and stores it", async () => {
    localStorage.setItem("kelo.environments", "on");
    const { store } = await open("Account", { owner: { signedIn: true, operator: true } });
    const toggle = within(panel("account")).getByRole("switch", { name: "Show environments" });
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(toggle);
    expect(localStorage.getItem("kelo.environments")).toBe("off");
    expect(store.settings.showEnvironments.value).toBe(false);
  });

  it("ignores a stored switch for someone who is not an operator", async () => {
    localStorage.setItem("kelo.environments", "on");
    const { store } = await open("Account", { owner: { signedIn: true, operator: false } });
    expect(screen.queryByRole("switch", { name: "Show environments" })).toBeNull();
    expect(store.settings.showEnvironments.value).toBe(false);
  });
});

describe("permissions tab", () => {
  it("turns Chrome on and off through the rules, with remote debugging only while on", async () => {
    const { core, store } = await open("Permissions");
    const tab = within(panel("rules"));
    expect(tab.queryByText("Chrome remote debugging")).toBeNull();
    fireEvent.click(tab.getByRole("switch", { name: "Let agents use my Chrome" }));
    expect(core.callsOf("set_policy")[0]!.args).toEqual({ change: { kind: "browser", on: true } });
    await waitFor(() => expect(tab.getByText("Chrome remote debugging")).toBeTruthy());

    fireEvent.click(tab.getByRole("button", { name: "Turn on…" }));
    expect(store.busy.value).toBe(false);
    await waitFor(() =>
      expect(store.errorLine.value).toBe(
        "Open chrome://inspect/#remote-debugging in Chrome to turn it on.",
      ),
    );

    fireEvent.click(tab.getByRole("switch", { name: "Let agents use my Chrome" }));
    await waitFor(() => expect(tab.queryByText("Chrome remote debugging")).toBeNull());
  });

  it("without rules reads Nothing at all. and leaves out Chrome and the note", async () => {
    await open("Permissions", { policy: null });
    const tab = within(panel("rules"));
    expect(tab.getByText("Nothing at all.")).toBeTruthy();
    expect(tab.queryByText("Your Chrome")).toBeNull();
    expect(tab.queryByText(/^You set these/)).toBeNull();
  });
});

describe("machine tab", () => {
  it("changes the run limit by keyboard and shows the limit of the next record", async () => {
    const record = copy(scenarios.ready!);
    record.policy!.maxConcurrency = 5;
    const { core } = await open("Machine", { policy: record.policy });
    const tab = within(panel("machine"));
    expect(tab.getByText("Five tasks at a time")).toBeTruthy();
    const picker = tab.getByRole("button", { name: "How many runs at a time: 5" });
    picker.focus();
    fireEvent.click(picker);
    const list = tab.getByRole("listbox", { name: "How many runs at a time" });
    expect(
      within(list)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual([
      "five tasks at a time",
      "one task at a time",
      "two tasks at a time",
      "three tasks at a time",
      "four tasks at a time",
      "6 tasks at a time",
      "8 tasks at a time",
    ]);
    fireEvent.keyDown(list, { key: "End" });
    fireEvent.keyDown(list, { key: "ArrowUp" });
    fireEvent.keyDown(list, { key: "Enter" });
    expect(core.callsOf("set_policy")[0]!.args).toEqual({
      change: { kind: "concurrency", value: 6 },
    });
    await waitFor(() => expect(tab.getByText("6 tasks at a time")).toBeTruthy());
  });

  it("shows the machine's facts and the effort row", async () => {
    await open("Machine", {
      machine: { hostname: null, platform: "darwin", arch: "arm64", memory: null },
      version: null,
    });
    const tab = within(panel("machine"));
    expect(tab.getByText("This computer")).toBeTruthy();
    expect(tab.getByText("Apple silicon Mac")).toBeTruthy();
    expect(tab.queryByText("Worker")).toBeNull();
    expect(tab.getByRole("button", { name: "Work on its own: Never" })).toBeTruthy();
  });

  it("cannot disconnect a machine that is not paired", async () => {
    await open("Machine", { ...scenarios.unpaired! });
    const row = within(panel("machine")).getByRole("button", { name: /Disconnect this computer/ });
    expect(row.textContent).toContain("Nothing is paired here.");
    expect((row as HTMLButtonElement).disabled).toBe(true);
  });

  it("keeps the disconnect sheet open on failure and closes it on success", async () => {
    const { core, store } = await open("Machine", {}, (c) => {
      c.failures.disconnect = "could not clear the pairing: read-only";
      c.hold("disconnect");
    });
    const row = within(panel("machine")).getByRole("button", { name: /Disconnect this computer/ });
    expect(row.textContent).toContain("Ends the one pairing here.");
    row.focus();
    fireEvent.click(row);
    const sheet = screen.getByRole("alertdialog", { name: "Disconnect this computer?" });
    expect(document.querySelector(".panel-column")!.hasAttribute("inert")).toBe(true);
    fireEvent.click(within(sheet).getByRole("button", { name: "Disconnect" }));
    expect(store.liveStatus.value).toBe("Disconnecting this computer.");
    await waitFor(() => expect(within(sheet).getByText("Disconnecting…")).toBeTruthy());
    act(() => core.release("disconnect"));
    await waitFor(() =>
      expect(store.errorLine.value).toBe("could not clear the pairing: read-only"),
    );
    expect(screen.getByRole("alertdialog")).toBeTruthy();

    delete core.failures.disconnect;
    fireEvent.click(within(sheet).getByRole("button", { name: "Disconnect" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(store.errorLine.value).toBeNull();
    expect(row.textContent).toContain("Nothing is paired here.");
  });
});
