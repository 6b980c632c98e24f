// Where every route of the panel is drawn: each section tab, and each sub-page with its back
// label and its own tab row. A new screen adds its line here and nowhere else in the shell.
import type { ComponentChildren, JSX } from "preact";
import type { RootStore } from "../store/root";
import type { Navigation, SubPageRoute, TabRoute, TabSpec } from "./navigation";
import { Placeholder } from "./Placeholder";
import { MachineTab, RunsTab } from "../screens/activity/Activity";
import { ActivityItem } from "../screens/activity/ActivityItem";

export function TabScreen({
  route,
  nav,
}: {
  route: TabRoute;
  nav: Navigation;
}): JSX.Element | null {
  switch (route.section) {
    case "status":
      switch (route.tab) {
        case "ai":
          return <Placeholder name="AIs" />;
        case "apps":
          return <Placeholder name="Apps" />;
      }
      break;
    case "activity":
      switch (route.tab) {
        case "runs":
          return <RunsTab nav={nav} />;
        case "machine":
          return <MachineTab nav={nav} />;
      }
      break;
    case "settings":
      switch (route.tab) {
        case "account":
          return <Placeholder name="Account" />;
        case "rules":
          return <Placeholder name="Permissions" />;
        case "machine":
          return <Placeholder name="Machine" />;
      }
  }
}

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
  tabs?: SubPageTabs;
  body: ComponentChildren;
}

export function subPageView(route: SubPageRoute, _store: RootStore, _nav: Navigation): SubPageView {
  switch (route.kind) {
    case "activity-item":
      return { back: "Activity", body: <ActivityItem entry={route.entry} /> };
    case "app-page":
      return { back: "Home", body: <Placeholder name="App page" /> };
    case "ai-subscriptions":
      return { back: "Home", body: <Placeholder name="AI subscriptions" /> };
    case "ai-page":
      return {
        back: route.from === "subscriptions" ? "AI subscriptions" : "Home",
        body: <Placeholder name="AI page" />,
      };
    case "model-search":
      return { back: "Back", body: <Placeholder name="Model search" /> };
    case "model-detail":
      return { back: "Get a model", body: <Placeholder name="Model detail" /> };
  }
}
