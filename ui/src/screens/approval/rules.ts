// What the consent dialog derives from a request: who asks, what for, the words and icon of the
// tool, what the tool acts on, the shortened paths and the "What was sent" list.
import { isRecord } from "../../store/shared";
import { shortenHome } from "../../parts/home";
import { asciiHosts, type AsciiHost } from "../../parts/hosts";
import { iconKindOfWord, wordsOfTool, type IconKind } from "../../parts/tools";

// Cuts a text to `limit` characters followed by "…" when it is longer.
export function cut(value: string, limit: number): string {
  const chars = Array.from(value);
  return chars.length > limit ? `${chars.slice(0, limit).join("")}…` : value;
}

export const charCount = (value: string): number => Array.from(value).length;

export const subjectCut = 140;
export const detailCut = 160;
// A value of more lines than this folds at its last one, as a long one folds at its cut.
export const lineLimit = 6;

// How a value is shown folded: its first `lineLimit` lines and at most `limit` characters,
// followed by "…", and how many of its lines that leaves out.
export interface Fold {
  shown: string;
  hiddenLines: number;
}

export function foldOf(value: string, limit: number): Fold | null {
  const lines = value.split("\n");
  const byLines = lines.length > lineLimit;
  let shown = byLines ? lines.slice(0, lineLimit).join("\n") : value;
  const byChars = charCount(shown) > limit;
  if (!byLines && !byChars) return null;
  shown = byChars ? cut(shown, limit) : `${shown}…`;
  return { shown, hiddenLines: lines.length - shown.split("\n").length };
}

// The toggle of a folded value says how many lines it hides, when it hides any.
export const moreLabel = (fold: Fold, otherwise: string): string =>
  fold.hiddenLines === 0
    ? otherwise
    : `Show ${fold.hiddenLines} more ${fold.hiddenLines === 1 ? "line" : "lines"}`;

const inputOf = (input: unknown): Record<string, unknown> => (isRecord(input) ? input : {});
const nonBlank = (value: unknown): value is string =>
  typeof value === "string" && value.trim() !== "";

export interface RequestView {
  tool?: unknown;
  input?: unknown;
  cwd?: unknown;
  app?: unknown;
  kind?: unknown;
  insideCwd?: unknown;
}

// The person's own home folder, as the core reports it; null until it is known.
export type Home = string | null;

export const isFolderRequest = (request: RequestView) => request.kind === "grant";
// A folder the person chooses in the system's folder chooser, once they agree to choose one.
export const isPickRequest = (request: RequestView) => request.kind === "pick";

export const asker = (request: RequestView): string =>
  typeof request.app === "string" && request.app.trim() !== ""
    ? request.app.trim()
    : "An app you paired";

const cwdOf = (request: RequestView): string | null => (nonBlank(request.cwd) ? request.cwd : null);

export const shortCwd = (request: RequestView, home: Home): string | null => {
  const cwd = cwdOf(request);
  return cwd === null ? null : shortenHome(cwd, home);
};

// The folder a folder request asks for: the input's `path`, else the working folder.
export function folderOf(request: RequestView, home: Home): string | null {
  const path = inputOf(request.input).path;
  if (nonBlank(path)) return shortenHome(path, home);
  return shortCwd(request, home);
}

const toolName = (request: RequestView) => (typeof request.tool === "string" ? request.tool : "");

// The key each tool acts on. An unknown tool acts on whatever it sent first.
const subjectKeys = new Map<string, string>([
  ["Bash", "command"],
  ["Read", "file_path"],
  ["Write", "file_path"],
  ["Edit", "file_path"],
  ["MultiEdit", "file_path"],
  ["NotebookEdit", "notebook_path"],
  ["WebFetch", "url"],
  ["WebSearch", "query"],
  ["Glob", "pattern"],
  ["Grep", "pattern"],
  ["Task", "prompt"],
]);

// What a tool that writes puts in its file.
const writtenKeys = new Map<string, string>([
  ["Write", "content"],
  ["NotebookEdit", "new_source"],
]);

// The folder a search looks in, beside its pattern.
const searchTools = new Set(["Glob", "Grep"]);

// Keys whose values are paths: the only values shortened with "~". A command, an address or
// anything an unknown tool sent is drawn exactly as sent.
const pathKeys = new Set(["file_path", "notebook_path", "path"]);

