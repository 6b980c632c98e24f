// The screens of a connect link: asking whether to serve the app, the pairing in flight, the
// code to approve in the browser, and the return to the app once paired.
import type { JSX } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { ErrorLine } from "../../controls/Blocks";
import { CopyButton } from "../../controls/Buttons";
import { useFocusOnMount } from "../../controls/focusOnMount";
import { ReturnButtons } from "../../controls/ReturnButtons";
import { useStore } from "../../store/root";
import "../../styles/dialog.css";
import { AgentLogo, AppMark, appName } from "./Marks";
import "./pairing.css";
import { FaithfulText } from "../../parts/FaithfulText";
import { claimMismatch } from "./links";
import {
  alsoServing,
  authorizeLabel,
  brokerHost,
  substitutesPhrase,
  wantsCard,
  type WantsCard,
} from "./rules";

function Card({ card }: { card: WantsCard }): JSX.Element {
  const substitute = card.substitutes[0];
  if (card.state === "ready") {
    return (
      <div class="wants-card">
        <div class="wants-logos">
          <AgentLogo id={card.logo} name={card.label} />
          <span class="ok-dot" aria-hidden="true" />
        </div>
        <div>
          <p class="wants-title">{card.label} is ready</p>
          <p class="dialog-muted">Signed in on this computer, and waiting for work.</p>
        </div>
      </div>
    );
  }
  const signedOut = card.state === "signed-out";
  return (
    <div class="wants-card">
      <div class="wants-logos">
        <AgentLogo id={card.logo} name={card.label} />
        {substitute && <AgentLogo id={substitute.id} name={substitute.displayName} />}
      </div>
      <div>
        <p class="wants-title">
          {signedOut
            ? `${card.label} is here, but signed out`
            : `${card.label} isn't on this computer`}
        </p>
        <p class="dialog-muted">
          {substitute
            ? `${substitutesPhrase(card.substitutes.map((s) => s.displayName))} will serve instead.`
            : "This computer has no AI set up yet, so nothing would serve until it does."}
        </p>
        <p class="dialog-muted wants-hint">
          {signedOut ? "To use it instead: " : "To add it: "}
          {card.hint}
        </p>
      </div>
    </div>
  );
}

// What a screen shows, as text and images: when it changes, the screen's answers arm again.
const shownContent = (root: HTMLElement) =>
  root.textContent + [...root.querySelectorAll("img")].map((img) => img.src).join(" ");

export function LinkScreen(): JSX.Element | null {
  const store = useStore();
  const { pairing } = store;
  const heading = useRef<HTMLHeadingElement>(null);
  const screen = useRef<HTMLElement>(null);
  const shown = useRef<string | null>(null);
  useFocusOnMount(heading);
  // Armed when it comes into view and whenever what it shows changes (the link, the app's
  // name or icon, the wants card, a line that appears): a press aimed at one screen never
  // answers another.
  useLayoutEffect(() => {
    const root = screen.current;
    if (!root) return;
    const now = shownContent(root);
    if (now !== shown.current) {
      shown.current = now;
      pairing.rearmLink();
    }
  });
  const link = pairing.shownLink.value;
  if (!link) return null;
  const name = appName(link.app);
  const claimed = name !== "" || (typeof link.app?.icon === "string" && link.app.icon !== "");
  const host = brokerHost(link.address);
  const card = wantsCard(link.want, store.status.value?.runtimes);
  const serving = alsoServing(store.status.value, link.app);
  const mismatch = claimMismatch(store.status.value, link.app, link.address);
  const waiting = pairing.links.value.length;
  const busy = store.busy.value;
  const armed = pairing.linkArmed.value;
  return (
    <main class="dialog" ref={screen}>
      <div class="dialog-scroll">
        <div class="dialog-column">
          {waiting > 1 && <p class="link-count">{waiting} waiting</p>}
          <div class="link-marks">
            <AppMark app={name ? link.app : null} />
          </div>
          <h1 tabIndex={-1} ref={heading}>
            {name ? (
              <>
                <FaithfulText value={name} inline /> wants to use the AI on this computer
              </>
            ) : (
              "An app wants to connect"
            )}
          </h1>
          <p class="link-host">
            Connects to <FaithfulText value={host} code />
          </p>
          {claimed && (
            <p class="dialog-muted link-claim">
              Name and icon as <FaithfulText value={host} code inline /> gives them
            </p>
          )}
          {mismatch !== null && (
            <p class="link-mismatch" role="note">
              <FaithfulText value={mismatch.name} inline /> was paired through{" "}
              <FaithfulText value={mismatch.pairedHost} code inline />, not{" "}
              <FaithfulText value={host} code inline />.
            </p>
          )}
          <p class="dialog-lede">
            {name ? (
              <>
                Your accounts stay on this computer. <FaithfulText value={name} inline /> never sees
                them.
              </>
            ) : (
              "We could not confirm who is asking. Only continue if you just asked for this."
            )}
          </p>
          {card && <Card card={card} />}
          {serving !== null && (
            <p class="dialog-muted also-serving">
              Already serving <FaithfulText value={serving} inline />. This computer will serve
              both.
            </p>
          )}
          <ErrorLine message={store.errorLine.value} />
          <div class={armed ? "dialog-buttons" : "dialog-buttons arming"}>
            <button
              type="button"
              class="dlg-btn dlg-btn-primary"
              disabled={busy || !armed}
              onClick={() => void pairing.pressAuthorize()}
            >
              {authorizeLabel(busy, card)}
            </button>
            <button
              type="button"
              class="dlg-btn"
              disabled={busy || !armed}
              onClick={pairing.pressNotNow}
            >
              Not now
            </button>
          </div>
        </div>
      </div>
    </main>
  );
}

