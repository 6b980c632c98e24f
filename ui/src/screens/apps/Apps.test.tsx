import { act, fireEvent, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { ScriptedCore } from "../../../dev/scriptedCore";
import { copy, scenarios } from "../../../dev/scenarios";
import type { Status } from "../../contract";
import { Panel } from "../../shell/Panel";
import { createNavigation } from "../../shell/navigation";
import { renderIn, storeWithStatus } from "../../testing/store";

let stop: (() => void) | undefined;
afterEach(() => {
  stop?.();
  localStorage.clear();
});

const twoSides: Partial<Status> = {
  owner: { signedIn: true, operator: true },
  apps: [
    { id: "app-notes", name: "Notes", pairedAt: "2026-11-02T09:12:00Z" },
    { id: "app-old", name: "Sketch Pad", pairedAt: "2026-01-02T09:12:00Z" },
  ],
  serving: [
    {
      id: "app-notes",
      name: "Notes",
      environment: "production",
      broker: "b",
      refused: false,
      live: true,
    },
    {
      id: "app-notes",
      name: "Notes",
      environment: "development",
      broker: "b",
      refused: false,
      live: null,
    },
  ],
};

async function show(change: Partial<Status> = {}, setUp?: (core: ScriptedCore) => void) {
  const record: Status = { ...copy(scenarios.ready!), ...change };
  const core = new ScriptedCore({ status: record });
  setUp?.(core);
  const made = storeWithStatus(record, core);
  await act(async () => {
    stop = made.store.start();
  });
  const nav = createNavigation({ startOnApps: true });
  renderIn(made.store, <Panel navigation={nav} />);
  return { ...made, nav };
}

const apps = () => within(document.getElementById("status-apps-panel")!);

describe("apps tab", () => {
  it("lists current apps first, with their state and the environments of an operator", async () => {
    localStorage.setItem("kelo.environments", "on");
    await show(twoSides);
    const rows = apps().getAllByRole("button", { name: /^(Notes|Sketch Pad)/ });
    expect(rows.map((r) => r.textContent)).toEqual([
      "NNotesProduction · Development",
      expect.stringMatching(/^SSketch PadPaired (2 Jan|Jan 2)$/),
    ]);
    expect(apps().getByText("Reviveved")).toBeTruthy();
    expect(apps().getByText("No longer connected")).toBeTruthy();
  });

  it("stops one environment from the row menu", async () => {
    localStorage.setItem("kelo.environments", "on");
    const { core, store } = await show(twoSides);
    fireEvent.click(apps().getByRole("button", { name: "More for Notes" }));
    const menu = screen.getByRole("menu", { name: "More for Notes" });
    fireEvent.click(within(menu).getByRole("menuitem", { name: "Disconnect development" }));
    const sheet = screen.getByRole("alertdialog", { name: "Stop serving Notes (development)?" });
    fireEvent.click(within(sheet).getByRole("button", { name: "Disconnect" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(store.liveStatus.value).toBe("Disconnecting Notes.");
    await waitFor(() =>
      expect(core.callsOf("unpair_app").map((c) => c.args)).toEqual([
        { appId: "app-notes", environment: "development" },
      ]),
    );
  });

  it.each<[string, Partial<Status>, string]>([
    ["paired without apps", { apps: [], app: null, serving: [] }, "Paired, but not named"],
    ["not paired", { ...scenarios.unpaired!, apps: [] }, "No apps yet"],
  ])("reads the empty state when %s", async (_, change, title) => {
    await show(change);
    expect(apps().getByRole("heading", { name: title })).toBeTruthy();
  });

  it("shows an app sheet in place of the machine's, one at a time", async () => {
    const { store } = await show();
    act(() => store.settings.openDisconnect(null));
    fireEvent.keyDown(screen.getByRole("alertdialog"), { key: "Escape" });
    act(() => store.settings.openDisconnect(null));
    act(() =>
      store.settings.openAppSheet({
        app: store.settings.apps.value[0]!,
        erase: true,
        environment: null,
        opener: null,
      }),
    );
    expect(screen.getAllByRole("alertdialog")).toEqual([
      screen.getByRole("alertdialog", { name: "Delete Notes from this computer?" }),
    ]);
    expect(store.settings.confirmingDisconnect.value).toBeNull();
  });
});

it("shows an app's first letter on a grey tile when its icon cannot load, in the list and on its page", async () => {
  await show({
    apps: [
      {
        id: "app-notes",
        name: "notes",
        pairedAt: "2026-11-02T09:12:00Z",
        icon: "https://x.test/i.png",
      },
    ],
  });
  const row = apps().getByRole("button", { name: /^notes/ });
  fireEvent.error(row.querySelector("img")!);
  expect(row.querySelector("img")).toBeNull();
  expect(row.querySelector(".letter-tile")!.textContent).toBe("N");
  fireEvent.click(row);
  const head = document.querySelector(".app-head") as HTMLElement;
  fireEvent.error(head.querySelector("img")!);
  expect(head.querySelector(".letter-tile")!.textContent).toBe("N");
});

describe("app page", () => {
  it("opens from the row, shows its strip and rules, and closes when the app is deleted", async () => {
    const { core, nav } = await show({}, (c) => {
      c.activity = { entries: [], total: 0, lastByApp: {} };
    });
    fireEvent.click(apps().getByRole("button", { name: /^Notes/ }));
    expect(screen.getByRole("tablist", { name: "About Notes" })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Notes" })).toBeTruthy();
    expect(screen.getByText("right now")).toBeTruthy();
    expect(screen.getByText("None yet")).toBeTruthy();

    fireEvent.click(screen.getByRole("tab", { name: "Permissions" }));
    const rules = screen.getByRole("region", { name: "What Notes may do here" });
    expect(within(rules).getByText(/^These apply to every app on this computer/)).toBeTruthy();

    fireEvent.click(screen.getByRole("tab", { name: "Overview" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete from this computer: Notes" }));
    const sheet = screen.getByRole("alertdialog", { name: "Delete Notes from this computer?" });
    fireEvent.click(within(sheet).getByRole("button", { name: "Delete" }));
    expect(nav.top.value).toBeNull();
    expect(nav.section.value).toBe("status");
    expect(screen.getByRole("tab", { name: "Apps" }).getAttribute("aria-selected")).toBe("true");
    await waitFor(() =>
      expect(core.callsOf("forget_app")[0]!.args).toEqual({ appId: "app-notes" }),
    );
  });

  it("keeps the app listed when stopping it fails, with the failure on the error line", async () => {
    const { store } = await show({}, (c) => {
      c.failures.unpair_app = "The worker refused to stand that pairing down.";
    });
    fireEvent.click(apps().getByRole("button", { name: /^Notes/ }));
    fireEvent.click(screen.getByRole("button", { name: "Disconnect Notes" }));
    fireEvent.click(
      within(screen.getByRole("alertdialog", { name: "Stop serving Notes?" })).getByRole("button", {
        name: "Disconnect",
      }),
    );
    await waitFor(() =>
      expect(store.errorLine.value).toBe("The worker refused to stand that pairing down."),
    );
    expect(screen.getByRole("tablist", { name: "About Notes" })).toBeTruthy();
  });

  it("asks for a fresh record once an app is stopped, since the worker serving the rest says nothing", async () => {
    // As the core does when other pairings remain: the worker restarts and no record follows.
    const { core } = await show(twoSides, (c) => {
      const invoke = c.invoke.bind(c);
      c.invoke = async (name, args) => {
        if (name !== "unpair_app") return invoke(name, args);
        c.calls.push({ name, args: args ?? {} });
        c.status = { ...c.status!, apps: c.status!.apps.filter((a) => a.id !== "app-notes") };
        c.status.serving = c.status.serving.filter((s) => s.id !== "app-notes");
        c.status.app = null;
        return null;
      };
    });
    fireEvent.click(apps().getByRole("button", { name: "More for Notes" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Disconnect" }));
    fireEvent.click(
      within(screen.getByRole("alertdialog", { name: "Stop serving Notes?" })).getByRole("button", {
        name: "Disconnect",
      }),
    );
    await waitFor(() => expect(apps().queryByRole("button", { name: /^Notes/ })).toBeNull());
    expect(core.callsOf("refresh").length).toBeGreaterThan(0);
  });

  it("goes back to the list once the core stops reporting the app", async () => {
    const { core, nav } = await show();
    fireEvent.click(apps().getByRole("button", { name: /^Notes/ }));
    await act(() =>
      core.emit("kelo://status", { ...core.status!, apps: [], app: null, serving: [] }),
    );
    await waitFor(() => expect(nav.top.value).toBeNull());
  });
});
