// The status header: the top bar with refresh and the machine menu, the hero with the
// expression, headline, reason, worker detail and one action, and the strip.
import type { JSX, Ref } from "preact";
import { useMemo, useState } from "preact/hooks";
import { Button, IconButton } from "../controls/Buttons";
import { Strip } from "../controls/Blocks";
import type { IconName } from "../controls/Icon";
import { RowMenu } from "../controls/RowMenu";
import { Expression } from "../glyph/Expression";
import { ProductMark } from "../glyph/ProductMark";
import { buildAppList } from "../parts/appList";
import { useStore } from "../store/root";
import { heroAction, machineMenuItems, stripCells, workerDetail } from "./headerRules";
import type { Navigation } from "./navigation";

const menuIcons: Record<string, IconName> = {
  pause: "pause",
  resume: "play",
  restart: "restart",
  disconnect: "power",
};

export function StatusHeader({
  onHome,
  headingRef,
}: {
  onHome: boolean;
  nav: Navigation;
  headingRef?: Ref<HTMLHeadingElement>;
}): JSX.Element {
  const store = useStore();
  const { openPage, refresh, runMachineCommand, signIn } = store;
  const [menuOpen, setMenuOpen] = useState(false);
  const record = store.status.value;
  const said = store.summary.value;
  const isBusy = store.busy.value;
  const apps = useMemo(() => buildAppList(record), [record]);
  const showHero = onHome || said.tone !== "ok";
  const detail = workerDetail(record, said);
  const action = heroAction(record, said);
  const items = machineMenuItems(record, isBusy).map((item) => ({
    ...item,
    icon: menuIcons[item.id]!,
  }));

  const runAction = () => {
    if (!action) return;
    if (action.kind === "open_url") void openPage(action.url);
    else if (action.kind === "sign_in") void signIn(action.runtime);
    else void runMachineCommand("reconnect");
  };
  const chooseMenu = (id: string, button: HTMLElement) => {
    if (id === "pause") void runMachineCommand("pause");
    else if (id === "resume" || id === "restart") void runMachineCommand("reconnect");
    else if (id === "disconnect") store.settings.openDisconnect(button);
  };

  return (
    <header class={`status-header${showHero ? ` tone-${said.tone}` : ""}`}>
      <div class="status-bar">
        {!onHome && said.tone === "ok" && (
          <span class="mark-tile">
            <ProductMark size={14} />
          </span>
        )}
        <h1 class="status-name" tabIndex={-1} ref={headingRef}>
          Kelo
        </h1>
        <span class="status-bar-end">
          <IconButton
            icon="refresh"
            label="Refresh"
            tooltip={isBusy ? "Checking…" : "Check again"}
            disabled={isBusy}
            onPress={() => void refresh()}
          />
          <RowMenu
            variant="bar"
            label="More for this machine"
            items={items}
            open={menuOpen}
            onOpenChange={setMenuOpen}
            onChoose={chooseMenu}
          />
        </span>
      </div>
      {showHero && (
        <>
          <div class="hero">
            <span class="hero-tile">
              <Expression kind={said.expression} size={44} />
            </span>
            <div class="hero-text">
              <h2 class="hero-headline">{said.text}</h2>
              {said.tone !== "ok" && <p class="hero-reason">{said.reason}</p>}
            </div>
          </div>
          {detail !== null && <p class="worker-detail mono">{detail}</p>}
          {action && (
            <div class="hero-action">
              <Button kind="plain" onPress={runAction} disabled={isBusy}>
                {action.label}
              </Button>
            </div>
          )}
          <Strip cells={stripCells(record, apps)} />
        </>
      )}
    </header>
  );
}
