// What the consent dialog derives from a request: who asks, what for, the words and icon of the
// tool, the shortened paths and the "What was sent" list.
import { isRecord } from "../../store/shared";
import { shortenHome } from "../../parts/home";
import { iconKindOfWord, wordsOfTool, type IconKind } from "../../parts/tools";

// Cuts a text to `limit` characters followed by "…" when it is longer.
export function cut(value: string, limit: number): string {
  const chars = Array.from(value);
  return chars.length > limit ? `${chars.slice(0, limit).join("")}…` : value;
}

export const charCount = (value: string): number => Array.from(value).length;

export const subjectCut = 140;
export const detailCut = 160;

const inputOf = (input: unknown): Record<string, unknown> => (isRecord(input) ? input : {});
const nonBlank = (value: unknown): value is string =>
  typeof value === "string" && value.trim() !== "";

export interface RequestView {
  tool?: unknown;
  input?: unknown;
  cwd?: unknown;
  app?: unknown;
  kind?: unknown;
}

export const isFolderRequest = (request: RequestView) => request.kind === "grant";

export const asker = (request: RequestView): string =>
  typeof request.app === "string" && request.app.trim() !== ""
    ? request.app.trim()
    : "An app you paired";

const cwdOf = (request: RequestView): string | null => (nonBlank(request.cwd) ? request.cwd : null);

export const shortCwd = (request: RequestView): string | null => {
  const cwd = cwdOf(request);
  return cwd === null ? null : shortenHome(cwd);
};

// The folder a folder request asks for: the input's `path`, else the working folder.
export function folderOf(request: RequestView): string | null {
  const path = inputOf(request.input).path;
  if (nonBlank(path)) return shortenHome(path);
  return shortCwd(request);
}

const subjectKeys = ["command", "file_path", "path", "pattern", "url", "query"] as const;

export function subjectOf(request: RequestView): string | null {
  const input = inputOf(request.input);
  for (const key of subjectKeys) {
    const value = input[key];
    if (nonBlank(value)) return value;
  }
  return null;
}

const toolName = (request: RequestView) => (typeof request.tool === "string" ? request.tool : "");

export function summaryOf(request: RequestView): string {
  const subject = subjectOf(request);
  const tool = toolName(request);
  return subject === null ? tool : `${tool} ${shortenHome(subject)}`;
}

export function descriptionOf(request: RequestView): string | null {
  const description = inputOf(request.input).description;
  return nonBlank(description) ? description.trim() : null;
}

export const titleOf = (request: RequestView): string =>
  isFolderRequest(request)
    ? "Let Kelo work in this folder?"
    : `Wants to ${wordsOfTool(toolName(request)).title}`;

export const iconKindOfRequest = (request: RequestView): IconKind =>
  iconKindOfWord(summaryOf(request).split(" ")[0] ?? "");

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

