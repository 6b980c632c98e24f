// The apps of this machine as the panel lists them: paired apps, the app being served and any
// served connection not yet listed, current ones first.
import type { Status } from "../contract";

export interface AppListItem {
  id: string;
  name: string;
  current: boolean;
  when: string | null;
  icon: string | null;
  revivev: string | null;
  live: boolean | null;
  refused: boolean;
  pairings: (string | null)[];
}

const latestFirst = (a: string | null, b: string | null) => {
  if (a === b) return 0;
  if (a === null) return 1;
  if (b === null) return -1;
  return a < b ? 1 : -1;
};

function currentAppId(status: Status): string | null {
  if (status.app) return status.app.id;
  if (!status.paired || status.apps.length === 0) return null;
  let best = status.apps[0]!;
  for (const app of status.apps.slice(1)) {
    if ((app.pairedAt ?? "") > (best.pairedAt ?? "")) best = app;
  }
  return best.id;
}

export function buildAppList(status: Status | null): AppListItem[] {
  if (!status) return [];
  const serving = status.serving ?? [];
  const apps = status.apps ?? [];
  const currentId = currentAppId(status);
  const servedIds = serving.flatMap((s) => (s.id ? [s.id] : []));
  const served: Set<string> | null =
    servedIds.length > 0 ? new Set(servedIds) : status.paired ? null : new Set();
  const isCurrent = (id: string) => (served ? served.has(id) : id === currentId);

  const connection = (id: string) => {
    const entries = serving.filter((s) => s.id === id);
    let live: boolean | null = null;
    if (entries.some((s) => s.live === true)) live = true;
    else for (const s of entries) if (s.live === true || s.live === false) live = s.live;
    return {
      live,
      refused: entries.length > 0 && entries.every((s) => s.refused === true),
      pairings: entries.map((s) => s.environment ?? null),
    };
  };

  const items: AppListItem[] = [];
  const listed = new Set<string>();
  const add = (item: Omit<AppListItem, "live" | "refused" | "pairings">) => {
    listed.add(item.id);
    items.push({ ...item, ...connection(item.id) });
  };
  for (const app of apps) {
    if (listed.has(app.id)) continue;
    add({
      id: app.id,
      name: app.name,
      current: isCurrent(app.id),
      when: app.pairedAt ?? null,
      icon: app.icon ?? null,
      revivev: app.revivev ?? null,
    });
  }
  if (status.app && !listed.has(status.app.id)) {
    const app = status.app;
    add({
      id: app.id,
      name: app.name,
      current: true,
      when: app.pairedAt ?? null,
      icon: app.icon ?? null,
      revivev: app.revivev ?? null,
    });
  }
  for (const s of serving) {
    if (!s.id || listed.has(s.id)) continue;
    add({
      id: s.id,
      name: s.name || "An app",
      current: true,
      when: null,
      icon: null,
      revivev: null,
    });
  }
  // A stable sort keeps the list order among equals.
  return items.sort((a, b) => {
    if (a.current !== b.current) return a.current ? -1 : 1;
    return latestFirst(a.when, b.when);
  });
}
