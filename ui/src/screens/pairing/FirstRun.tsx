// The first run of a machine that is not set up: linking the service account, finding the AIs
// here, and how pairing begins. Also the lone "found" step of a machine that lists no AI.
import type { JSX } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { Button, GetButton } from "../../controls/Buttons";
import { ErrorLine, Row } from "../../controls/Blocks";
import { useFocusOnMount } from "../../controls/focusOnMount";
import { Icon } from "../../controls/Icon";
import { Expression } from "../../glyph/Expression";
import { KindIcon } from "../../parts/KindIcon";
import { AgentMark } from "../../parts/Marks";
import { payLine } from "../../parts/aiEntries";
import { NoneFound } from "../../parts/NoneFound";
import { prefersReducedMotion } from "../../shell/splashTiming";
import { useStore, type RootStore } from "../../store/root";
import { agentStateWord } from "../../store/summary";
import "./pairing.css";
import { serviceAddress } from "../../settings";
import { foundList, type Step } from "./rules";
import { HandOff } from "./SignIn";

// The title slides up once the list has been known this long.
export const foundSettleMs = 1400;

function Tile(props: { badge?: "globe" | "light" | "scan" }): JSX.Element {
  return (
    <span class={`fr-tile${props.badge === "scan" ? " scanning" : ""}`} aria-hidden="true">
      <Expression kind="ready" size={40} />
      {props.badge === "globe" && (
        <span class="fr-badge">
          <KindIcon kind="web" size={14} />
        </span>
      )}
      {props.badge === "light" && <span class="fr-badge fr-light" />}
    </span>
  );
}

function Head(props: {
  title: string;
  lede: JSX.Element | string;
  badge?: "globe" | "light";
  tile?: boolean;
}) {
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading, props.title);
  return (
    <>
      {props.tile !== false && <Tile badge={props.badge} />}
      <h1 class="fr-title" tabIndex={-1} ref={heading}>
        {props.title}
      </h1>
      <p class="fr-lede">{props.lede}</p>
    </>
  );
}

function Point(props: { lead: JSX.Element | string; bold: string; small: string }) {
  return (
    <li class="fr-point">
      <span class="fr-point-lead" aria-hidden="true">
        {props.lead}
      </span>
      <span>
        <b>{props.bold}</b>
        <small>{props.small}</small>
      </span>
    </li>
  );
}

interface StepProps {
  store: RootStore;
  steps: Step[];
  go: (step: Step) => void;
}

function What({ store, steps }: StepProps): JSX.Element {
  const signedIn = store.status.value?.owner?.signedIn === true;
  return (
    <>
      <Head
        title="Kelo Revivev"
        lede="Let apps you trust run their AI on this computer, with the subscriptions you already pay for."
      />
      <ul class="fr-points">
        <Point
          lead={<KindIcon kind="shell" />}
          bold="Uses the AI you have"
          small="Claude Code, Codex, Ollama"
        />
        <Point
          lead={<KindIcon kind="file" />}
          bold="Your rules, on this computer"
          small="Files, commands, the web"
        />
        <Point
          lead={<Icon name="power" />}
          bold="Off in one switch"
          small="From here or the tray"
        />
      </ul>
      <div class="fr-buttons">
        <Button
          kind="primary"
          onPress={() => {
            if (steps.includes("account")) void store.pairing.startSignIn();
            store.pairing.goToStep(1);
          }}
        >
          Get started
        </Button>
        {signedIn ? (
          <p class="fr-note">Signed in to Kelo</p>
        ) : (
          <Button disabled={store.busy.value} onPress={() => void store.pairing.startSignIn()}>
            I already have an account
          </Button>
        )}
      </div>
    </>
  );
}

function Account({ store, go }: StepProps): JSX.Element {
  return (
    <>
      <Head
        badge="globe"
        title="Link this computer?"
        lede={`Continue opens ${serviceAddress} to sign in or create an account. It remembers which apps this computer serves, so a reinstall does not cost you the pairings.`}
      />
      <div class="fr-buttons">
        <Button
          kind="primary"
          disabled={store.busy.value}
          onPress={() => void store.pairing.startSignIn()}
        >
          Continue
        </Button>
        <Button onPress={() => go("found")}>Not now</Button>
      </div>
    </>
  );
}

function SignedIn({ store, go }: StepProps): JSX.Element {
  const status = store.status.value;
  const hostname = status?.machine?.hostname;
  return (
    <>
      <span class="fr-avatar" aria-hidden="true">
        K<span class="fr-avatar-tick">✓</span>
      </span>
      <Head
        tile={false}
        title="You’re signed in"
        lede="This computer is now linked to your Kelo account."
      />
      <div class="card fr-card">
        <Row
          name={hostname || "This computer"}
          sub="Linked to your Kelo account"
          trail={<span class="dot dot-ok" aria-hidden="true" />}
        />
      </div>
      {!Array.isArray(status?.runtimes) && (
        <p class="fr-progress" role="status">
          Looking for the AI on this computer
        </p>
      )}
      <div class="fr-buttons">
        <Button kind="primary" onPress={() => go("found")}>
          Continue
        </Button>
      </div>
    </>
  );
}

