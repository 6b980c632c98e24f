// The AIs tab of Home and the AI subscriptions page: the AIs on this computer, the ones it
// could have, and a way to each one's page.
import type { JSX } from "preact";
import { Card, Row, Strip } from "../../controls/Blocks";
import { GetButton } from "../../controls/Buttons";
import { Icon } from "../../controls/Icon";
import { TabPanel } from "../../controls/SegmentedTabs";
import { Expression } from "../../glyph/Expression";
import type { Navigation, SubPageRoute } from "../../shell/navigation";
import { useStore } from "../../store/root";
import { agentStateWord } from "../../store/summary";
import { AiIcon } from "../../parts/aiIcons";
import { AgentMark } from "../../parts/Marks";
import { aiEntries, payLine, type AiEntry } from "../../parts/aiEntries";
import { NoneFound } from "../../parts/NoneFound";
import { effectiveDefault, homeSubLine } from "./rules";
import "./ais.css";

const Chevron = () => (
  <span class="row-chevron">
    <Icon name="chevronRight" />
  </span>
);

// An AI on this computer: its state as a warn tag, or a green dot when nothing is wrong.
function InstalledRow(props: {
  entry: AiEntry;
  sub: string;
  isDefault: boolean;
  onOpen: () => void;
}): JSX.Element {
  const { entry } = props;
  const state = agentStateWord(entry);
  return (
    <Row
      lead={<AgentMark id={entry.id} name={entry.name} />}
      name={entry.name}
      sub={props.sub}
      onPress={props.onOpen}
      trail={
        <>
          {props.isDefault && <span class="tag">Default</span>}
          {state.tone === "warn" ? (
            <span class="tag warn-word">{state.text}</span>
          ) : (
            <span class="dot dot-ok" role="img" aria-label={state.text} />
          )}
          <Chevron />
        </>
      }
    />
  );
}

// An AI that is not here: dimmed, with a way to get it when this computer can serve it.
function NotHereRow(props: { entry: AiEntry; onOpen: () => void }): JSX.Element {
  const { openPage } = useStore();
  const { entry } = props;
  const url = entry.known?.supported ? entry.known.url : null;
  return (
    <Row
      lead={<AgentMark id={entry.id} name={entry.name} dim />}
      name={entry.name}
      sub={payLine(entry)}
      onPress={props.onOpen}
      trail={
        <>
          {url ? (
            <GetButton label="Get" what={entry.name} onPress={() => void openPage(url)} />
          ) : (
            <span class="tag">Not supported yet</span>
          )}
          <Chevron />
        </>
      }
    />
  );
}

function useEntries() {
  const store = useStore();
  const status = store.status.value;
  const entries = aiEntries(status);
  const preferred = effectiveDefault(entries.installed, status?.policy ?? null);
  return { ...entries, preferred };
}

export function AisTab({ nav }: { nav: Navigation }): JSX.Element {
  const { status } = useStore();
  const { installed, notHere, preferred } = useEntries();
  // Until the machine has said what it has, nothing is offered as missing.
  if (!status.value) return <div class="ais" />;
  const open = (id: string) => nav.open({ kind: "ai-page", runtime: id, from: "home" });
  const offers = notHere.filter((e) => e.known?.supported && e.known.url);
  if (installed.length === 0 && offers.length > 0) {
    return (
      <div class="ais">
        <Card>
          {offers.map((entry) => (
            <NotHereRow key={entry.id} entry={entry} onOpen={() => open(entry.id)} />
          ))}
        </Card>
      </div>
    );
  }
  return (
    <div class="ais">
      <Card>
        {installed.map((entry) => (
          <InstalledRow
            key={entry.id}
            entry={entry}
            sub={homeSubLine(entry)}
            isDefault={entry === preferred}
            onOpen={() => open(entry.id)}
          />
        ))}
        {installed.length === 0 && notHere.length === 0 && <NoneFound class="card-line" />}
      </Card>
      {notHere.length > 0 && (
        <Card>
          <Row
            lead={<AiIcon name="plus" />}
            name="Add more"
            onPress={() => nav.open({ kind: "ai-subscriptions", tab: "available" })}
            trail={<Chevron />}
          />
        </Card>
      )}
    </div>
  );
}

type Subscriptions = Extract<SubPageRoute, { kind: "ai-subscriptions" }>;

// The AI subscriptions page's header, over its tab row: the serving expression, the title, the
// blurb and the strip.
export function SubscriptionsHead(): JSX.Element {
  const { notHere } = useEntries();
  const servable = notHere.filter((e) => e.known?.supported).length;
  return (
    <div class="subpage-head">
      <div class="ai-head">
        <span class="ai-head-tile hero-tile">
          <Expression kind="serving" size={30} />
        </span>
        <div>
          <h1 class="ai-title">AI subscriptions</h1>
          <p class="ai-blurb">Agents this app knows about. Install one and it appears on Home.</p>
        </div>
      </div>
      <Strip
        cells={[
          { caption: "Known", value: String(notHere.length), line: "not on this computer" },
          { caption: "Ready", value: String(servable), line: "can be served here" },
          { caption: "Costs", value: "Nothing", line: "to add one" },
        ]}
      />
    </div>
  );
}

export function AiSubscriptions({ route, nav }: { route: Subscriptions; nav: Navigation }) {
  const { installed, notHere, preferred } = useEntries();
  const open = (id: string) => nav.open({ kind: "ai-page", runtime: id, from: "subscriptions" });
  return (
    <section class="ais" aria-label="AI subscriptions">
      <TabPanel rowId="more-ai" tabId="available" selected={route.tab === "available"}>
        <Card>
          {notHere.map((entry) => (
            <NotHereRow key={entry.id} entry={entry} onOpen={() => open(entry.id)} />
          ))}
        </Card>
      </TabPanel>
      <TabPanel rowId="more-ai" tabId="yours" selected={route.tab === "yours"}>
        <Card>
          {installed.map((entry) => (
            <InstalledRow
              key={entry.id}
              entry={entry}
              sub={payLine(entry)}
              isDefault={entry === preferred}
              onOpen={() => open(entry.id)}
            />
          ))}
          {installed.length === 0 && (
            <p class="card-line">
              Nothing here yet. Anything you install from Available appears here at the next check.
            </p>
          )}
        </Card>
      </TabPanel>
    </section>
  );
}
