import { describe, expect, it, vi } from "vitest";
import { entry } from "../../../dev/activityScenarios";
import {
  buildRuns,
  datedTime,
  dayLabel,
  decidedByWords,
  groupByDay,
  iconKindOf,
  runSubLine,
  runTitle,
  sentenceOf,
  timeWords,
} from "./rules";

// Local time here is Berlin's, so days of 23 and 25 hours are within reach.
vi.stubEnv("TZ", "Europe/Berlin");

const text = (segments: { text: string }[]) => segments.map((s) => s.text).join("");
const warned = (segments: { text: string; warn: boolean }[]) =>
  segments.filter((s) => s.warn).map((s) => s.text);

describe("runs", () => {
  // Newest first, as the core sends them: one run's actions interleave with another's.
  const entries = [
    entry({ at: "2026-12-14T10:05:00Z", kind: "run_end", runId: "r1", ok: false }),
    entry({ at: "2026-12-14T10:04:00Z", runId: "r2", summary: "Read a.ts", decision: "allow" }),
    entry({ at: "2026-12-14T10:03:00Z", runId: "r1", decision: "deny", appId: "" }),
    entry({ at: "2026-12-14T10:02:00Z", runId: "headless", appId: "app-x" }),
    entry({ at: "2026-12-14T10:01:30Z", runId: "r1", appId: "app-notes", decision: null }),
    entry({ at: "2026-12-14T10:01:00Z", kind: "run", runId: "r2", task: "Tidy the docs" }),
    entry({ at: "2026-12-14T10:00:00Z", kind: "run", runId: "r1", app: "Notes", task: "" }),
    entry({ at: "2026-12-14T09:59:00Z", runId: null }),
  ];

  it("builds runs with heads only, ordered by their last entry's time", () => {
    const runs = buildRuns(entries);
    expect(runs.map((r) => [r.id, r.time, r.actions.length, r.refused, r.appId])).toEqual([
      ["r2", "2026-12-14T10:01:00Z", 1, 0, null],
      ["r1", "2026-12-14T10:00:00Z", 2, 1, "app-notes"],
    ]);
    // Actions keep list order; the head and the end are not actions.
    expect(runs[1]!.actions.map((a) => a.at)).toEqual([
      "2026-12-14T10:03:00Z",
      "2026-12-14T10:01:30Z",
    ]);
    expect(runs[1]!.end?.ok).toBe(false);
  });

  it.each([
    {
      what: "a failed run of Notes with one of two actions denied",
      run: buildRuns(entries)[1]!,
      names: { app: "Notes", runtime: "Claude Code" },
      title: "Worked for Notes",
      sub: "Notes · Claude Code · 2 actions · Failed · 1 denied",
      warn: ["Failed", "1 denied"],
    },
    {
      what: "a run still going, with its task as its title",
      run: buildRuns(entries)[0]!,
      names: { app: "", runtime: "codex" },
      title: "Tidy the docs",
      sub: "codex · 1 action · Running",
      warn: [],
    },
    {
      what: "a nameless run that finished with nothing but refusals before it",
      run: buildRuns([
        entry({ kind: "run_end", runId: "r", ok: false }),
        entry({ runId: "r", decision: "deny" }),
        entry({ kind: "run", runId: "r" }),
      ])[0]!,
      names: { app: "", runtime: "" },
      title: "A run",
      sub: "1 action · Failed · 1 denied",
      warn: ["Failed", "1 denied"],
    },
    {
      what: "warn words alone stand without a leading separator",
      run: buildRuns([
        entry({ kind: "run_end", runId: "r", ok: false }),
        entry({ kind: "run", runId: "r" }),
      ])[0]!,
      names: { app: "", runtime: "" },
      title: "A run",
      sub: "Failed",
      warn: ["Failed"],
    },
    {
      what: "a finished run with no actions",
      run: buildRuns([
        entry({ kind: "run_end", runId: "r", ok: true }),
        entry({ kind: "run", runId: "r" }),
      ])[0]!,
      names: { app: "Notes", runtime: "" },
      title: "Worked for Notes",
      sub: "Notes",
      warn: [],
    },
  ])("$what", ({ run, names, title, sub, warn }) => {
    expect(runTitle(run, names.app)).toBe(title);
    expect(text(runSubLine(run, names))).toBe(sub);
    expect(warned(runSubLine(run, names))).toEqual(warn);
  });
});

