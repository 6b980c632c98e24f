// The panel's confirm sheets: one app's (which wins when both are asked for) or the machine's.
import type { JSX } from "preact";
import { ConfirmSheet } from "../../controls/ConfirmSheet";
import type { Navigation } from "../../shell/navigation";
import { useStore } from "../../store/root";
import { appSheetWords } from "./rules";

export function Sheets({ nav }: { nav: Navigation }): JSX.Element | null {
  const { settings, busy } = useStore();
  const app = settings.appSheet.value;
  if (app) {
    const words = appSheetWords(app.app.name, app.erase, app.environment);
    return (
      <ConfirmSheet
        key={`app/${app.app.id}`}
        {...words}
        keep="Keep it"
        opener={app.opener}
        busy={busy.value}
        onKeep={() => {
          settings.appSheet.value = null;
        }}
        onConfirm={() => {
          // Deleting the app whose page is open closes that page.
          const top = nav.top.value;
          if (app.erase && top?.kind === "app-page" && top.appId === app.app.id) {
            nav.chooseTab("status", "apps");
            nav.chooseSection("status");
          }
          void settings.confirmAppSheet();
        }}
      />
    );
  }
  const asked = settings.confirmingDisconnect.value;
  if (!asked) return null;
  return (
    <ConfirmSheet
      key="machine"
      title="Disconnect this computer?"
      detail="Every app paired here stops being served, and each would have to pair again from its own site. Your record of what was asked is kept."
      keep="Stay connected"
      verb="Disconnect"
      working="Disconnecting…"
      opener={asked.opener}
      busy={busy.value}
      onKeep={() => {
        settings.confirmingDisconnect.value = null;
      }}
      onConfirm={() => void settings.confirmDisconnect()}
    />
  );
}
