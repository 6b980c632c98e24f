// One app's page: its state in the header, then what it is and how to stop it, or the rules it
// runs under.
import type { JSX } from "preact";
import { useEffect } from "preact/hooks";
import { Card, Group, InfoRow, Note, Row, Strip } from "../../controls/Blocks";
import { TabPanel } from "../../controls/SegmentedTabs";
import type { Navigation, SubPageRoute, SubPageView } from "../../shell/navigation";
import { useStore, type RootStore } from "../../store/root";
import { MachineRulesNote, PermissionRows } from "../../parts/PermissionRows";
import { Glyph } from "../../parts/glyphs";
import { AppIcon } from "./AppsTab";
import { appStrip, lastUsedLine } from "./rules";
import "./apps.css";

type AppRoute = Extract<SubPageRoute, { kind: "app-page" }>;

const rowId = "app";

function AppHead({ appId }: { appId: string }): JSX.Element | null {
  const { settings, activity } = useStore();
  const item = settings.apps.value.find((app) => app.id === appId);
  if (!item) return null;
  return (
    <div class="app-head">
      <div class="app-title">
        <span class="app-icon">
          <AppIcon item={item} />
        </span>
        <h1>{item.name}</h1>
      </div>
      <Strip cells={appStrip(item, activity.lastByApp.value[item.id], new Date())} />
    </div>
  );
}

function Overview({ appId, nav }: { appId: string; nav: Navigation }): JSX.Element | null {
  const { settings, activity, status, busy } = useStore();
  const item = settings.apps.value.find((app) => app.id === appId);
  if (!item) return null;
  const ask = (erase: boolean) => () =>
    settings.openAppSheet({
      app: item,
      erase,
      environment: null,
      opener: document.activeElement as HTMLElement | null,
    });
  return (
    <>
      <Group title="Information">
        <Row
          name="Activity"
          onPress={() => nav.chooseSection("activity")}
          trail={<span>{lastUsedLine(activity.lastByApp.value[item.id], new Date())}</span>}
        />
        <InfoRow name="Computer" value={status.value?.machine?.hostname || "This computer"} />
      </Group>
      <Card>
        {item.current && (
          <Row
            lead={<Glyph name="plug" />}
            name="Disconnect"
            sub={`Stops serving ${item.name}. Its key to this computer is deleted.`}
            wrapSub
            label={`Disconnect ${item.name}`}
            disabled={busy.value}
            onPress={ask(false)}
          />
        )}
        <Row
          lead={<Glyph name="trash" />}
          name="Delete from this computer"
          sub={
            item.current
              ? "The pairing, and the record that it was here."
              : "Removes the record that it was ever here."
          }
          wrapSub
          label={`Delete from this computer: ${item.name}`}
          disabled={busy.value}
          onPress={ask(true)}
        />
      </Card>
      <Note>
        Either way, what {item.name} already asked for stays in Activity — that record is yours, and
        ending a pairing is no reason to destroy it.
      </Note>
    </>
  );
}

function Body({ route, nav }: { route: AppRoute; nav: Navigation }): JSX.Element {
  const { settings } = useStore();
  const item = settings.apps.value.find((app) => app.id === route.appId);
  const gone = item === undefined;
  // An app the core no longer reports has no page; back to the list.
  useEffect(() => {
    if (gone && nav.top.value?.kind === "app-page" && nav.top.value.appId === route.appId) {
      nav.back();
    }
  }, [gone]);
  if (!item) return <></>;
  return (
    <>
      <TabPanel rowId={rowId} tabId="overview" selected={route.tab === "overview"}>
        <Overview appId={route.appId} nav={nav} />
      </TabPanel>
      <TabPanel rowId={rowId} tabId="permissions" selected={route.tab === "permissions"}>
        {/* The rules are the computer's, so the app's page says a change reaches every app. */}
        <Group
          title={`What ${item.name} may do here`}
          note="These apply to every app on this computer: a change here changes them for all of them."
        >
          <PermissionRows editing />
        </Group>
        <MachineRulesNote />
      </TabPanel>
    </>
  );
}

export function appPageView(route: AppRoute, store: RootStore, nav: Navigation): SubPageView {
  const name = store.settings.apps.value.find((app) => app.id === route.appId)?.name ?? "";
  return {
    back: "Home",
    head: <AppHead appId={route.appId} />,
    tabs: {
      id: rowId,
      label: `About ${name}`,
      tabs: [
        { id: "overview", label: "Overview" },
        { id: "permissions", label: "Permissions" },
      ],
      selected: route.tab,
      select: (tab) => ({ ...route, tab: tab as AppRoute["tab"] }),
    },
    body: <Body route={route} nav={nav} />,
  };
}