// A detail value as text, whole: the view folds one longer than `detailCut`.
export function detailValue(key: string, value: unknown): string {
  let text: string;
  if (key === "write") text = value === true ? "allowed to ask each time" : "not allowed";
  else if (typeof value === "boolean") text = value ? "yes" : "no";
  else if (typeof value === "number")
    text = key === "timeout" ? `${Math.round(value / 1000)}s` : String(value);
  else if (typeof value === "string") text = value;
  else text = JSON.stringify(value) ?? "";
  return text.startsWith("/") ? shortenHome(text) : text;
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
export function detailsOf(request: RequestView): Detail[] {
  const input = inputOf(request.input);
  const rows: Detail[] = [{ label: "Asked for", key: false, value: toolName(request) }];
  for (const [key, value] of Object.entries(input)) {
    const shown = detailValue(key, value);
    const label = detailLabel(key);
    if (shown !== "") rows.push({ label: label ?? key, key: label === null, value: shown });
  }
  const cwd = shortCwd(request);
  if (cwd !== null && !Object.hasOwn(input, "path"))
    rows.push({ label: "In", key: false, value: cwd });
  if (typeof request.app === "string" && request.app.trim() !== "")
    rows.push({ label: "Sent by", key: false, value: request.app });
  return rows;
}

// The first value sent, for a call that names none of the subject keys: what the facts box
// shows rather than claiming that nothing was sent. The description is the asker's words and
// shows apart.
function firstValueOf(request: RequestView): string | null {
  for (const [key, value] of Object.entries(inputOf(request.input))) {
    if (key === "description") continue;
    const shown = detailValue(key, value);
    if (shown.trim() !== "") return shown;
  }
  return null;
}

// The facts box of a single-call request.
export interface Facts {
  key: string;
  // The whole value: the home-shortened subject, else the first value sent; null when nothing
  // was sent.
  value: string | null;
  // Its first `subjectCut` characters followed by "…" when it is longer; null when it is whole.
  folded: string | null;
  // The asker's own words, shown under the value and attributed to the asker.
  description: string | null;
}

export function factsOf(request: RequestView): Facts {
  const subject = subjectOf(request);
  const value = subject === null ? firstValueOf(request) : shortenHome(subject);
  return {
    key: wordsOfTool(toolName(request)).subjectKey,
    value,
    folded: value !== null && charCount(value) > subjectCut ? cut(value, subjectCut) : null,
    description: descriptionOf(request),
  };
}

// Where a single call works, said no wider than the request allows: "inside" only for a file
// tool whose path lies inside the working folder, "outside" for one whose path does not, and
// "runs" (no limit claimed) for commands, tasks, the web, other tools and paths that cannot be
// placed (such as "~/…").
export type Place = "inside" | "outside" | "runs";

const fileTools = new Set(["Read", "Write", "Edit", "NotebookEdit", "Glob", "Grep"]);

const windowsPath = /^(?:[A-Za-z]:[\\/]|\\\\)/;

// The folders of an absolute path after resolving "." and ".."; null for a relative path.
function foldersOf(path: string, windows: boolean): string[] | null {
  const absolute = windows ? windowsPath.test(path) : path.startsWith("/");
  if (!absolute) return null;
  const folders: string[] = [];
  for (const part of path.split(windows ? /[\\/]/ : "/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") folders.pop();
    else folders.push(windows ? part.toLowerCase() : part);
  }
  return folders;
}

function targetOf(tool: string, input: Record<string, unknown>): string | null | undefined {
  const text = (value: unknown) => (nonBlank(value) ? value : undefined);
  switch (tool) {
    case "NotebookEdit":
      return text(input.notebook_path) ?? text(input.file_path) ?? null;
    case "Glob": {
      const pattern = text(input.pattern);
      const from = text(input.path);
      if (pattern === undefined) return from;
      return from === undefined ? pattern : `${from}/${pattern}`;
    }
    case "Grep":
      return text(input.path);
    default:
      return text(input.file_path) ?? null;
  }
}

export function placeOf(request: RequestView): Place | null {
  const cwd = cwdOf(request);
  if (cwd === null) return null;
  const tool = toolName(request);
  if (!fileTools.has(tool)) return "runs";
  const windows = windowsPath.test(cwd);
  const base = foldersOf(cwd, windows);
  // No path at all: the tool works in the folder itself.
  const target = targetOf(tool, inputOf(request.input));
  if (target === null || base === null) return "runs";
  if (target === undefined) return "inside";
  if (target.startsWith("~")) return "runs";
  const joined = foldersOf(target, windows) ?? foldersOf(`${cwd}/${target}`, windows);
  if (joined === null) return "runs";
  return base.every((folder, index) => joined[index] === folder) ? "inside" : "outside";
}

// Whether the request names an asker that none of the paired apps is called: such a name is
// drawn with a warning, whatever it claims to be. A request without a name says only "An app
// you paired".
export function askerUnknown(request: RequestView, pairedNames: readonly unknown[]): boolean {
  if (typeof request.app !== "string" || request.app.trim() === "") return false;
  const name = request.app.trim();
  return !pairedNames.some((paired) => typeof paired === "string" && paired.trim() === name);
}
