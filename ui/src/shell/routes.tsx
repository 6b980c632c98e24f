// Where every route of the panel is drawn: each section tab, and each sub-page with its back
// label and its own tab row. A new screen adds its line here and nowhere else in the shell.
import type { JSX } from "preact";
import type { RootStore } from "../store/root";
import type { Navigation, SubPageRoute, SubPageView, TabRoute } from "./navigation";
import { AiPage } from "../screens/ais/AiPage";
import { AisTab, AiSubscriptions, SubscriptionsHead } from "../screens/ais/AisTab";
import { aiEntries, findEntry } from "../parts/aiEntries";
import { ModelDetail, ModelDetailHead } from "../screens/models/ModelDetail";
import { ModelSearch } from "../screens/models/ModelSearch";
import { appPageView } from "../screens/apps/AppPage";
import { AppsTab } from "../screens/apps/AppsTab";
import { AccountTab, MachineTab, RulesTab } from "../screens/settings/SettingsTabs";
import { MachineTab as ActionsTab, RunsTab } from "../screens/activity/Activity";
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
          return <AisTab nav={nav} />;
        case "apps":
          return <AppsTab nav={nav} />;
      }
      break;
    case "activity":
      switch (route.tab) {
        case "runs":
          return <RunsTab nav={nav} />;
        case "machine":
          return <ActionsTab nav={nav} />;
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

export function subPageView(route: SubPageRoute, store: RootStore, nav: Navigation): SubPageView {
  switch (route.kind) {
    case "activity-item":
      return { back: "Activity", body: <ActivityItem entry={route.entry} /> };
    case "app-page":
      return appPageView(route, store, nav);
    case "ai-subscriptions":
      return {
        back: "Home",
        head: <SubscriptionsHead />,
        tabs: {
          id: "more-ai",
          label: "More AI",
          tabs: [
            { id: "available", label: "Available" },
            { id: "yours", label: "Yours" },
          ],
          selected: route.tab,
          select: (tab) => ({ ...route, tab: tab as typeof route.tab }),
        },
        body: <AiSubscriptions route={route} nav={nav} />,
      };
    case "ai-page":
      return {
        back: route.from === "subscriptions" ? "AI subscriptions" : "Home",
        body: <AiPage route={route} nav={nav} />,
      };
    case "model-search": {
      const ai = findEntry(aiEntries(store.status.value), route.runtime);
      return {
        back: ai?.installed ? ai.name : "Back",
        body: <ModelSearch route={route} nav={nav} />,
      };
    }
    case "model-detail":
      return {
        back: "Get a model",
        head: <ModelDetailHead route={route} />,
        tabs: {
          id: "model-detail",
          label: `About ${route.item?.name ?? route.model}`,
          tabs: [
            { id: "get", label: "Get" },
            { id: "about", label: "About" },
          ],
          selected: route.tab,
          select: (tab) => {
            const chosen = tab as typeof route.tab;
            nav.remembered.value = { ...nav.remembered.value, modelTab: chosen };
            return { ...route, tab: chosen };
          },
        },
        body: <ModelDetail route={route} />,
      };
  }
}