// Under the connecting and code screens: "Cancel" while the pairing runs; after it failed,
// "Try again" and "Close".
function PairingButtons({ extra }: { extra?: JSX.Element }): JSX.Element {
  const store = useStore();
  const { pairing } = store;
  if (pairing.flight.value?.failed) {
    return (
      <div class="dialog-buttons">
        <button
          type="button"
          class="dlg-btn dlg-btn-primary"
          disabled={store.busy.value}
          onClick={() => void pairing.retryPairing()}
        >
          Try again
        </button>
        <button type="button" class="dlg-btn" onClick={pairing.cancelPairing}>
          Close
        </button>
      </div>
    );
  }
  return (
    <div class="dialog-buttons">
      {extra}
      <button type="button" class="dlg-btn" onClick={pairing.cancelPairing}>
        Cancel
      </button>
    </div>
  );
}

export function ConnectingScreen(): JSX.Element {
  const store = useStore();
  const { pairing } = store;
  const flight = pairing.flight.value;
  const failed = flight?.failed === true;
  const name = appName(flight?.app);
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading);
  return (
    <main class="dialog">
      <div class="dialog-centre" aria-busy={!failed}>
        <div class="dialog-figure">
          <svg class={failed ? "ring" : "ring turning"} viewBox="0 0 104 104" aria-hidden="true">
            <circle cx="52" cy="52" r="48" fill="none" stroke="#e9e9eb" stroke-width="3" />
            <path
              d="M52 4a48 48 0 0 1 48 48"
              fill="none"
              stroke="#18181b"
              stroke-width="3"
              stroke-linecap="round"
            />
          </svg>
          <AppMark app={flight?.app} />
        </div>
        <h1 tabIndex={-1} ref={heading}>
          {failed ? (
            name ? (
              <>
                Not connected to <FaithfulText value={name} inline />
              </>
            ) : (
              "Not connected"
            )
          ) : name ? (
            <>
              Reviveving to <FaithfulText value={name} inline />…
            </>
          ) : (
            "Reviveving…"
          )}
        </h1>
        {!failed && (
          <p class="dialog-muted">
            {flight?.claimed
              ? "Approved. This finishes on its own."
              : "Approved. Getting a code for you…"}
          </p>
        )}
        <ErrorLine message={store.errorLine.value} />
        <PairingButtons />
      </div>
    </main>
  );
}

export function PairedScreen(): JSX.Element | null {
  const { pairing } = useStore();
  const done = pairing.returnAfterPairing.value;
  if (!done) return null;
  const name = appName(done.app);
  return (
    <main class="dialog">
      <div class="dialog-centre">
        <div class="dialog-figure">
          <svg class="ring" viewBox="0 0 104 104" aria-hidden="true">
            <circle cx="52" cy="52" r="48" fill="none" stroke="#22a06b" stroke-width="3" />
            <path
              d="M34 53l12 12 24-26"
              fill="none"
              stroke="#22a06b"
              stroke-width="5"
              stroke-linecap="round"
              stroke-linejoin="round"
            />
          </svg>
        </div>
        <h1>
          {name ? (
            <>
              Reviveved to <FaithfulText value={name} inline />
            </>
          ) : (
            "Reviveved"
          )}
        </h1>
        <p class="dialog-muted">This computer is serving it now.</p>
        <ReturnButtons app={name} onLeave={(goBack) => pairing.leavePaired(goBack)} />
      </div>
    </main>
  );
}

export function CodeScreen(): JSX.Element {
  const store = useStore();
  const { code, url } = store.pairing.pairing.value;
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading);
  return (
    <main class="dialog">
      <div class="dialog-scroll">
        <div class="dialog-column code-screen">
          <h1 tabIndex={-1} ref={heading}>
            Approve this code
          </h1>
          <p class="dialog-lede">In the browser, signed in to the app you are connecting.</p>
          <div class="pair-code-line">
            <p class="pair-code">{code}</p>
            {code && <CopyButton text={code} />}
          </div>
          {url && (
            <p>
              <a
                href={url}
                class="code-link"
                onClick={(event) => {
                  event.preventDefault();
                  void store.openPage(url);
                }}
              >
                {url}
              </a>
            </p>
          )}
          <p class="dialog-muted">
            Nothing is pasted back. The credential is written straight to this machine, and it is
            never shown to you or to anyone else.
          </p>
          <ErrorLine message={store.errorLine.value} />
          <PairingButtons
            extra={
              url ? (
                <button
                  type="button"
                  class="dlg-btn dlg-btn-primary"
                  onClick={() => void store.openPage(url)}
                >
                  Open in browser
                </button>
              ) : undefined
            }
          />
        </div>
      </div>
    </main>
  );
}
