// Where every route of the panel is drawn: each section tab, and each sub-page with its back
// label and its own tab row. A new screen adds its line here and nowhere else in the shell.
import type { ComponentChildren, JSX } from "preact";
import type { RootStore } from "../store/root";
import type { Navigation, SubPageRoute, TabRoute, TabSpec } from "./navigation";
import { Placeholder } from "./Placeholder";
import { appPageView } from "../screens/apps/AppPage";
import { AppsTab } from "../screens/apps/AppsTab";
import { AccountTab, MachineTab, RulesTab } from "../screens/settings/SettingsTabs";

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
          return <AppsTab nav={nav} />;
      }
      break;
    case "activity":
      switch (route.tab) {
        case "runs":
          return <Placeholder name="Runs" />;
        case "machine":
          return <Placeholder name="On this computer" />;
      }
      break;
    case "settings":
      switch (route.tab) {
        case "account":
          return <AccountTab />;
        case "rules":
          return <RulesTab />;
        case "machine":
          return <MachineTab />;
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
  // What the sub-page shows in its header under the back button.
  head?: ComponentChildren;
  tabs?: SubPageTabs;
  body: ComponentChildren;
}

export function subPageView(route: SubPageRoute, store: RootStore, nav: Navigation): SubPageView {
  switch (route.kind) {
    case "activity-item":
      return { back: "Activity", body: <Placeholder name="Activity item" /> };
    case "app-page":
      return appPageView(route, store, nav);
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
