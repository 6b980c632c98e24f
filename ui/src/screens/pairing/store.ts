// Pairing, the service sign-in and the first run: the pairing state the core reports, the
// pending connect link, the pairing and sign-in flights, and whether the first run is over.
import { effect, signal, type ReadonlySignal } from "@preact/signals";
import type { AppIdentity, Core, PairingState } from "../../contract";
import { isRecord, type Shared } from "../../store/shared";

export const noPairing: PairingState = { code: null, url: null, paired: false, error: null };

export interface PendingLink {
  app: AppIdentity | null;
  want: string | null;
}

export interface PairingFlight {
  app: AppIdentity | null;
  claimed: boolean;
}

export interface SignInFlight {
  code: string | null;
  url: string | null;
  error: string | null;
}

const text = (value: unknown) => (typeof value === "string" ? value : null);

export function createPairingStore(
  core: Core,
  shared: Shared,
  activityLoaded: ReadonlySignal<boolean>,
) {
  // The pairing state without its error: the error lives on the page's one error line.
  const pairing = signal<Omit<PairingState, "error">>(noPairing);
  const pendingLink = signal<PendingLink | null>(null);
  const linkAddress = signal<string | null>(null);
  const linkNonce = signal<string | null>(null);
  const linkApp = signal<AppIdentity | null>(null);
  const flight = signal<PairingFlight | null>(null);
  const returnAfterPairing = signal<{ app: AppIdentity | null } | null>(null);
  const openOnApps = signal(false);
  const signInFlight = signal<SignInFlight | null>(null);
  const firstRunDone = signal(false);
  // Fixed once, when the status and the activity have both loaded: true when the machine was
  // then neither paired nor signed in. A failed first status never asks for the first run's
  // sign-in.
  const firstRunChoice = signal<boolean | null>(null);
  const fixFirstRunChoice = () => {
    if (firstRunChoice.value !== null) return;
    if (!shared.statusLoaded.value || !activityLoaded.value) return;
    const status = shared.status.value;
    firstRunChoice.value = status !== null && !status.paired && status.owner?.signedIn !== true;
  };

  // Replaces the pairing state whole, error line included.
  const replace = (next: PairingState) => {
    pairing.value = { code: next.code, url: next.url, paired: next.paired };
    shared.errorLine.value = next.error;
  };
  const reset = () => replace(noPairing);

  const acceptPairing = (value: unknown) => {
    if (!isRecord(value)) return;
    const next: PairingState = {
      code: text(value.code),
      url: text(value.url),
      paired: value.paired === true,
      error: text(value.error),
    };
    if (next.paired) {
      if (flight.value) {
        returnAfterPairing.value = { app: flight.value.app };
        openOnApps.value = true;
      }
      flight.value = null;
      next.code = null;
      next.url = null;
    }
    replace(next);
  };

  const acceptLink = (value: unknown) => {
    if (!isRecord(value) || typeof value.url !== "string") return;
    const identity = isRecord(value.identity) ? value.identity : null;
    const app = identity && isRecord(identity.app) ? (identity.app as AppIdentity) : null;
    linkAddress.value = value.url;
    linkNonce.value = text(value.nonce);
    reset();
    pendingLink.value = { app, want: text(value.want) };
    linkApp.value = app;
    shared.splashShown.value = false;
  };

  // Refuses the pending link; a link that came with a nonce and an address is declined with the
  // core, whose failure changes nothing on screen.
  const decline = () => {
    if (!pendingLink.value) return;
    const broker = linkAddress.value ?? "";
    const nonce = linkNonce.value;
    pendingLink.value = null;
    linkNonce.value = null;
    reset();
    if (nonce !== null && broker !== "") {
      core.invoke("decline_pairing", { broker, nonce }).catch(() => {});
    }
  };

  const acceptSignIn = (value: unknown) => {
    if (!isRecord(value)) return;
    const url = text(value.url);
    const code = text(value.userCode);
    // The sign-in page opens at once; a failure to open it is not shown.
    if (url !== null) core.invoke("open_url", { url }).catch(() => {});
    if (url !== null || code !== null) signInFlight.value = { code, url, error: null };
    const error = text(value.error);
    if (error !== null) {
      if (signInFlight.value) signInFlight.value = { ...signInFlight.value, error };
      shared.showError(error);
    }
    if (value.signedIn === true) signInFlight.value = null;
    if (value.done === true) {
      if (!signInFlight.value?.error) signInFlight.value = null;
      void shared.refresh();
    }
  };

  const subscribe = () => [
    effect(fixFirstRunChoice),
    core.listen("kelo://pairing", acceptPairing),
    core.listen("kelo-link", acceptLink),
    core.listen("kelo://signin", acceptSignIn),
    core.listen("kelo-dismissed", decline),
  ];

  return {
    pairing,
    pendingLink,
    linkAddress,
    linkNonce,
    linkApp,
    flight,
    returnAfterPairing,
    openOnApps,
    signInFlight,
    firstRunDone,
    firstRunChoice,
    reset,
    decline,
    subscribe,
  };
}

export type PairingStore = ReturnType<typeof createPairingStore>;