function Found({ store, go, lone }: StepProps & { lone: boolean }): JSX.Element {
  const status = store.status.value;
  const list = foundList(status);
  const known = list.kind !== "unknown";
  const [raised, setRaised] = useState(false);
  useEffect(() => {
    if (!known || raised) return;
    const timer = setTimeout(() => setRaised(true), prefersReducedMotion() ? 0 : foundSettleMs);
    return () => clearTimeout(timer);
  }, [known]);
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading);
  const busy = store.busy.value;
  const listed = (status?.runtimes ?? []).length > 0;
  return (
    <div class={raised ? "fr-found raised" : "fr-found"}>
      <div class="fr-found-head">
        <Tile badge="scan" />
        <h1 class="fr-title" tabIndex={-1} ref={heading}>
          Looking for AIs
        </h1>
        <p class="fr-lede">Kelo only uses AI you’ve installed and signed in to.</p>
      </div>
      <div class="fr-found-list">
        <ul class="card fr-card fr-list" aria-label="Looking for AIs">
          {list.kind === "unknown" && (
            <>
              <li class="row fr-placeholder" aria-hidden="true" />
              <li class="row fr-placeholder" aria-hidden="true" />
            </>
          )}
          {list.kind === "suggest" &&
            list.items.map((item) => (
              <Row
                item
                key={item.id}
                lead={<AgentMark id={item.id} name={item.name} />}
                name={item.name}
                sub={payLine({ known: item, costClass: null, authHint: null })}
                trail={
                  <GetButton
                    label="Get"
                    what={item.name}
                    onPress={() => void store.openPage(item.url)}
                  />
                }
              />
            ))}
          {list.kind === "agents" && (
            <>
              {list.runtimes.map((runtime) => {
                const state = agentStateWord(runtime);
                return (
                  <Row
                    item
                    key={runtime.id}
                    lead={<AgentMark id={runtime.id} name={runtime.displayName} />}
                    name={runtime.displayName}
                    trail={<span class={`fr-state-${state.tone}`}>{state.text}</span>}
                  />
                );
              })}
              {list.unusable.map((agent) => (
                <Row
                  item
                  key={`u-${agent.id}`}
                  lead={<AgentMark id={agent.id} name={agent.displayName} />}
                  name={agent.displayName}
                  sub="Installed, signed out"
                  trail={
                    <Button
                      kind="inline"
                      disabled={busy}
                      onPress={() => void store.signIn(agent.id)}
                      label={`Sign in to ${agent.displayName}`}
                    >
                      Sign in
                    </Button>
                  }
                />
              ))}
            </>
          )}
        </ul>
        {list.kind === "none" && <NoneFound class="fr-note" />}
      </div>
      <div class="fr-buttons fr-found-foot">
        <Button kind="primary" disabled={!listed} onPress={() => go("pair")}>
          Continue
        </Button>
        {!listed && (
          <Button disabled={busy} onPress={() => void store.refresh()}>
            {busy ? "Checking…" : "Check again"}
          </Button>
        )}
        {lone && status?.paired === true ? (
          <button type="button" class="fr-quiet" onClick={store.pairing.endFirstRun}>
            Not now
          </button>
        ) : (
          // With no AI yet, the person can still go on and set one up later.
          !listed && (
            <button type="button" class="fr-quiet" onClick={() => go("pair")}>
              Skip for now
            </button>
          )
        )}
      </div>
    </div>
  );
}

function Pair({ store }: StepProps): JSX.Element {
  return (
    <>
      <Head
        badge="light"
        title="Pair your first app"
        lede="Pairing starts in the app, so you always know who is asking."
      />
      <ol class="fr-points">
        <Point lead="1" bold="Open the app" small="Any app that works with Kelo." />
        <Point lead="2" bold="Press Revivev compute" small="Usually in its settings or plan." />
        <Point lead="3" bold="Approve it here" small="Once. That’s it." />
      </ol>
      <div class="fr-buttons">
        <Button kind="primary" onPress={store.pairing.endFirstRun}>
          Open Kelo
        </Button>
      </div>
      <p class="fr-note">
        This window opens by itself when an app asks. You can close it until then.
      </p>
    </>
  );
}

export function FirstRun({ lone = false }: { lone?: boolean }): JSX.Element {
  const store = useStore();
  const { pairing } = store;
  const steps: Step[] = lone ? ["found"] : pairing.steps();
  const index = lone ? 0 : Math.min(pairing.firstRunIndex.value, steps.length - 1);
  // Going to a step that is not in the list ends the first run.
  const go = (step: Step) => pairing.goToStep(steps.indexOf(step));
  const props = { store, steps, go };
  const flight = pairing.signInFlight.value;
  const handOff = !lone && flight !== null && !pairing.signInSetAside.value;
  const step = steps[index]!;
  let body: JSX.Element;
  if (handOff) {
    body = (
      <HandOff
        onCancel={() => {
          pairing.cancelSignIn();
          go("found");
        }}
        onCarryOn={() => {
          pairing.signInSetAside.value = true;
          go("found");
        }}
      />
    );
  } else if (pairing.signedInConfirmation.value && !lone) {
    body = <SignedIn {...props} />;
  } else if (step === "what") body = <What {...props} />;
  else if (step === "account") body = <Account {...props} />;
  else if (step === "found") body = <Found {...props} lone={lone} />;
  else body = <Pair {...props} />;
  const flightError = flight?.error ?? null;
  // Only the first step's elements rise in, one after another; later steps just show.
  const rises = index === 0 && !(pairing.signedInConfirmation.value && !lone);
  return (
    <main class="first-run">
      <div class={rises ? "fr-column fr-rise" : "fr-column"} key={handOff ? "handoff" : step}>
        {body}
        <ErrorLine message={store.errorLine.value} />
        {flightError !== null && flightError !== store.errorLine.value && !handOff && (
          <p class="error-line">{flightError}</p>
        )}
      </div>
      {steps.length > 1 && (
        <div class="fr-dots" role="group" aria-label="First run">
          {steps.map((name, n) => (
            <button
              type="button"
              key={name}
              class="fr-dot"
              aria-label={`Step ${n + 1} of ${steps.length}`}
              aria-current={n === index ? "step" : undefined}
              onClick={() => pairing.goToStep(n)}
            />
          ))}
        </div>
      )}
    </main>
  );
}
