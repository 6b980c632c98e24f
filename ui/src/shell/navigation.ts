// The panel's navigation: three sections with their tab rows, and the stack of sub-pages that
// open over a section. Everything that can fill the panel under the header is a route value;
// the stack holds route values, so a sub-page's own choices (its tab) live in its route. A fresh
// panel starts on Home.
import { computed, signal } from "@preact/signals";
import type { ComponentChildren } from "preact";
import type { ActivityEntry, SearchItem } from "../contract";

export type SectionId = "status" | "activity" | "settings";

export interface TabSpec<Id extends string = string> {
  id: Id;
  label: string;
}

// Each section's tabs, by id.
export interface SectionTabs {
  status: "ai" | "apps";
  activity: "runs" | "machine";
  settings: "account" | "rules" | "machine";
}

export type TabRoute = {
  [S in SectionId]: { kind: "tab"; section: S; tab: SectionTabs[S] };
}[SectionId];

export interface SectionSpec<S extends SectionId = SectionId> {
  id: S;
  button: string;
  tabRowLabel: string;
  tabs: TabSpec<SectionTabs[S]>[];
}

export const sections: [SectionSpec<"status">, SectionSpec<"activity">, SectionSpec<"settings">] = [
  {
    id: "status",
    button: "Home",
    tabRowLabel: "What is on this machine",
    tabs: [
      { id: "ai", label: "AIs" },
      { id: "apps", label: "Apps" },
    ],
  },
  {
    id: "activity",
    button: "Activity",
    tabRowLabel: "Activity",
    tabs: [
      { id: "runs", label: "Runs" },
      { id: "machine", label: "On this computer" },
    ],
  },
  {
    id: "settings",
    button: "Settings",
    tabRowLabel: "Settings",
    tabs: [
      { id: "account", label: "Account" },
      { id: "rules", label: "Permissions" },
      { id: "machine", label: "Machine" },
    ],
  },
];

// Every tab of every section, in the order the panel mounts them.
export const tabRoutes: TabRoute[] = sections.flatMap((s) =>
  s.tabs.map((t) => ({ kind: "tab", section: s.id, tab: t.id }) as TabRoute),
);

// The views that open over a section, each with its own header and back button. Keys say which
// one of a kind it is; `tab` is the sub-page's own tab choice where it has a tab row.
export type SubPageRoute =
  | { kind: "activity-item"; entry: ActivityEntry }
  | { kind: "app-page"; appId: string; tab: "overview" | "permissions" }
  | { kind: "ai-subscriptions"; tab: "available" | "yours" }
  | { kind: "ai-page"; runtime: string; from: "home" | "subscriptions" }
  | { kind: "model-search"; runtime: string }
  // `item` is the search result the detail was opened from, when there was one.
  | {
      kind: "model-detail";
      runtime: string;
      model: string;
      tab: "get" | "about";
      item?: SearchItem;
    };

export type SubPageKind = SubPageRoute["kind"];

export type Route = TabRoute | SubPageRoute;

// Only these stack over one another; the others open alone over their section.
const stacking: ReadonlySet<SubPageKind> = new Set([
  "ai-subscriptions",
  "ai-page",
  "model-search",
  "model-detail",
]);

// Two routes name the same page when they agree on everything but their tab choice.
export function routeKey(route: Route): string {
  const { tab: _tab, ...rest } = route as Route & { tab?: string };
  if (route.kind === "tab") return `tab/${route.section}/${route.tab}`;
  return JSON.stringify(rest);
}

export function createNavigation(
  options: { startOnApps?: boolean; onLeaveSubPages?: () => void } = {},
) {
  const section = signal<SectionId>("status");
  const tabs = signal<SectionTabs>({
    status: options.startOnApps ? "apps" : "ai",
    activity: "runs",
    settings: "account",
  });
  const stack = signal<SubPageRoute[]>([]);
  // Choices that one sub-page hands to the next of its kind while the panel lives: the AI
  // page's view, the model detail's tab.
  const remembered = signal<{ aiView?: string; modelTab?: "get" | "about" }>({});
  const top = computed(() => stack.value[stack.value.length - 1] ?? null);
  // The section tab showing under the header while no sub-page is open.
  const currentTab = computed<TabRoute>(
    () => ({ kind: "tab", section: section.value, tab: tabs.value[section.value] }) as TabRoute,
  );

  return {
    section,
    tabs,
    stack,
    top,
    currentTab,
    remembered,
    // Choosing a section closes every sub-page at once (and whatever they had pending).
    chooseSection(id: SectionId) {
      if (stack.value.length > 0) {
        stack.value = [];
        options.onLeaveSubPages?.();
      }
      section.value = id;
    },
    chooseTab<S extends SectionId>(id: S, tab: SectionTabs[S]) {
      tabs.value = { ...tabs.value, [id]: tab };
    },
    open(page: SubPageRoute) {
      const below = stack.value.filter((p) => stacking.has(p.kind) && stacking.has(page.kind));
      stack.value = [...below, page];
    },
    // Replaces the topmost sub-page by a new value of itself (its tab choice, say).
    update(page: SubPageRoute) {
      if (stack.value.length === 0) return;
      stack.value = [...stack.value.slice(0, -1), page];
    },
    back() {
      stack.value = stack.value.slice(0, -1);
    },
  };
}

export type Navigation = ReturnType<typeof createNavigation>;

// The id of a tab in a row: the row's id, a hyphen, and the tab id in lower case with every run
// of other characters than a-z and 0-9 made one hyphen. Its panel's id adds "-panel".
export function tabDomId(rowId: string, tabId: string): string {
  return `${rowId}-${tabId.toLowerCase().replace(/[^a-z0-9]+/g, "-")}`;
}

export const tabPanelDomId = (rowId: string, tabId: string) => `${tabDomId(rowId, tabId)}-panel`;

// A sub-page's own tab row: its id, its label, its tabs and how a choice changes the route.
export interface SubPageTabs {
  id: string;
  label: string;
  tabs: TabSpec[];
  selected: string;
  select: (tab: string) => SubPageRoute;
}

export interface SubPageView {
  back: string;
  // What the sub-page shows in its header under the back button.
  head?: ComponentChildren;
  tabs?: SubPageTabs;
  body: ComponentChildren;
}
