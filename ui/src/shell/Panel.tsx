// The main panel: header, update card, tab row, the scrolling body that keeps every screen
// mounted, the error line, the bottom navigation and the live status line.
import type { JSX } from "preact";
import { useMemo, useRef } from "preact/hooks";
import { ErrorLine, HighlightNote } from "../controls/Blocks";
import { Button } from "../controls/Buttons";
import { useFocusOnMount } from "../controls/focusOnMount";
import { Icon, type IconName } from "../controls/Icon";
import { SegmentedTabs, TabPanel } from "../controls/SegmentedTabs";
import { PullsLine } from "../parts/pull/PullsLine";
import { RemoveSheet } from "../screens/models/RemoveSheet";
import { Sheets } from "../screens/settings/Sheets";
import { useStore } from "../store/root";
import {
  createNavigation,
  routeKey,
  sections,
  tabRoutes,
  type Navigation,
  type SectionId,
} from "./navigation";
import { subPageView, TabScreen } from "./routes";
import { StatusHeader } from "./StatusHeader";

const sectionIcons: Record<SectionId, IconName> = {
  status: "home",
  activity: "activity",
  settings: "settings",
};

function UpdateCard({ version }: { version: string }): JSX.Element {
  const { core } = useStore();
  return (
    <div class="update-card">
      <HighlightNote>
        <span>Kelo {version} is ready. Restart to finish updating.</span>
        <Button kind="inline" onPress={() => void core.invoke("restart_to_update").catch(() => {})}>
          Restart
        </Button>
      </HighlightNote>
    </div>
  );
}

export function Panel(props: { startOnApps?: boolean; navigation?: Navigation }): JSX.Element {
  const store = useStore();
  const { settings } = store;
  const nav = useMemo(() => {
    // The panel opens on Apps once, right after a pairing.
    const startOnApps = props.startOnApps ?? false;
    store.pairing.openOnApps.value = false;
    if (props.navigation) return props.navigation;
    return createNavigation({
      startOnApps,
      onLeaveSubPages: () => {
        settings.confirmingDisconnect.value = null;
      },
    });
  }, []);
  // The panel takes the window from another screen (a dialog answered, a pairing done): focus
  // lands on its heading rather than on nothing.
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading);
  const sectionId = nav.section.value;
  const section = sections.find((s) => s.id === sectionId)!;
  const stack = nav.stack.value;
  const top = nav.top.value;
  const current = nav.currentTab.value;
  const views = stack.map((page) => subPageView(page, store, nav));
  const topView = views[views.length - 1];
  const sheetOpen = settings.sheetOpen.value || store.models.removeSheet.value !== null;

  return (
    <main class="panel">
      <div class="panel-column" inert={sheetOpen}>
        {topView ? (
          <header class="subpage-header">
            <button type="button" class="back-button" data-back-button onClick={nav.back}>
              <Icon name="chevronLeft" />
              {topView.back}
            </button>
            {topView.head}
          </header>
        ) : (
          <StatusHeader onHome={sectionId === "status"} nav={nav} headingRef={heading} />
        )}
        {store.update.value !== null && <UpdateCard version={store.update.value} />}
        {!top && sectionId === "status" && (
          <PullsLine onOpen={(runtime) => nav.open({ kind: "ai-page", runtime, from: "home" })} />
        )}
        {topView?.tabs && (
          <div class="tab-row">
            <SegmentedTabs
              id={topView.tabs.id}
              label={topView.tabs.label}
              tabs={topView.tabs.tabs}
              selected={topView.tabs.selected}
              onSelect={(tab) => nav.update(topView.tabs!.select(tab))}
            />
          </div>
        )}
        {!top && (
          <div class="tab-row">
            <SegmentedTabs
              id={section.id}
              label={section.tabRowLabel}
              tabs={section.tabs}
              selected={nav.tabs.value[section.id]}
              onSelect={(tab) => nav.chooseTab(section.id, tab as never)}
            />
          </div>
        )}
        <div class="panel-body" data-scroll-body>
          <div class="screens">
            {tabRoutes.map((route) => (
              <TabPanel
                key={routeKey(route)}
                rowId={route.section}
                tabId={route.tab}
                selected={!top && routeKey(route) === routeKey(current)}
              >
                <TabScreen route={route} nav={nav} />
              </TabPanel>
            ))}
            {stack.map((page, index) => (
              <div class="screen" key={routeKey(page)} hidden={page !== top}>
                {views[index]!.body}
              </div>
            ))}
          </div>
          <ErrorLine message={store.errorLine.value} />
        </div>
        {!top && (
          <nav class="bottom-nav" aria-label="Sections" data-bottom-nav>
            {sections.map((s) => (
              <button
                type="button"
                key={s.id}
                class="nav-button"
                aria-current={s.id === sectionId ? "page" : undefined}
                onClick={() => nav.chooseSection(s.id)}
              >
                <Icon name={sectionIcons[s.id]} />
                {s.button}
              </button>
            ))}
          </nav>
        )}
        <p class="visually-hidden" role="status" aria-live="polite">
          {store.liveStatus.value}
        </p>
      </div>
      <Sheets nav={nav} />
      <RemoveSheet />
    </main>
  );
}
