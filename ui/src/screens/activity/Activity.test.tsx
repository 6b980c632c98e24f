import { act, fireEvent, screen, within } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { entry } from "../../../dev/activityScenarios";
import { copy, scenarios } from "../../../dev/scenarios";
import { ScriptedCore } from "../../../dev/scriptedCore";
import type { ActivityEntry, Status } from "../../contract";
import { createNavigation } from "../../shell/navigation";
import { Panel } from "../../shell/Panel";
import { renderIn, storeWithStatus } from "../../testing/store";

const today = (hh: number, mm: number) => {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate(), hh, mm).toISOString();
};

// The run of the screen's own example: Notes, no task, two commands of which one was denied,
// and an end that failed. Plus an action outside any run and one of a run without a head.
const notesRun: ActivityEntry[] = [
  entry({ at: today(0, 9), kind: "run_end", runId: "r1", ok: false, summary: "Failed" }),
  entry({ at: today(0, 8), runId: "r1", appId: "app-notes", summary: "Bash rm -rf /tmp/x" }),
  entry({ at: today(0, 7), runId: "headless", summary: "Read a.md", tool: "Read" }),
  entry({ at: today(0, 6), runId: "r1", summary: "Bash npm test", decision: "deny" }),
  entry({ at: today(0, 5), kind: "run", runId: "r1", app: "Notes", runtime: "claude", task: "" }),
  entry({ at: today(0, 4), kind: "run", runId: "r0", app: "", runtime: "shell", task: "Idle" }),
  entry({
    at: today(0, 3),
    appId: "app-notes",
    summary: "WebFetch example.org",
    tool: "WebFetch",
    detail: "https://example.org",
    via: "remote",
  }),
];

function openActivity(entries: ActivityEntry[], status: Status | null = scenarios.ready!) {
  const core = new ScriptedCore({
    status,
    activity: { entries: copy(entries), total: entries.length, lastByApp: {} },
  });
  const made = storeWithStatus(status, core);
  const nav = createNavigation();
  renderIn(made.store, <Panel navigation={nav} />);
  act(() => nav.chooseSection("activity"));
  return { ...made, nav };
}

const runsPanel = () => document.getElementById("activity-runs-panel")!;
const machinePanel = () => document.getElementById("activity-machine-panel")!;

