// Activity for designing the activity screen and for its tests: entries as the core sends them,
// newest first, stamped relative to a given moment so "Today" and "Yesterday" stay true.
import type { ActivityEntry, ActivityReply } from "../src/contract";

export function entry(change: Partial<ActivityEntry>): ActivityEntry {
  return {
    at: "2026-12-14T09:00:00Z",
    kind: "tool",
    runId: null,
    appId: null,
    app: null,
    runtime: null,
    task: null,
    ok: null,
    error: null,
    summary: "Bash ls",
    tool: "Bash",
    detail: "ls",
    decision: "allow",
    reason: null,
    cwd: null,
    via: "desktop",
    ...change,
  };
}

const minutes = (now: Date, back: number) => new Date(now.getTime() - back * 60_000).toISOString();

// Two runs today (one still going), a failed one yesterday with a refusal, and a few actions
// outside any run.
export function sampleActivity(now: Date = new Date()): ActivityReply {
  // Stamps count back from 10:00 local today, so each lands on the day it is meant for.
  const ten = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 10, 0);
  const at = (back: number) => minutes(ten, back);
  const entries: ActivityEntry[] = [
    entry({
      at: at(2),
      runId: "run-3",
      appId: "app-notes",
      summary: "WebFetch docs.example.org/guide",
      tool: "WebFetch",
      detail: "https://docs.example.org/guide",
      cwd: "/home/sam/Projects/notes",
      via: "ceiling",
    }),
    entry({
      at: at(4),
      kind: "run",
      runId: "run-3",
      appId: "app-notes",
      app: "Notes",
      runtime: "claude",
      task: "Summarise the setup guide for the new team members",
      summary: "Summarise the setup guide for the new team members",
      tool: null,
      detail: null,
      decision: null,
      via: null,
    }),
    entry({
      at: at(20),
      summary: "Pushed fix-login",
      kind: "op",
      tool: null,
      detail: null,
      decision: null,
      via: null,
      appId: "app-notes",
    }),
    entry({
      at: at(31),
      kind: "run_end",
      runId: "run-2",
      ok: true,
      summary: "Finished",
      tool: null,
      detail: null,
      decision: null,
      via: null,
    }),
    entry({
      at: at(33),
      runId: "run-2",
      appId: "app-notes",
      summary: "Edit README.md",
      tool: "Edit",
      detail: "/home/sam/Projects/notes/README.md",
      cwd: "/home/sam/Projects/notes",
    }),
    entry({
      at: at(35),
      runId: "run-2",
      appId: "app-notes",
      summary: "Read package.json",
      tool: "Read",
      detail: "/home/sam/Projects/notes/package.json",
      cwd: "/home/sam/Projects/notes",
      via: "ceiling",
    }),
    entry({
      at: at(36),
      kind: "run",
      runId: "run-2",
      appId: "app-notes",
      app: "Notes",
      runtime: "claude",
      task: "",
      summary: "A run",
      tool: null,
      detail: null,
      decision: null,
      via: null,
    }),
    entry({
      at: at(11 * 60 + 30),
      kind: "run_end",
      runId: "run-1",
      ok: false,
      summary: "Failed",
      tool: null,
      detail: null,
      decision: null,
      via: null,
    }),
    entry({
      at: at(11 * 60 + 32),
      runId: "run-1",
      appId: "app-notes",
      summary: "Bash rm -rf build",
      tool: "Bash",
      detail: "rm -rf build",
      cwd: "/home/sam/Projects/notes",
      decision: "deny",
      via: "remote",
      reason: "Deleting folders needs a person",
    }),
    entry({
      at: at(11 * 60 + 34),
      runId: "run-1",
      appId: "app-notes",
      summary: "Bash npm test",
      tool: "Bash",
      detail: "npm test",
      cwd: "/home/sam/Projects/notes",
    }),
    entry({
      at: at(11 * 60 + 35),
      kind: "run",
      runId: "run-1",
      appId: "app-notes",
      app: "Notes",
      runtime: "ollama",
      task: "",
      summary: "A run",
      tool: null,
      detail: null,
      decision: null,
      via: null,
    }),
    entry({
      at: at(11 * 60 + 50),
      summary: "WebSearch",
      tool: "WebSearch",
      detail: null,
      cwd: null,
      decision: "deny",
      via: "none",
    }),
  ];
  return { entries, total: entries.length, lastByApp: { "app-notes": entries[0]!.at } };
}

// The largest answer the core gives: 200 entries in 40 runs of a head, three actions (one of
// them denied) and an end, spread over several days.
export function largeActivity(now: Date = new Date()): ActivityReply {
  const entries: ActivityEntry[] = [];
  for (let run = 0; run < 40; run += 1) {
    const id = `run-${run}`;
    const base = run * 97;
    const at = (k: number) => minutes(now, base + k);
    entries.push(
      entry({ at: at(0), kind: "run_end", runId: id, ok: run % 5 !== 0, summary: "Finished" }),
      entry({ at: at(1), runId: id, appId: "app-notes", summary: `Bash npm run build-${run}` }),
      entry({
        at: at(2),
        runId: id,
        appId: "app-notes",
        summary: `Edit src/file-${run}.ts`,
        tool: "Edit",
        decision: "deny",
      }),
      entry({ at: at(3), runId: id, appId: "app-notes", summary: `Read notes-${run}.md` }),
      entry({
        at: at(4),
        kind: "run",
        runId: id,
        appId: "app-notes",
        app: "Notes",
        runtime: "claude",
        task: run % 2 ? `Task number ${run}` : "",
      }),
    );
  }
  return { entries, total: entries.length, lastByApp: { "app-notes": entries[0]!.at } };
}

// The answers a page address can ask for with "?activity=".
export const activityScenarios: Record<string, () => ActivityReply> = {
  sample: () => sampleActivity(),
  large: () => largeActivity(),
};