describe("time words", () => {
  // Monday 14 December 2026, 00:20 in Berlin: just past local midnight.
  const justAfterMidnight = new Date("2026-12-13T23:20:00Z");

  it.each([
    ["2026-12-13T23:10:00Z", "Today", "Today at 00:10"],
    ["2026-12-13T22:30:00Z", "Yesterday", "Yesterday at 23:30"],
    ["2026-12-12T23:00:00Z", "Yesterday", "Yesterday at 00:00"],
    ["2026-12-12T22:59:00Z", "12 December", "12 Dec at 23:59"],
    ["2026-12-14T09:00:00Z", "Today", "Today at 10:00"],
    ["2026-12-13T23:10:00+01:00", "Yesterday", "Yesterday at 23:10"],
    ["not a time", "", ""],
    ["", "", ""],
  ])("%s reads %s", (at, label, dated) => {
    expect(dayLabel(at, justAfterMidnight, "en-GB")).toBe(label);
    expect(datedTime(at, justAfterMidnight, "en-GB")).toBe(dated);
  });

  it.each([
    // Summer time begins on 29 March 2026: that day has 23 hours.
    ["a day of 23 hours", "2026-03-30T08:00:00+02:00", "2026-03-28T23:30:00+01:00", "28 March"],
    ["a day of 23 hours", "2026-03-30T08:00:00+02:00", "2026-03-29T00:30:00+01:00", "Yesterday"],
    // Winter time begins on 25 October 2026: that day has 25 hours.
    ["a day of 25 hours", "2026-10-26T08:00:00+01:00", "2026-10-25T00:00:00+02:00", "Yesterday"],
    ["a day of 25 hours", "2026-10-26T00:30:00+01:00", "2026-10-25T23:59:00+01:00", "Yesterday"],
    ["a day of 25 hours", "2026-10-26T08:00:00+01:00", "2026-10-24T23:59:00+02:00", "24 October"],
  ])("counts calendar days across %s", (_what, now, at, label) => {
    expect(dayLabel(at, new Date(now), "en-GB")).toBe(label);
  });

  it("follows the locale for months and keeps a 24-hour clock", () => {
    const now = new Date("2026-12-14T12:00:00Z");
    expect(dayLabel("2026-12-01T20:00:00Z", now, "de-DE")).toBe("1. Dezember");
    expect(datedTime("2026-12-01T20:00:00Z", now, "en-US")).toBe("Dec 1 at 21:00");
    expect(timeWords("2026-12-01T08:05:00Z", "en-US")).toBe("09:05");
    expect(timeWords("2026-12-01T23:05:00Z", "en-US")).toBe("00:05");
  });

  it("groups neighbours that share a label, keeping list order", () => {
    const now = new Date("2026-12-14T12:00:00Z");
    const stamps = [
      "2026-12-14T10:00:00Z",
      "2026-12-14T08:00:00Z",
      "2026-12-13T22:30:00Z",
      "garbled",
      "2026-12-14T07:00:00Z",
    ];
    const groups = groupByDay(stamps, (s) => s, now, "en-GB");
    expect(groups.map((g) => [g.label, g.items.length])).toEqual([
      ["Today", 2],
      ["Yesterday", 1],
      ["", 1],
      ["Today", 1],
    ]);
  });
});

describe("sentences and words", () => {
  it.each([
    ["Bash npm run build", "Ran npm run build", "shell"],
    ["Bash", "Ran a command", "shell"],
    ["Pushed main", "Pushed main", "shell"],
    ["Looked at the changes on main", "Looked at the changes on main", "file"],
    ["Read main.ts", "Read main.ts", "file"],
    ["Glob", "Listed files", "file"],
    ["Glob src", "Listed files in src", "file"],
    ["Grep TODO", "Searched inside TODO", "file"],
    ["Write notes.md", "Created notes.md", "edit"],
    ["NotebookEdit", "Changed a notebook", "edit"],
    ["WebSearch kelo pricing", "Searched the web for kelo pricing", "web"],
    ["WebFetch example.org/a", "Opened example.org/a", "web"],
    ["Task Split the work", "Worked on its own Split the work", "shell"],
    ["Opened a terminal", "Opened a terminal", "shell"],
    ["mcp__browser__click #go", "mcp__browser__click #go", "file"],
    ["something", "something", "file"],
    ["toString", "toString", "file"],
    ["", "", "file"],
  ])("%j reads %j with the %s icon", (summary, sentence, icon) => {
    expect(sentenceOf(summary)).toBe(sentence);
    expect(iconKindOf(summary)).toBe(icon);
  });

  it.each([
    ["desktop", "You, in this window"],
    ["local", "You, at this machine's own terminal"],
    ["remote", "The app, through its own approval screen"],
    ["ceiling", "This machine's rules, before anyone was asked"],
    ["none", "Nobody — this machine takes no approvals"],
    ["Desktop", null],
    ["constructor", null],
    [null, null],
  ])("decided by %s", (via, words) => {
    expect(decidedByWords(via)).toBe(words);
  });
});
