// The panel's navigation: three sections with their tab rows, and the stack of sub-pages that
// open over a section. Lives as long as the panel is mounted; a fresh panel starts on Home.
import { computed, signal } from "@preact/signals";
import type { ComponentChildren } from "preact";

export type SectionId = "status" | "activity" | "settings";

export interface TabSpec {
  id: string;
  label: string;
}

export interface SectionSpec {
  id: SectionId;
  button: string;
  tabRowLabel: string;
  tabs: TabSpec[];
}

export const sections: SectionSpec[] = [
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
      { id: "machine", label: "On this Mac" },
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

// A view that opens over a section, with its own header and back button.
export type SubPageKind =
  "activity-item" | "app-page" | "ai-subscriptions" | "ai-page" | "model-search" | "model-detail";

export interface SubPage {
  kind: SubPageKind;
  // The label of the back button: where it returns.
  back: string;
  // A key that tells two pages of the same kind apart (an app id, a model id).
  key: string;
  render: () => ComponentChildren;
  // The page's own tab row, shown where the section's would be.
  tabs?: () => ComponentChildren;
}

// Only these stack over one another; the others open alone over their section.
const stacking: ReadonlySet<SubPageKind> = new Set([
  "ai-subscriptions",
  "ai-page",
  "model-search",
  "model-detail",
]);

export function createNavigation(
  options: { startOnApps?: boolean; onLeaveSubPages?: () => void } = {},
) {
  const section = signal<SectionId>("status");
  const tabs = signal<Record<SectionId, string>>({
    status: options.startOnApps ? "apps" : "ai",
    activity: "runs",
    settings: "account",
  });
  const stack = signal<SubPage[]>([]);
  const top = computed(() => stack.value[stack.value.length - 1] ?? null);

  return {
    section,
    tabs,
    stack,
    top,
    // Choosing a section closes every sub-page at once (and whatever they had pending).
    chooseSection(id: SectionId) {
      if (stack.value.length > 0) {
        stack.value = [];
        options.onLeaveSubPages?.();
      }
      section.value = id;
    },
    chooseTab(id: SectionId, tab: string) {
      tabs.value = { ...tabs.value, [id]: tab };
    },
    open(page: SubPage) {
      const below = stack.value.filter((p) => stacking.has(p.kind) && stacking.has(page.kind));
      stack.value = [...below, page];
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