const shownValue = (key: string, value: string, home: Home) =>
  pathKeys.has(key) ? shortenHome(value, home) : value;

export interface Subject {
  key: string;
  value: string;
}

// What the tool acts on: the value under the tool's own key, or for an unknown tool the first
// non-empty text it sent (its description aside); null when there is none.
export function subjectOf(request: RequestView): Subject | null {
  const input = inputOf(request.input);
  const own = subjectKeys.get(toolName(request));
  if (own !== undefined) {
    const value = input[own];
    return nonBlank(value) ? { key: own, value } : null;
  }
  for (const [key, value] of Object.entries(input)) {
    if (key !== "description" && nonBlank(value)) return { key, value };
  }
  return null;
}

export function summaryOf(request: RequestView, home: Home): string {
  const subject = subjectOf(request);
  const tool = toolName(request);
  return subject === null ? tool : `${tool} ${shownValue(subject.key, subject.value, home)}`;
}

export function descriptionOf(request: RequestView): string | null {
  const description = inputOf(request.input).description;
  return nonBlank(description) ? description.trim() : null;
}

export const titleOf = (request: RequestView): string => {
  if (isFolderRequest(request)) return "Let Kelo work in this folder?";
  if (isPickRequest(request)) return "Wants you to choose a folder";
  return `Wants to ${wordsOfTool(toolName(request)).title}`;
};

export const iconKindOfRequest = (request: RequestView): IconKind =>
  iconKindOfWord(toolName(request));

// Only a real true asks for writing; anything else a request may carry reads as no.
export const writeAsked = (request: RequestView): boolean => inputOf(request.input).write === true;

const detailLabels = new Map<string, string>([
  ["command", "Command"],
  ["file_path", "File"],
  ["path", "Folder"],
  ["pattern", "Pattern"],
  ["query", "Search"],
  ["url", "Address"],
  ["write", "Writing"],
  ["timeout", "Gives up after"],
  ["old_string", "Replaces"],
  ["new_string", "With"],
  ["prompt", "Instruction"],
  ["description", "Description"],
]);

// The label of a known input key; null for any other key, which is drawn as the key itself.
export const detailLabel = (key: string): string | null => detailLabels.get(key) ?? null;

// A detail value as text, whole: the view folds one longer than `detailCut` or of many lines.
export function detailValue(key: string, value: unknown, home: Home): string {
  let text: string;
  if (key === "write") text = value === true ? "allowed to ask each time" : "not allowed";
  else if (typeof value === "boolean") text = value ? "yes" : "no";
  else if (typeof value === "number")
    text = key === "timeout" ? `${Math.round(value / 1000)}s` : String(value);
  else if (typeof value === "string") text = value;
  else text = JSON.stringify(value) ?? "";
  return shownValue(key, text, home);
}

export interface Detail {
  // The dialog's own word for the row ("Asked for", "In", "Sent by" and the known keys' labels)
  // or, with `key` true, the input key exactly as sent.
  label: string;
  key: boolean;
  value: string;
}

// The "What was sent" list: the tool, every input key in the payload's order, where it runs and
// who sent it.
export function detailsOf(request: RequestView, home: Home): Detail[] {
  const input = inputOf(request.input);
  const rows: Detail[] = [{ label: "Asked for", key: false, value: toolName(request) }];
  for (const [key, value] of Object.entries(input)) {
    const shown = detailValue(key, value, home);
    const label = detailLabel(key);
    if (shown !== "") rows.push({ label: label ?? key, key: label === null, value: shown });
  }
  const cwd = shortCwd(request, home);
  if (cwd !== null && !Object.hasOwn(input, "path"))
    rows.push({ label: "In", key: false, value: cwd });
  if (typeof request.app === "string" && request.app.trim() !== "")
    rows.push({ label: "Sent by", key: false, value: request.app });
  return rows;
}

// The first value sent, for a call that sent no text at all: what the facts box shows rather
// than claiming that nothing was sent.
function firstValueOf(request: RequestView, home: Home): string | null {
  for (const [key, value] of Object.entries(inputOf(request.input))) {
    if (key === "description") continue;
    const shown = detailValue(key, value, home);
    if (shown.trim() !== "") return shown;
  }
  return null;
}

