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

export const detailLabel = (key: string): string => detailLabels.get(key) ?? key;

export function detailValue(key: string, value: unknown): string {
  let text: string;
  if (key === "write") text = value === true ? "allowed to ask each time" : "not allowed";
  else if (typeof value === "boolean") text = value ? "yes" : "no";
  else if (typeof value === "number")
    text = key === "timeout" ? `${Math.round(value / 1000)}s` : String(value);
  else if (typeof value === "string") text = value;
  else text = JSON.stringify(value) ?? "";
  if (text.startsWith("/")) text = shortenHome(text);
  return cut(text, detailCut);
}

export interface Detail {
  label: string;
  value: string;
}

// The "What was sent" list: the tool, every input key in the payload's order, where it runs and
// who sent it.
export function detailsOf(request: RequestView): Detail[] {
  const input = inputOf(request.input);
  const rows: Detail[] = [{ label: "Asked for", value: toolName(request) }];
  for (const [key, value] of Object.entries(input)) {
    const shown = detailValue(key, value);
    if (shown !== "") rows.push({ label: detailLabel(key), value: shown });
  }
  const cwd = shortCwd(request);
  if (cwd !== null && !Object.hasOwn(input, "path")) rows.push({ label: "In", value: cwd });
  if (typeof request.app === "string" && request.app.trim() !== "")
    rows.push({ label: "Sent by", value: request.app });
  return rows;
}

// The facts box of a single-call request.
export interface Facts {
  key: string;
  // The value as shown while the subject is folded.
  value: string;
  // Whether the value is the subject in monospace (otherwise the description, or nothing sent).
  mono: boolean;
  // The whole shortened subject, when a toggle may reveal it; null when there is no toggle.
  full: string | null;
  // "Show command" with a description, "Show more" without.
  toggle: "Show command" | "Show more" | null;
}

export function factsOf(request: RequestView): Facts {
  const subject = subjectOf(request);
  const shortSubject = subject === null ? null : shortenHome(subject);
  const description = descriptionOf(request);
  if (description !== null) {
    return {
      key: "What it will do",
      value: description,
      mono: false,
      full: shortSubject,
      toggle: shortSubject === null ? null : "Show command",
    };
  }
  const key = wordsOfTool(toolName(request)).subjectKey;
  if (shortSubject === null) {
    return { key, value: "(nothing was sent)", mono: false, full: null, toggle: null };
  }
  const long = charCount(shortSubject) > subjectCut;
  return {
    key,
    value: long ? cut(shortSubject, subjectCut) : shortSubject,
    mono: true,
    full: long ? shortSubject : null,
    toggle: long ? "Show more" : null,
  };
}
