// The apps' words: environment labels, dates and times, the row's dot and menu, the page's strip.
import type { MenuItem } from "../../controls/RowMenu";
import type { StripCellProps } from "../../controls/Blocks";
import type { AppListItem } from "../../parts/appList";
import { dateWords, readTime } from "../../parts/dates";

const capital = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

// The sides of an app this computer serves, when there is more to say than production alone.
export function environmentLabel(item: AppListItem): string | null {
  const seen = [...new Set(item.pairings.filter((e): e is string => !!e))];
  if (seen.length === 0 || (seen.length === 1 && seen[0] === "production")) return null;
  const rank = (e: string) => (e === "production" ? 1 : e === "development" ? 2 : 0);
  return seen
    .map((e, at) => ({ e, at }))
    .sort((a, b) => rank(a.e) - rank(b.e) || a.at - b.at)
    .map(({ e }) => capital(e))
    .join(" · ");
}

const when = readTime;

export const dayMonth = (date: Date, locale?: string) => dateWords(date, "short", locale);

export const clockTime = (date: Date, locale?: string) => dateWords(date, "time", locale);

const sameDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() &&
  a.getMonth() === b.getMonth() &&
  a.getDate() === b.getDate();

// "Today", "Yesterday" or the day and month of a moment, by the local calendar.
export function dayWord(date: Date, now: Date, locale?: string): string {
  if (sameDay(date, now)) return "Today";
  const yesterday = new Date(now);
  yesterday.setDate(now.getDate() - 1);
  if (sameDay(date, yesterday)) return "Yesterday";
  return dayMonth(date, locale);
}

// The row's line under the name.
export function appSub(item: AppListItem, showEnvironments: boolean, locale?: string): string {
  const label = showEnvironments ? environmentLabel(item) : null;
  if (label) return label;
  const paired = when(item.when);
  return paired ? `Paired ${dayMonth(paired, locale)}` : "";
}

// A current app's dot: green while it is reached.
export function isReached(item: AppListItem, headerTone: string): boolean {
  return item.live === true || (item.live === null && headerTone === "ok");
}

// The pairings that can be stopped one by one, when the environments show and there are several.
export function environmentsToStop(item: AppListItem, showEnvironments: boolean): string[] {
  const sides = item.pairings.filter((e): e is string => !!e);
  return showEnvironments && sides.length > 1 ? sides : [];
}

export function appMenuItems(
  item: AppListItem,
  headerTone: string,
  showEnvironments: boolean,
): MenuItem[] {
  const items: MenuItem[] = [{ id: "open", label: "Open" }];
  if (item.current && headerTone !== "ok") items.push({ id: "reconnect", label: "Reconnect" });
  if ((!item.current || item.refused) && item.revivev) {
    items.push({ id: "pair-again", label: "Pair again" });
  }
  if (item.current && item.revivev) items.push({ id: "site", label: "Its own site" });
  if (item.current) {
    const sides = environmentsToStop(item, showEnvironments);
    if (sides.length > 0) {
      for (const side of sides)
        items.push({ id: `disconnect:${side}`, label: `Disconnect ${side}` });
    } else {
      items.push({ id: "disconnect", label: "Disconnect" });
    }
  }
  items.push({ id: "delete", label: "Delete from this computer", danger: true });
  return items;
}

export function appStrip(
  item: AppListItem,
  lastUsed: string | null | undefined,
  now: Date,
  locale?: string,
): StripCellProps[] {
  const paired = when(item.when);
  const used = when(lastUsed);
  return [
    {
      caption: "Status",
      value: item.current ? "Reviveved" : "Not connected",
      line: item.current ? "right now" : "no key on this computer",
    },
    {
      caption: "Paired",
      value: paired ? dayMonth(paired, locale) : "Never",
      line: paired ? String(paired.getFullYear()) : "not yet",
    },
    {
      caption: "Last used",
      value: used ? dayWord(used, now, locale) : "Never",
      line: used ? `at ${clockTime(used, locale)}` : "on this computer",
    },
  ];
}

// The app's last use for its Activity row.
export function lastUsedLine(lastUsed: string | null | undefined, now: Date, locale?: string) {
  const used = when(lastUsed);
  if (!used) return "None yet";
  return `${dayWord(used, now, locale)} at ${clockTime(used, locale)}`;
}
