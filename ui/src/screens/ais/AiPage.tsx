// One AI's page: who it is and its state, then its views: setting it up, an overview with the
// default AI and model choices, and the models it has.
import type { JSX } from "preact";
import { useState } from "preact/hooks";
import { Group, HighlightNote, InfoRow, Note, Row, Strip } from "../../controls/Blocks";
import { Button, Chip, CopyButton } from "../../controls/Buttons";
import { Icon } from "../../controls/Icon";
import type { Navigation, SubPageRoute } from "../../shell/navigation";
import { MachineRulesNote, PermissionRows } from "../../parts/PermissionRows";
import { useStore } from "../../store/root";
import { AgentMark, ModelMark } from "../../parts/Marks";
import { aiEntries, findEntry, unlistedEntry, type AiEntry } from "../../parts/aiEntries";
import { decimalSize } from "../../parts/sizes";
import { PullCard } from "../../parts/pull/PullCard";
import {
  effectiveDefault,
  firstOpenStep,
  guideSteps,
  hasModelsView,
  hostOf,
  modelFacts,
  pageBlurb,
  pageStrip,
  pageViews,
  startingView,
  storedTotal,
  type AiView,
} from "./rules";
import { SetupGuide, type GuideStepState } from "./SetupGuide";
import "./ais.css";

type AiPageRoute = Extract<SubPageRoute, { kind: "ai-page" }>;

const Tick = ({ on }: { on: boolean }) => (
  <span class="tick" aria-hidden="true">
    {on && <Icon name="check" />}
  </span>
);

function SetUpView({ entry, guide }: { entry: AiEntry; guide: GuideStepState }): JSX.Element {
  const k = entry.known!;
  const title = !k.supported
    ? "Coming soon"
    : entry.installed
      ? "Finish setting it up"
      : "How to get it";
  return (
    <>
      <Group title={title}>
        {k.supported ? (
          <SetupGuide entry={entry} step={guide} />
        ) : (
          <p class="card-line">
            This machine can't serve {entry.name} yet. It's here so you know it's on the list —
            installing it won't make it appear above.
          </p>
        )}
      </Group>
      {k.signIn && (
        <Note>
          Signing in happens in {entry.name}'s own terminal, not in this window — this app never
          sees the login.
        </Note>
      )}
    </>
  );
}

function OverviewView(props: { entry: AiEntry; preferred: AiEntry | null; onModels: () => void }) {
  const store = useStore();
  const { entry, preferred } = props;
  const busy = store.busy.value;
  const info = entry.defaultModel ? entry.details[entry.defaultModel] : undefined;
  const using = entry.defaultModel
    ? {
        name: entry.defaultModel,
        mono: true,
        ticked: true,
        sub: modelFacts(info, true) || "When an app doesn't name a model.",
      }
    : entry.choosesModel
      ? {
          name: "Not picked",
          mono: false,
          ticked: false,
          sub: "Whichever it lists first, until you choose.",
        }
      : { name: "Auto", mono: false, ticked: true, sub: `Whatever ${entry.name} is set to use.` };
  const isDefault = preferred === entry;
  const k = entry.known;
  const hostname = store.status.value?.machine?.hostname;
  return (
    <>
      {hasModelsView(entry) && (
        <Group title="Using">
          <Row
            lead={<Tick on={using.ticked} />}
            name={using.mono ? <span class="mono">{using.name}</span> : using.name}
            sub={using.sub}
            label={`Model when a run names none: ${using.name}. Change it.`}
            onPress={props.onModels}
            trail={<Icon name="chevronRight" />}
          />
        </Group>
      )}
      {entry.installed && entry.authenticated !== false && (
        <Group title="For apps">
          <Row
            lead={<Tick on={isDefault} />}
            name={isDefault ? "Your default AI" : "Make this your default"}
            sub={
              isDefault
                ? "Apps that don't pick an AI use this one."
                : `Apps that don't pick an AI use ${preferred?.name ?? "the first one"} now.`
            }
            disabled={busy || isDefault}
            onPress={() =>
              void store.runMachineCommand("set_policy", {
                change: { kind: "preferRuntime", runtime: entry.id },
              })
            }
          />
        </Group>
      )}
      <Group title="Information">
        <InfoRow
          name="Offered to apps"
          value={!entry.installed ? "Not here yet" : entry.authenticated === false ? "No" : "Yes"}
        />
        {(k?.signIn || k?.signInNote) && (
          <InfoRow
            name="Signing in"
            value={
              k.signIn ? (
                <span class="command-inline">
                  <code class="mono">{k.signIn}</code>
                  <CopyButton text={k.signIn} />
                </span>
              ) : (
                k.signInNote
              )
            }
          />
        )}
        <InfoRow name="Runs on" value={hostname || "This computer"} />
        {k?.url && (
          <InfoRow
            name="Its own page"
            value={
              <button type="button" class="link-button" onClick={() => void store.openPage(k.url!)}>
                {hostOf(k.url)}
              </button>
            }
          />
        )}
      </Group>
    </>
  );
}

