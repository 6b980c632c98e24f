// The Apps tab: every app of this computer, each with its state, its menu and its page.
import type { JSX } from "preact";
import { useState } from "preact/hooks";
import { Card, EmptyState, LetterTile, Row } from "../../controls/Blocks";
import { Icon } from "../../controls/Icon";
import { RowMenu } from "../../controls/RowMenu";
import type { Navigation } from "../../shell/navigation";
import { useStore } from "../../store/root";
import type { AppListItem } from "../../parts/appList";
import { appMenuItems, appSub, isReached } from "./rules";
import "./apps.css";

// The app's icon, else (without one, or when it cannot load) its first letter on a grey tile.
export function AppIcon({ item }: { item: Pick<AppListItem, "icon" | "name"> }): JSX.Element {
  const [failed, setFailed] = useState<string | null>(null);
  return item.icon && failed !== item.icon ? (
    <img src={item.icon} alt="" onError={() => setFailed(item.icon)} />
  ) : (
    <LetterTile name={item.name} />
  );
}

export function AppsTab({ nav }: { nav: Navigation }): JSX.Element {
  const store = useStore();
  const { settings, summary, status } = store;
  const [menu, setMenu] = useState<string | null>(null);
  const items = settings.apps.value;
  const tone = summary.value.tone;
  const showEnvironments = settings.showEnvironments.value;

  if (items.length === 0) {
    return status.value?.paired ? (
      <EmptyState
        centred
        icon="screen"
        title="Paired, but not named"
        body="Something is using this computer and did not say what it is. Pair again and the app will be named here."
      />
    ) : (
      <EmptyState
        centred
        icon="screen"
        title="No apps yet"
        body="An app you connect runs its AI here instead of on a rented computer. Each one is listed with what it may do."
      />
    );
  }

  const open = (item: AppListItem) =>
    nav.open({ kind: "app-page", appId: item.id, tab: "overview" });
  const choose = (item: AppListItem, id: string, button: HTMLElement) => {
    if (id === "open") open(item);
    else if (id === "reconnect") {
      store.setLiveStatus("Reconnecting this computer.");
      void store.runMachineCommand("reconnect");
    } else if (id === "pair-again" || id === "site") {
      if (item.revivev) void store.openPage(item.revivev);
    } else if (id === "delete") {
      settings.openAppSheet({ app: item, erase: true, environment: null, opener: button });
    } else if (id.startsWith("disconnect")) {
      const environment = id.includes(":") ? id.slice(id.indexOf(":") + 1) : null;
      settings.openAppSheet({ app: item, erase: false, environment, opener: button });
    }
  };

  return (
    <>
      <Card>
        {items.map((item) => {
          const reached = item.current && isReached(item, tone);
          return (
            <Row
              key={item.id}
              lead={<AppIcon item={item} />}
              name={item.name}
              sub={appSub(item, showEnvironments)}
              onPress={() => open(item)}
              trail={
                <>
                  {item.current ? (
                    <span class={reached ? "dot dot-ok" : "dot"}>
                      <span class="visually-hidden">
                        {reached ? "Reviveved" : "Paired, not reaching it"}
                      </span>
                    </span>
                  ) : (
                    <span>No longer connected</span>
                  )}
                  <RowMenu
                    label={`More for ${item.name}`}
                    items={appMenuItems(item, tone, showEnvironments)}
                    open={menu === item.id}
                    onOpenChange={(next) => setMenu(next ? item.id : null)}
                    onChoose={(id, button) => choose(item, id, button)}
                  />
                  <span class="row-chevron">
                    <Icon name="chevronRight" size={14} />
                  </span>
                </>
              }
            />
          );
        })}
      </Card>
    </>
  );
}
