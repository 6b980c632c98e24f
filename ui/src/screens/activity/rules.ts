// What the activity screen derives from the entries the core reads out of the audit log: runs,
// day groups, time words, the sentence of a summary, its icon and who decided. Pure functions;
// the screens only draw their results.
import type { ActivityEntry } from "../../contract";
import { iconKindOfWord, type IconKind } from "../../parts/tools";
import { dateWords, readTime } from "../../parts/dates";

export const isDenied = (entry: ActivityEntry) => entry.decision === "deny";
export const isAction = (entry: ActivityEntry) => entry.kind !== "run" && entry.kind !== "run_end";

// ---- Runs ----

export interface Run {
  id: string;
  head: ActivityEntry | null;
  end: ActivityEntry | null;
  appId: string | null;
  // Its other entries, in list order.
  actions: ActivityEntry[];
  refused: number;
  // The `at` of its last entry in list order.
  time: string;
}

// The runs of the entries that carry a run id and have a head, newest first. An action whose run
// has no head is not lost: it still stands on its own with every other action.
export function buildRuns(entries: readonly ActivityEntry[]): Run[] {
  const byId = new Map<string, Run>();
  for (const entry of entries) {
    const id = entry.runId;
    if (typeof id !== "string" || id === "") continue;
    let run = byId.get(id);
    if (!run) {
      run = { id, head: null, end: null, appId: null, actions: [], refused: 0, time: "" };
      byId.set(id, run);
    }
    if (entry.kind === "run") run.head ??= entry;
    else if (entry.kind === "run_end") run.end ??= entry;
    else {
      run.actions.push(entry);
      if (isDenied(entry)) run.refused += 1;
    }
    if (run.appId === null && typeof entry.appId === "string" && entry.appId !== "") {
      run.appId = entry.appId;
    }
    run.time = typeof entry.at === "string" ? entry.at : "";
  }
  const runs = [...byId.values()].filter((run) => run.head !== null);
  // A stable sort keeps list order among runs of the same time.
  return runs.sort((a, b) => (a.time === b.time ? 0 : a.time < b.time ? 1 : -1));
}

export interface RunNames {
  // The app list item's name for the run's app id, else the head's `app`.
  app: string;
  // The status record's name for the head's runtime, else the id itself.
  runtime: string;
}

export function runTitle(run: Run, appName: string): string {
  const task = run.head?.task;
  if (typeof task === "string" && task !== "") return task;
  return appName !== "" ? `Worked for ${appName}` : "A run";
}

export interface Segment {
  text: string;
  warn: boolean;
}

// The sub-line: the plain facts joined with " · ", then "Failed" and the refused count in the
// warn style, each after " · " when something stands before it.
export function runSubLine(run: Run, names: RunNames): Segment[] {
  const plain: string[] = [];
  if (names.app !== "") plain.push(names.app);
  if (names.runtime !== "") plain.push(names.runtime);
  const count = run.actions.length;
  if (count > 0) plain.push(`${count} ${count === 1 ? "action" : "actions"}`);
  if (run.head && !run.end) plain.push("Running");
  const segments: Segment[] = [];
  if (plain.length > 0) segments.push({ text: plain.join(" · "), warn: false });
  const warn: string[] = [];
  if (run.end && run.end.ok === false) warn.push("Failed");
  if (run.refused > 0) warn.push(`${run.refused} denied`);
  for (const word of warn) {
    if (segments.length > 0) segments.push({ text: " · ", warn: false });
    segments.push({ text: word, warn: true });
  }
  return segments;
}

// ---- Time words, in the user's locale and local time ----

// Whole calendar days from the time's local day to today's. Counted on the local dates, so a day
// of 23 or 25 hours (a daylight-saving change) is still one day.
function daysBack(time: Date, now: Date): number {
  const day = (d: Date) => Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
  return Math.round((day(now) - day(time)) / 86_400_000);
}

// Hours and minutes, two digits each, 24-hour; empty text for an unreadable stamp.
export function timeWords(at: string, locale?: string): string {
  const time = readTime(at);
  return time ? dateWords(time, "time", locale) : "";
}

// "Today", "Yesterday", or the day and the full month; empty text for an unreadable stamp.
export function dayLabel(at: string, now: Date = new Date(), locale?: string): string {
  const time = readTime(at);
  if (!time) return "";
  const days = daysBack(time, now);
  if (days <= 0) return "Today";
  if (days === 1) return "Yesterday";
  return dateWords(time, "long", locale);
}

// "Today at 09:05", "Yesterday at 23:30", or the day and short month, " at " and the time.
export function datedTime(at: string, now: Date = new Date(), locale?: string): string {
  const time = readTime(at);
  if (!time) return "";
  const days = daysBack(time, now);
  const clock = dateWords(time, "time", locale);
  if (days <= 0) return `Today at ${clock}`;
  if (days === 1) return `Yesterday at ${clock}`;
  return `${dateWords(time, "short", locale)} at ${clock}`;
}

export interface DayGroup<T> {
  label: string;
  items: T[];
}

// Neighbouring items that share a day label, in list order.
export function groupByDay<T>(
  items: readonly T[],
  at: (item: T) => string,
  now: Date = new Date(),
  locale?: string,
): DayGroup<T>[] {
  const groups: DayGroup<T>[] = [];
  for (const item of items) {
    const label = dayLabel(at(item), now, locale);
    const last = groups[groups.length - 1];
    if (last && last.label === label) last.items.push(item);
    else groups.push({ label, items: [item] });
  }
  return groups;
}

// ---- Sentences and icons ----

const toolWords: Record<string, [phrase: string, verb: string]> = {
  Read: ["Read a file", "Read"],
  Glob: ["Listed files", "Listed files in"],
  Grep: ["Searched in files", "Searched inside"],
  Write: ["Created a file", "Created"],
  Edit: ["Changed a file", "Changed"],
  NotebookEdit: ["Changed a notebook", "Changed"],
  Bash: ["Ran a command", "Ran"],
  WebSearch: ["Searched the web", "Searched the web for"],
  WebFetch: ["Opened a page", "Opened"],
  Task: ["Worked on its own", "Worked on its own"],
};

const own = (table: object, key: string) => Object.hasOwn(table, key);

// A tool name alone becomes its short phrase; a tool name and what it acted on becomes the verb
// and the rest. Anything else, sentences among them, passes through.
export function sentenceOf(summary: string): string {
  const text = typeof summary === "string" ? summary : "";
  const space = text.indexOf(" ");
  if (space < 0) return own(toolWords, text) ? toolWords[text]![0] : text;
  const first = text.slice(0, space);
  return own(toolWords, first) ? `${toolWords[first]![1]}${text.slice(space)}` : text;
}

// The icon of a summary, picked by its first word as the consent dialog picks a tool's.
export function iconKindOf(summary: string): IconKind {
  return iconKindOfWord((typeof summary === "string" ? summary : "").split(" ", 1)[0]!);
}

const decidedBy: Record<string, string> = {
  desktop: "You, in this window",
  local: "You, at this machine's own terminal",
  remote: "The app, through its own approval screen",
  ceiling: "This machine's rules, before anyone was asked",
  none: "Nobody — this machine takes no approvals",
};

// Who answered, from an entry's `via`; null leaves the row out.
export function decidedByWords(via: string | null): string | null {
  return typeof via === "string" && own(decidedBy, via) ? decidedBy[via]! : null;
}