describe("runs", () => {
  it("shows each run with its words, folds its actions and remembers them by run id", async () => {
    const { store, core } = openActivity(notesRun);
    expect(within(runsPanel()).getByText("No runs yet")).toBeTruthy();
    await act(() => store.activity.load());
    expect(within(runsPanel()).queryByText("No runs yet")).toBeNull();
    expect(within(runsPanel()).getByText("Today")).toBeTruthy();

    const row = within(runsPanel()).getByRole("button", { name: /Worked for Notes/ });
    expect(row.textContent).toContain("Notes · Claude Code · 2 actions · Failed · 1 denied");
    const warn = [...row.querySelectorAll(".warn-word")].map((w) => w.textContent);
    expect(warn).toEqual(["Failed", "1 denied"]);
    // A run without actions is no button; a runtime called "shell" is shown by its id.
    expect(within(runsPanel()).queryByRole("button", { name: /Idle/ })).toBeNull();
    expect(runsPanel().textContent).toContain("shell · Running");
    // Runs without a head do not show; the group counts the two that do.
    expect(runsPanel().textContent).not.toContain("Read a.md");
    expect(runsPanel().querySelector(".group-count")!.textContent).toBe("2");

    expect(row.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(row);
    expect(row.getAttribute("aria-expanded")).toBe("true");
    const children = document.getElementById(row.getAttribute("aria-controls")!)!;
    expect(
      within(children)
        .getAllByRole("button")
        .map((b) => b.querySelector(".row-name")!.textContent),
    ).toEqual(["Ran rm -rf /tmp/x", "Ran npm test"]);
    expect(within(children).getAllByText("Denied")).toHaveLength(1);

    // A new answer keeps the run unfolded.
    core.activity = {
      entries: [entry({ at: today(0, 10), runId: "r1", summary: "Bash ls" }), ...notesRun],
      total: 8,
      lastByApp: {},
    };
    await act(() => store.activity.load());
    const again = within(runsPanel()).getByRole("button", { name: /Worked for Notes/ });
    expect(again.getAttribute("aria-expanded")).toBe("true");
    expect(again.textContent).toContain("3 actions");
    fireEvent.click(again);
    expect(again.getAttribute("aria-expanded")).toBe("false");
  });

  it("shows the entry of an answered request without a Refresh", async () => {
    const { store, core } = openActivity(notesRun);
    await act(() => store.activity.load());
    core.activity = {
      entries: [
        entry({ at: today(0, 11), runId: "r1", summary: "Bash make", decision: "deny" }),
        ...notesRun,
      ],
      total: 8,
      lastByApp: {},
    };
    store.approvals.waiting.value = [
      {
        approvalId: "a1",
        runId: "r1",
        tool: "Bash",
        input: { command: "make" },
        cwd: "",
        kind: "tool",
        app: "Notes",
        token: "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1",
        insideCwd: null,
      },
    ];
    await act(async () => {
      store.approvals.dismiss();
      await new Promise((done) => setTimeout(done, 0));
    });
    const row = within(runsPanel()).getByRole("button", { name: /Worked for Notes/ });
    expect(row.textContent).toContain("3 actions · Failed · 2 denied");
    expect(core.callsOf("refresh")).toEqual([]);
  });

  it("keeps the last answer when a reload fails", async () => {
    const { store, core } = openActivity(notesRun);
    await act(() => store.activity.load());
    core.failures.activity = "could not read";
    await act(() => store.activity.load());
    expect(within(runsPanel()).getByRole("button", { name: /Worked for Notes/ })).toBeTruthy();
  });
});

describe("on this computer", () => {
  it("lists every action once, with refusals counted in the group's head", async () => {
    const { store, nav } = openActivity(notesRun);
    act(() => nav.chooseTab("activity", "machine"));
    expect(within(machinePanel()).getByText("Nothing has touched this computer")).toBeTruthy();
    await act(() => store.activity.load());
    const rows = within(machinePanel()).getAllByRole("button");
    expect(rows.map((b) => b.querySelector(".row-name")!.textContent)).toEqual([
      "Ran rm -rf /tmp/x",
      "Read a.md",
      "Ran npm test",
      "Opened example.org",
    ]);
    expect(within(machinePanel()).getByText("1 refused").className).toContain("warn-word");
    // Sub-lines: the app's name when the app is listed, "Denied" for a refusal.
    expect(rows.map((b) => b.querySelector(".row-sub")?.textContent ?? "")).toEqual([
      "Notes",
      "",
      "Denied",
      "Notes",
    ]);
    expect(
      within(machinePanel()).getByText(
        "Open one to see exactly what it touched, and to change the rule it fell under.",
      ),
    ).toBeTruthy();
  });

  it("draws a summary's hidden characters in its row as code points, never acting on them", async () => {
    const { store, nav } = openActivity([
      entry({ at: today(0, 1), summary: "Bash echo \u202Etxt.exe" }),
    ]);
    act(() => nav.chooseTab("activity", "machine"));
    await act(() => store.activity.load());
    const name = within(machinePanel()).getByRole("button").querySelector(".row-name")!;
    expect(name.textContent).toBe("Ran echo U+202Etxt.exe");
    expect(name.querySelector("bdi .ft-esc")!.textContent).toBe("U+202E");
  });
});

describe("the action page", () => {
  it("says what was asked and answered, and changes the rule of its tool", async () => {
    const { store, core, nav } = openActivity(notesRun);
    act(() => nav.chooseTab("activity", "machine"));
    await act(() => store.activity.load());
    fireEvent.click(within(machinePanel()).getByRole("button", { name: /Opened example.org/ }));
    expect(nav.top.value?.kind).toBe("activity-item");
    const page = document.querySelector<HTMLElement>(".activity-item")!;
    expect(within(page).getByRole("heading", { level: 1 }).textContent).toBe("Opened example.org");
    expect(page.querySelector(".item-sub")!.textContent).toMatch(/^Allowed · Today at \d\d:\d\d$/);
    const info = [...page.querySelectorAll(".info-row")].map((r) => r.textContent);
    expect(info).toEqual([
      "WebFetchhttps://example.org",
      "Inan unstated folder",
      "AnswerAllowed",
      "Decided byThe app, through its own approval screen",
    ]);

    // The web group's tools that gave it its bucket, to "allow".
    const picker = within(page).getByRole("button", { name: "Use the web: Ask first" });
    fireEvent.click(picker);
    fireEvent.click(within(page).getByRole("option", { name: /Always allowed/ }));
    await act(() => Promise.resolve());
    act(() => store.acceptStatus(core.status));
    expect(core.callsOf("set_policy").map((c) => c.args)).toEqual([
      { change: { kind: "tools", tools: ["WebFetch"], to: "allow" } },
    ]);
    expect(within(page).getByRole("button", { name: "Use the web: Always" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Activity" }));
    expect(nav.top.value).toBeNull();
  });

  it.each([
    {
      what: "values drawn as they were sent",
      item: entry({
        summary: "Bash echo done \u2067\u2066&& rm -rf ~/work \u2069#\u2069",
        detail: "echo done \u2067\u2066&& rm -rf ~/work \u2069#\u2069\nrm -rf ~",
        cwd: "/home/sam/\u202Ecod.exe",
        reason: "ok\u200B",
      }),
      status: {
        ...scenarios.ready!,
        policy: { ...scenarios.ready!.policy!, askTools: [], denyTools: ["Bash"] },
      },
      sub: /^Allowed · \S/,
      info: [
        "Bashecho done U+2067U+2066&& rm -rf ~/work U+2069#U+2069↵\nrm -rf ~",
        "In/home/sam/U+202Ecod.exe",
        "AnswerAllowed",
        "Decided byYou, in this window",
        "BecauseokU+200B",
      ],
      rule: "Run commands: Never",
      title: "Ran echo done U+2067U+2066&& rm -rf ~/work U+2069#U+2069",
    },
    {
      what: "a refusal in a run, decided by a word outside the table, with nothing sent",
      item: entry({
        summary: "Bash",
        detail: null,
        cwd: "/home/sam/x",
        decision: "deny",
        via: "elsewhere",
        runId: "r9",
        reason: "Not on a Sunday",
        at: "garbled",
      }),
      status: {
        ...scenarios.ready!,
        policy: { ...scenarios.ready!.policy!, askTools: [], denyTools: ["Bash"] },
      },
      sub: /^Denied$/,
      info: [
        "Bashnamed nothing past the tool itself",
        "In/home/sam/x",
        "AnswerDenied",
        "Runr9",
        "BecauseNot on a Sunday",
      ],
      rule: "Run commands: Never",
    },
    {
      what: "a machine without rules",
      item: entry({ summary: "Pushed main", tool: null, detail: null, via: "none" }),
      status: { ...scenarios.ready!, policy: null },
      sub: /^Allowed · \S/,
      info: [
        "Asked fornamed nothing past the tool itself",
        "Inan unstated folder",
        "AnswerAllowed",
        "Decided byNobody — this machine takes no approvals",
      ],
      rule: null,
    },
  ])("$what", ({ item, status, sub, info, rule, title }) => {
    const { nav } = openActivity([], status);
    act(() => nav.open({ kind: "activity-item", entry: item }));
    const page = document.querySelector<HTMLElement>(".activity-item")!;
    expect(page.querySelector(".item-sub")!.textContent).toMatch(sub);
    expect([...page.querySelectorAll(".info-row")].map((r) => r.textContent)).toEqual(info);
    if (title) expect(page.querySelector("h1")!.textContent).toBe(title);
    const group = page.querySelector("[aria-label='The rule it fell under']");
    if (rule === null) expect(group).toBeNull();
    else {
      expect(within(group as HTMLElement).getByRole("button", { name: rule })).toBeTruthy();
      expect(group!.querySelector(".struck")!.textContent).toBe("Run commands");
    }
  });
});
