// Settings' words: the run limit, the hardware, the disconnect row, the account's dates, the
// app sheets.

import { serviceAddress } from "../../settings";
import { dateWords, readTime } from "../../parts/dates";

// The service's own site; the account page is under it.
export const accountSite = serviceAddress;

const smallNumbers = [
  "nothing",
  "one task",
  "two tasks",
  "three tasks",
  "four tasks",
  "five tasks",
];

export function numberWords(n: number): string {
  return smallNumbers[n] ?? `${n} tasks`;
}

export const runLimitSentence = (n: number) => `${numberWords(n)} at a time`;

export function runLimitTitle(n: number): string {
  const sentence = runLimitSentence(n);
  return sentence.charAt(0).toUpperCase() + sentence.slice(1);
}

const usualLimits = [1, 2, 3, 4, 6, 8];

// The picker's choices, with the current value first when it is not one of the usual ones.
export function runLimitChoices(
  current: number,
): { value: string; word: string; sentence: string }[] {
  const values = usualLimits.includes(current) ? usualLimits : [current, ...usualLimits];
  return values.map((n) => ({ value: String(n), word: String(n), sentence: runLimitSentence(n) }));
}

// What kind of machine this is; empty when the record does not say.
export function hardwareWords(
  platform: string | null | undefined,
  arch: string | null | undefined,
) {
  if (!platform) return "";
  if (platform === "darwin" || platform === "macos") {
    return arch === "aarch64" || arch === "arm64" ? "Apple silicon Mac" : "Mac";
  }
  if (platform === "win32" || platform === "windows") return "Windows PC";
  return "Linux machine";
}

export function disconnectSub(paired: boolean, currentApps: number): string {
  if (!paired) return "Nothing is paired here.";
  if (currentApps === 1) return "Ends the one pairing here.";
  if (currentApps > 1) return `Ends all ${currentApps} pairings here, at once.`;
  return "Ends every pairing here, at once.";
}

// Day, short month and year in the person's own way of writing dates; nothing for a date that
// does not read as one.
export function sinceDate(value: string, locale?: string): string | null {
  const date = readTime(value);
  return date && dateWords(date, "short year", locale);
}

export const siteHost = (url: string) => new URL(url).host;

// The words of the sheet that stops serving an app (or one environment of it) or deletes it.
export interface AppSheetWords {
  title: string;
  detail: string;
  verb: string;
  working: string;
}

export function appSheetWords(
  name: string,
  erase: boolean,
  environment: string | null,
): AppSheetWords {
  if (erase) {
    return {
      title: `Delete ${name} from this computer?`,
      detail:
        "Its pairing and the record that it was here both go, and nothing here can put them back. Your record of what was asked is kept.",
      verb: "Delete",
      working: "Deleting…",
    };
  }
  return {
    title: environment ? `Stop serving ${name} (${environment})?` : `Stop serving ${name}?`,
    detail: environment
      ? `Only the ${environment} key to this computer is deleted. Its other side keeps serving, and pairing again starts on its own site.`
      : "Its key to this computer is deleted; pairing again starts on its own site. Your record of what was asked is kept.",
    verb: "Disconnect",
    working: "Disconnecting…",
  };
}
