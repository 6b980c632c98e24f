// The three Settings tabs: the account, the machine's rules, and the machine itself.
import type { JSX } from "preact";
import { useState } from "preact/hooks";
import { Group, InfoRow, Row } from "../../controls/Blocks";
import { Button, Switch } from "../../controls/Buttons";
import { Icon } from "../../controls/Icon";
import { ValuePicker } from "../../controls/ValuePicker";
import { ProductMark } from "../../glyph/ProductMark";
import { useStore } from "../../store/root";
import { Glyph } from "../../parts/glyphs";
import { permissionRows } from "../../parts/permissions";
import { MachineRulesNote, PermissionRowView, PermissionRows } from "../../parts/PermissionRows";
import { StartAtLoginRow } from "./StartAtLoginRow";
import {
  accountSite,
  disconnectSub,
  hardwareWords,
  runLimitChoices,
  runLimitTitle,
  siteHost,
  sinceDate,
} from "./rules";

export function AccountTab(): JSX.Element {
  const { status, settings, busy, openPage } = useStore();
  const owner = status.value?.owner ?? null;
  const since = owner?.since ? sinceDate(owner.since) : null;
  return (
    <>
      {owner?.signedIn ? (
        <>
          <div class="account-head">
            <span class="avatar" aria-hidden="true">
              K
            </span>
            <div>
              <h2 class="account-name">Signed in to Kelo</h2>
              <p class="account-line">Kelo account{since && ` · since ${since}`}</p>
            </div>
          </div>
          <Group note="Apps reach this computer through their own connect links, whether or not you're signed in.">
            <Row
              name="Manage account"
              onPress={() => void openPage(`${accountSite}/account`)}
              trail={
                <>
                  <span>{siteHost(accountSite)}</span>
                  <Glyph name="arrowOut" size={12} />
                </>
              }
            />
          </Group>
        </>
      ) : (
        <Group note="Keeps this computer's pairings, so you can get them back after a reinstall. Apps connect either way.">
          <Row
            lead={
              <span class="avatar avatar-mark">
                <ProductMark size={14} />
              </span>
            }
            name="Sign in"
            sub="with your Kelo account"
            disabled={busy.value}
            onPress={() => void settings.signInKelo()}
          />
        </Group>
      )}
      {owner?.operator === true && (
        <Group title="Developer" note="Marks which side of each app this computer serves.">
          <Row
            lead={<Glyph name="code" />}
            name="Show environments"
            trail={
              <Switch
                on={settings.environments.value}
                label="Show environments"
                onChange={settings.setEnvironments}
              />
            }
          />
        </Group>
      )}
    </>
  );
}

export function RulesTab(): JSX.Element {
  const { status, settings, busy } = useStore();
  const policy = status.value?.policy ?? null;
  const browser = policy?.browser === true;
  return (
    <>
      <Group title="What apps may do here">
        <PermissionRows editing />
      </Group>
      {policy && (
        <Group title="Your Chrome">
          <Row
            lead={<Glyph name="globe" />}
            name="Let agents use my Chrome"
            sub="Every page, click and read asks you first"
            wrapSub
            trail={
              <Switch
                on={browser}
                label="Let agents use my Chrome"
                disabled={busy.value}
                onChange={() => void settings.setPolicy({ kind: "browser", on: !browser })}
              />
            }
          />
          {browser && (
            <Row
              lead={<Glyph name="plug" />}
              name="Chrome remote debugging"
              sub="Needed for yours. Without it, agents get a separate Chrome signed in to nothing"
              wrapSub
              trail={
                <Button
                  kind="inline"
                  disabled={busy.value}
                  onPress={() => void settings.openChromeDebugging()}
                >
                  Turn on…
                </Button>
              }
            />
          )}
        </Group>
      )}
      <MachineRulesNote />
    </>
  );
}

function WorkCard(): JSX.Element | null {
  const { status, settings, busy } = useStore();
  const [open, setOpen] = useState<string | null>(null);
  const policy = status.value?.policy ?? null;
  if (!policy) return null;
  const limit = policy.maxConcurrency;
  const effort = permissionRows(policy).filter((row) => row.kind === "effort");
  return (
    <>
      <Row
        lead={<Glyph name="stack" />}
        name={runLimitTitle(limit)}
        sub="However many apps are asking"
        trail={
          <ValuePicker
            value={String(limit)}
            options={runLimitChoices(limit)}
            label="How many runs at a time"
            disabled={busy.value}
            open={open === "limit"}
            onOpenChange={(next) => setOpen(next ? "limit" : null)}
            onChoose={(value) => {
              if (Number(value) !== limit) {
                void settings.setPolicy({ kind: "concurrency", value: Number(value) });
              }
            }}
          />
        }
      />
      {effort.map((row) => (
        <PermissionRowView
          key={row.name}
          row={row}
          editing
          lead={<Glyph name="branch" />}
          sub="Splits one request into several"
          open={open === row.name}
          onOpenChange={(next) => setOpen(next ? row.name : null)}
        />
      ))}
    </>
  );
}

export function MachineTab(): JSX.Element {
  const { status, settings, busy } = useStore();
  const record = status.value;
  const paired = record?.paired === true;
  const hardware = hardwareWords(record?.machine?.platform, record?.machine?.arch);
  const current = settings.apps.value.filter((app) => app.current).length;
  return (
    <>
      <Group title="How much it takes on">
        <WorkCard />
      </Group>
      <Group title="This machine">
        <InfoRow name="Name" value={record?.machine?.hostname || "This computer"} />
        {hardware !== "" && <InfoRow name="Hardware" value={hardware} />}
        {record?.version && <InfoRow name="Worker" value={record.version} />}
        <StartAtLoginRow />
      </Group>
      <Group note="Each app also has a page of its own, where you can stop just that one and leave the rest of this machine working.">
        <Row
          lead={<Icon name="power" />}
          name="Disconnect this computer"
          sub={disconnectSub(paired, current)}
          wrapSub
          disabled={busy.value || !paired}
          onPress={() => {
            settings.openDisconnect(document.activeElement as HTMLElement | null);
          }}
        />
      </Group>
    </>
  );
}