// What the runner keeps on this computer: each model's size, the total, and "Remove" behind a
// confirm sheet.
function StoredModels({ entry }: { entry: AiEntry }): JSX.Element | null {
  const store = useStore();
  if (entry.models.length === 0) return null;
  const total = storedTotal(entry);
  return (
    <Group
      title="Stored on this computer"
      aside={total ? `${decimalSize(total)} in all` : undefined}
    >
      {entry.models.map((name) => (
        <Row
          key={name}
          name={<span class="mono">{name}</span>}
          sub={decimalSize(entry.details[name]?.size) || "Size not reported"}
          trail={
            <Button
              kind="inline"
              disabled={store.busy.value}
              onPress={(event) => {
                store.models.removeSheet.value = {
                  runtime: entry.id,
                  runner: entry.name,
                  model: name,
                  size: entry.details[name]?.size ?? null,
                  opener: event.currentTarget as HTMLElement,
                };
              }}
            >
              Remove<span class="visually-hidden"> {name}</span>
            </Button>
          }
        />
      ))}
    </Group>
  );
}

function ModelsView({ entry, nav }: { entry: AiEntry; nav: Navigation }): JSX.Element {
  const store = useStore();
  const busy = store.busy.value;
  const choose = (model: string) =>
    void store.runMachineCommand("set_policy", {
      change: { kind: "defaultModel", runtime: entry.id, model },
    });
  const modelRow = (name: string) => (
    <Row
      key={name}
      lead={<ModelMark name={name} />}
      name={<span class="mono">{name}</span>}
      sub={modelFacts(entry.details[name], false)}
      disabled={busy}
      onPress={() => choose(name)}
      trail={
        <>
          {decimalSize(entry.details[name]?.size)}
          <Tick on={entry.defaultModel === name} />
        </>
      }
    />
  );
  if (entry.choosesModel) {
    return (
      <>
        <Group
          title="Models on this machine"
          aside={
            <Button
              kind="inline"
              onPress={() => nav.open({ kind: "model-search", runtime: entry.id })}
            >
              Get more
            </Button>
          }
        >
          {entry.models.map(modelRow)}
          {entry.models.length === 0 && (
            <p class="card-line">
              None pulled yet. Get one and it can answer runs here, on this computer, without
              anything leaving it.
            </p>
          )}
        </Group>
        <StoredModels entry={entry} />
        <HighlightNote>
          <span>
            {entry.defaultModel ? (
              <>
                Runs that name no model — or one that isn't here — get{" "}
                <span class="mono">{entry.defaultModel}</span>.
              </>
            ) : (
              "Runs that name no model get whichever one this endpoint lists first."
            )}
          </span>
        </HighlightNote>
      </>
    );
  }
  return (
    <Group
      title="Models it accepts"
      note={
        entry.defaultModel ? (
          <>
            Runs that name no model get <span class="mono">{entry.defaultModel}</span>.
          </>
        ) : (
          `Runs that name no model are left to ${entry.name}.`
        )
      }
    >
      <Row
        name="Auto"
        sub={`Whatever ${entry.name} is set to use.`}
        disabled={busy}
        onPress={() => choose("")}
        trail={<Tick on={!entry.defaultModel} />}
      />
      {entry.models.map(modelRow)}
    </Group>
  );
}

export function AiPage({ route, nav }: { route: AiPageRoute; nav: Navigation }): JSX.Element {
  const store = useStore();
  const status = store.status.value;
  const entries = aiEntries(status);
  const entry = findEntry(entries, route.runtime) ?? unlistedEntry(route.runtime);
  const preferred = effectiveDefault(entries.installed, status?.policy ?? null);
  const views = pageViews(entry);
  const [chosen, setChosen] = useState<AiView>(() =>
    startingView(views, nav.remembered.value.aiView),
  );
  const view = views.includes(chosen) ? chosen : views[0]!;
  const choose = (v: AiView) => {
    setChosen(v);
    nav.remembered.value = { ...nav.remembered.value, aiView: v };
  };
  // The guide's step is chosen when the page opens and then only by the person, for as long as
  // the page is open: another view and back keeps it.
  const guide = useState(() => firstOpenStep(guideSteps(entry)));
  const signedOut = entry.installed && entry.authenticated === false;
  return (
    <section class="ais" aria-label={entry.name}>
      <div class={signedOut ? "ai-head ai-head-warn" : "ai-head"}>
        <span class="ai-logo">
          <AgentMark id={entry.id} name={entry.name} dim={!entry.installed} />
        </span>
        <div>
          <h1 class="ai-title">{entry.name}</h1>
          <p class="ai-blurb">{pageBlurb(entry)}</p>
        </div>
      </div>
      <Strip cells={pageStrip(entry)} />
      <PullCard runtime={entry.id} />
      {views.length > 1 && (
        <div class="chips" role="group" aria-label="Views">
          {views.map((v) => (
            <Chip key={v} pressed={v === view} onPress={() => choose(v)}>
              {v}
            </Chip>
          ))}
        </div>
      )}
      {(view === "Set up" || view === "Get it") && <SetUpView entry={entry} guide={guide} />}
      {view === "Overview" && (
        <OverviewView entry={entry} preferred={preferred} onModels={() => choose("Models")} />
      )}
      {view === "Models" && <ModelsView entry={entry} nav={nav} />}
      {view === "Permissions" && (
        <>
          <Group title="What it may do here">
            <PermissionRows editing />
          </Group>
          <MachineRulesNote />
        </>
      )}
    </section>
  );
}
