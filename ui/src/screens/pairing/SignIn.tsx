// The hand-off to the browser while the machine signs in to the Kelo service.
import type { JSX } from "preact";
import { useRef } from "preact/hooks";
import { Button } from "../../controls/Buttons";
import { ErrorLine } from "../../controls/Blocks";
import { useFocusOnMount } from "../../controls/focusOnMount";
import { Expression } from "../../glyph/Expression";
import { drawings } from "../../parts/KindIcon";
import { useStore } from "../../store/root";
import "./pairing.css";
import { serviceAddress } from "../../settings";

export function HandOff(props: { onCancel: () => void; onCarryOn?: () => void }): JSX.Element {
  const store = useStore();
  const flight = store.pairing.signInFlight.value;
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading);
  const code = flight?.code ?? null;
  const error = flight?.error ?? null;
  return (
    <div class="handoff">
      <div class="handoff-figure" aria-hidden="true">
        <span class="fr-tile small">
          <Expression kind="ready" size={26} />
        </span>
        <svg width="64" height="12" viewBox="0 0 64 12">
          <path
            d="M2 6h52"
            stroke="currentColor"
            stroke-width="2"
            stroke-dasharray="0.1 6"
            stroke-linecap="round"
          />
          <path
            d="M54 2l5 4-5 4"
            fill="none"
            stroke="currentColor"
            stroke-width="1.6"
            stroke-linecap="round"
          />
        </svg>
        <span class="fr-tile small globe">
          <svg width="22" height="22" viewBox="0 0 16 16" fill="none" stroke="currentColor">
            <path d={drawings.web} />
          </svg>
        </span>
      </div>
      <h1 class="fr-title" tabIndex={-1} ref={heading}>
        Continue in your browser
      </h1>
      <p class="fr-lede">
        We opened {serviceAddress} for you. Sign in or create an account there, and this window
        moves on by itself.
      </p>
      <div class="handoff-code">
        <span class="handoff-code-label">Make sure your browser shows</span>
        {code ? (
          <b class="handoff-code-value">{code}</b>
        ) : (
          <span class="handoff-code-placeholder" aria-hidden="true" />
        )}
      </div>
      {error === null ? (
        <p class="waiting">
          Waiting for you to sign in
          <span class="waiting-dots" aria-hidden="true">
            <i />
            <i />
            <i />
          </span>
        </p>
      ) : (
        error !== store.errorLine.value && <ErrorLine message={error} />
      )}
      <div class="fr-buttons">
        <Button onPress={props.onCancel}>Cancel</Button>
        <Button kind="primary" disabled={store.busy.value} onPress={store.pairing.openSignInPage}>
          Open browser
        </Button>
      </div>
      {props.onCarryOn && (
        <button type="button" class="fr-quiet" onClick={props.onCarryOn}>
          Carry on without an account
        </button>
      )}
    </div>
  );
}

// The hand-off on its own, outside the first run.
export function SignInScreen(): JSX.Element {
  const store = useStore();
  return (
    <main class="first-run">
      <div class="fr-column">
        <HandOff onCancel={store.pairing.cancelSignIn} />
        <ErrorLine message={store.errorLine.value} />
      </div>
    </main>
  );
}