// Keys that name a place or a command whatever their value, and keys that hold the words of a
// file or an instruction, which are never taken for one.
const placeKeys = new Set([
  "command",
  "file_path",
  "notebook_path",
  "path",
  "url",
  "pattern",
  "query",
  "cwd",
]);
const wordsKeys = new Set([
  "description",
  "content",
  "old_string",
  "new_string",
  "new_source",
  "prompt",
]);
const looksLikePlace = (value: string) =>
  /^\s*(?:~|\.{1,2})?[\\/]|^\s*[A-Za-z]:[\\/]|^\s*[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(value);
const looksLikeCommand = (value: string) => /[|;&`]|\$\(/.test(value);

// Whether a value sent under `key` names a place or a command.
const namesPlace = (key: string, value: string) =>
  placeKeys.has(key) || (!wordsKeys.has(key) && (looksLikePlace(value) || looksLikeCommand(value)));

// One value of the facts box: drawn whole or folded, with the hosts in it that hold letters
// beyond ASCII in their ASCII form.
export interface FactValue {
  value: string;
  fold: Fold | null;
  hosts: AsciiHost[];
}

const factValue = (value: string): FactValue => ({
  value,
  fold: foldOf(value, subjectCut),
  hosts: asciiHosts(value),
});

// One row of the facts box beside the subject: under the dialog's own word (a search's folder,
// what a tool writes) or, with `key` true, under the asker's own key, for every other value that
// names a place or a command: shown so a tool that reads it is not hidden, never in the
// subject's place.
export interface FactRow extends FactValue {
  label: string;
  key: boolean;
}

// The facts box of a single-call request.
export interface Facts {
  key: string;
  // What the tool acts on (paths home-shortened), else the first value sent; null when nothing
  // was sent.
  subject: FactValue | null;
  rows: FactRow[];
  // The asker's own words, shown under the value and attributed to the asker.
  description: string | null;
}

export function factsOf(request: RequestView, home: Home): Facts {
  const tool = toolName(request);
  const input = inputOf(request.input);
  const subject = subjectOf(request);
  const value =
    subject === null
      ? subjectKeys.has(tool)
        ? null
        : firstValueOf(request, home)
      : shownValue(subject.key, subject.value, home);
  const rows: FactRow[] = [];
  const besideKeys = ["description", subject?.key];
  const path = input.path;
  if (searchTools.has(tool) && nonBlank(path)) {
    rows.push({ label: "Folder", key: false, ...factValue(shortenHome(path, home)) });
    besideKeys.push("path");
  }
  const writtenKey = writtenKeys.get(tool);
  const written = writtenKey && input[writtenKey];
  if (typeof written === "string" && written !== "") {
    rows.push({ label: "Writes", key: false, ...factValue(written) });
    besideKeys.push(writtenKey);
  }
  for (const [key, sent] of Object.entries(input)) {
    if (besideKeys.includes(key) || !nonBlank(sent) || sent.trim() === subject?.value.trim())
      continue;
    if (namesPlace(key, sent)) rows.push({ label: key, key: true, ...factValue(sent) });
  }
  return {
    key: wordsOfTool(tool).subjectKey,
    subject: value === null ? null : factValue(value),
    rows,
    description: descriptionOf(request),
  };
}

// Where a single call works, said no wider than the core found it: "inside" only when the core
// resolved a file tool's target for real and found it inside the working folder, "outside" when
// it found it outside, "unknown" for a file tool it could not place, and "runs" (no limit
// claimed) for commands, tasks, the web and other tools.
export type Place = "inside" | "outside" | "unknown" | "runs";

const fileTools = new Set(["Read", "Write", "Edit", "MultiEdit", "NotebookEdit", "Glob", "Grep"]);

export function placeOf(request: RequestView): Place | null {
  if (cwdOf(request) === null) return null;
  if (!fileTools.has(toolName(request))) return "runs";
  if (request.insideCwd === true) return "inside";
  if (request.insideCwd === false) return "outside";
  return "unknown";
}

// Whether the request names an asker that none of the paired apps is called: such a name is
// drawn with a warning, whatever it claims to be. A request without a name says only "An app
// you paired".
export function askerUnknown(request: RequestView, pairedNames: readonly unknown[]): boolean {
  if (typeof request.app !== "string" || request.app.trim() === "") return false;
  const name = request.app.trim();
  return !pairedNames.some((paired) => typeof paired === "string" && paired.trim() === name);
}
