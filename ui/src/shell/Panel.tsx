// The main panel: header, update card, tab row, the scrolling body that keeps every screen
// mounted, the error line, the bottom navigation and the live status line.
import type { JSX } from "preact";
import { useMemo } from "preact/hooks";
import { ErrorLine, HighlightNote } from "../controls/Blocks";
import { Button } from "../controls/Buttons";
import { ConfirmSheet } from "../controls/ConfirmSheet";
import { Icon, type IconName } from "../controls/Icon";
import { SegmentedTabs, TabPanel } from "../controls/SegmentedTabs";
import { invoke } from "../bridge";
import { confirmDisconnect } from "../state/actions";
import { liveStatus } from "../state/liveStatus";
import { createNavigation, sections, type SectionId } from "../state/navigation";
import { busy, confirmingDisconnect, pairing, update } from "../state/root";
import { tabScreen } from "../screens/registry";
import { StatusHeader } from "./StatusHeader";

const sectionIcons: Record<SectionId, IconName> = {
  status: "home",
  activity: "activity",
  settings: "settings",
};

function UpdateCard({ version }: { version: string }): JSX.Element {
  return (
    <div class="update-card">
      <HighlightNote>
        <span>Kelo {version} is ready. Restart to finish updating.</span>
        <Button kind="inline" onPress={() => void invoke("restart_to_update").catch(() => {})}>
          Restart
        </Button>
      </HighlightNote>
    </div>
  );
}

function DisconnectSheet(): JSX.Element | null {
  const asked = confirmingDisconnect.value;
  if (!asked) return null;
  return (
    <ConfirmSheet
      title="Disconnect this Mac?"
      detail="Every app paired here stops being served, and each would have to pair again from its own site. Your record of what was asked is kept."
      keep="Stay connected"
      verb="Disconnect"
      working="Disconnecting…"
      opener={asked.opener}
      busy={busy.value}
      onKeep={() => {
        confirmingDisconnect.value = null;
      }}
      onConfirm={() => void confirmDisconnect()}
    />
  );
}

export function Panel({ startOnApps = false }: { startOnApps?: boolean }): JSX.Element {
  const nav = useMemo(
    () =>
      createNavigation({
        startOnApps,
        onLeaveSubPages: () => {
          confirmingDisconnect.value = null;
        },
      }),
    [],
  );
  const sectionId = nav.section.value;
  const section = sections.find((s) => s.id === sectionId)!;
  const stack = nav.stack.value;
  const top = nav.top.value;
  const sheetOpen = confirmingDisconnect.value !== null;

  return (
    <main class="panel">
      <div class="panel-column" inert={sheetOpen}>
        {top ? (
          <header class="subpage-header">
            <button type="button" class="back-button" data-back-button onClick={nav.back}>
              <Icon name="chevronLeft" />
              {top.back}
            </button>
          </header>
        ) : (
          <StatusHeader onHome={sectionId === "status"} />
        )}
        {update.value !== null && <UpdateCard version={update.value} />}
        {top?.tabs && <div class="tab-row">{top.tabs()}</div>}
        {!top && (
          <div class="tab-row">
            <SegmentedTabs
              id={section.id}
              label={section.tabRowLabel}
              tabs={section.tabs}
              selected={nav.tabs.value[section.id]}
              onSelect={(tab) => nav.chooseTab(section.id, tab)}
            />
          </div>
        )}
        <div class="panel-body" data-scroll-body>
          <div class="screens">
            {sections.map((s) =>
              s.tabs.map((tab) => (
                <TabPanel
                  key={`${s.id}/${tab.id}`}
                  rowId={s.id}
                  tabId={tab.id}
                  selected={!top && s.id === sectionId && nav.tabs.value[s.id] === tab.id}
                >
                  {tabScreen(s.id, tab.id, nav)}
                </TabPanel>
              )),
            )}
            {stack.map((page) => (
              <div class="screen" key={`${page.kind}/${page.key}`} hidden={page !== top}>
                {page.render()}
              </div>
            ))}
          </div>
          <ErrorLine message={pairing.value.error} />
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
          {liveStatus.value}
        </p>
      </div>
      <DisconnectSheet />
    </main>
  );
}
