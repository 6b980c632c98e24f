// Pairing, the service sign-in and the first run: the pairing state the core reports, the
// connect links waiting for an answer, the pairing and sign-in flights, and whether the first
// run is over.
import { computed, effect, signal, type ReadonlySignal } from "@preact/signals";
import { createArming } from "../../parts/arming";
import { firstRunSteps } from "./rules";
import type { AppIdentity, Core, PairingState } from "../../contract";
import { isRecord, type Shared } from "../../store/shared";

export const noPairing: PairingState = { code: null, url: null, paired: false, error: null };

export interface PendingLink {
  app: AppIdentity | null;
  want: string | null;
}

// A connect link as it arrived: the broker's address, its one-time nonce, the app it names.
export interface LinkEntry extends PendingLink {
  address: string;
  nonce: string | null;
}

export interface PairingFlight {
  app: AppIdentity | null;
  claimed: boolean;
  // Set when the pairing reported an error: the screen then waits for "Try again" or "Close".
  failed?: boolean;
}

export interface SignInFlight {
  code: string | null;
  url: string | null;
  error: string | null;
}

const text = (value: unknown) => (typeof value === "string" ? value : null);

// A link nobody answers is declined; a pairing that does not finish stops covering the window.
export const linkLimitMs = 120_000;
export const flightLimitMs = 25_000;

export function createPairingStore(
  core: Core,
  shared: Shared,
  activityLoaded: ReadonlySignal<boolean>,
  activityTotal: ReadonlySignal<number>,
) {
  // The pairing state without its error: the error lives on the page's one error line.
  const pairing = signal<Omit<PairingState, "error">>(noPairing);
  // The links waiting for an answer, oldest first: the first is on screen, and a link that
  // arrives while it is waits behind it rather than taking its place under the person's press.
  const links = signal<readonly LinkEntry[]>([]);
  const shownLink = computed<LinkEntry | null>(() => links.value[0] ?? null);
  // The answers of the link on screen wait out the arming time each time it comes into view or
  // what it shows changes.
  const linkArming = createArming();
  // The link being paired: its address, nonce (until `pair` takes it) and app.
  const linkAddress = signal<string | null>(null);
  const linkNonce = signal<string | null>(null);
  const linkApp = signal<AppIdentity | null>(null);
  const flight = signal<PairingFlight | null>(null);
  const returnAfterPairing = signal<{ app: AppIdentity | null } | null>(null);
  const openOnApps = signal(false);
  const signInFlight = signal<SignInFlight | null>(null);
  // Set when the first run carried on without an account while the sign-in still runs.
  const signInSetAside = signal(false);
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
    if (!next.paired && next.error !== null && flight.value && !flight.value.failed) {
      clearTimeout(flightTimer);
      flight.value = { ...flight.value, failed: true };
    }
    if (next.paired) {
      if (flight.value) {
        returnAfterPairing.value = { app: flight.value.app };
        openOnApps.value = true;
      }
      dropFlight();
      next.code = null;
      next.url = null;
    }
    replace(next);
  };

  let linkTimer: ReturnType<typeof setTimeout> | undefined;
  let flightTimer: ReturnType<typeof setTimeout> | undefined;
  const dropFlight = () => {
    clearTimeout(flightTimer);
    flight.value = null;
  };
  // The link on screen is answered: the next one waiting comes into view, with the whole answer
  // time of its own and armed afresh.
  const dropShownLink = () => {
    clearTimeout(linkTimer);
    links.value = links.value.slice(1);
    if (links.value.length > 0) showLink();
  };
  const showLink = () => {
    clearTimeout(linkTimer);
    linkTimer = setTimeout(decline, linkLimitMs);
    linkArming.arm();
  };
  // Arms the link on screen again (it came into view, or what it shows changed).
  const rearmLink = () => linkArming.arm(shownLink.value !== null);

  const acceptLink = (value: unknown) => {
    if (!isRecord(value) || typeof value.url !== "string") return;
    const identity = isRecord(value.identity) ? value.identity : null;
    const app = identity && isRecord(identity.app) ? (identity.app as AppIdentity) : null;
    const entry: LinkEntry = {
      address: value.url,
      nonce: text(value.nonce),
      app,
      want: text(value.want),
    };
    shared.splashShown.value = false;
    // The same link again (the same address and nonce) is already waiting.
    if (links.value.some((l) => l.address === entry.address && l.nonce === entry.nonce)) return;
    const first = links.value.length === 0;
    links.value = [...links.value, entry];
    if (!first) return;
    reset();
    showLink();
  };

  // Refuses the link on screen ("Not now", its time limit) or, when the panel is dismissed,
  // every waiting link. One that came with a nonce and an address is declined with the core,
  // whose failure changes nothing on screen.
  const refuse = (all: boolean) => {
    const refused = links.value.slice(0, all ? undefined : 1);
    if (refused.length === 0) return;
    reset();
    if (all) {
      clearTimeout(linkTimer);
      links.value = [];
    } else dropShownLink();
    for (const { address: broker, nonce } of refused) {
      if (nonce !== null && broker !== "")
        core.invoke("decline_pairing", { broker, nonce }).catch(() => {});
    }
  };
  const decline = () => refuse(false);

  // "Authorize": pairs with the shown link's address, handing over its nonce when it has one.
  const authorize = async () => {
    const shown = shownLink.value;
    if (!shown) return;
    linkAddress.value = shown.address;
    linkNonce.value = shown.nonce;
    linkApp.value = shown.app;
    dropShownLink();
    await startPairing();
  };

  // The person's answers on the link screen: nothing until the link on screen is armed.
  const pressAuthorize = async () => {
    if (linkArming.armed.value) await authorize();
  };
  const pressNotNow = () => {
    if (linkArming.armed.value) decline();
  };

  // "Try again" after a pairing error: the same address again; the link's one-time nonce went
  // with the first try, so this one approves a code in the browser.
  const retryPairing = async () => {
    dropFlight();
    reset();
    await startPairing();
  };

  // "Cancel" while pairing, "Close" after it failed: back to where the person was. A login run
  // still going is ended: on a paired computer by starting the worker again as it served before;
  // on one not paired, where there is nothing to start, by stopping the worker, which leaves the
  // computer paused until its next pairing.
  const cancelPairing = () => {
    const running = flight.value !== null && !flight.value.failed;
    dropFlight();
    reset();
    if (!running) return;
    const paired = shared.status.value?.paired === true;
    core.invoke(paired ? "reconnect" : "pause").catch(() => {});
  };

  const startPairing = async () => {
    const broker = (linkAddress.value ?? "").trim();
    if (broker === "") return;
    const release = shared.holdBusy();
    const nonce = linkNonce.value;
    linkNonce.value = null;
    const started = { app: linkApp.value, claimed: nonce !== null };
    clearTimeout(flightTimer);
    flight.value = started;
    flightTimer = setTimeout(() => {
      if (flight.value === started) flight.value = null;
    }, flightLimitMs);
    try {
      await core.invoke("pair", nonce !== null ? { broker, nonce } : { broker });
    } catch (failure) {
      if (flight.value === started) dropFlight();
      shared.showError(failure as string);
    } finally {
      release();
    }
  };

  // Leaves the "Reviveved" screen, going back to the app when asked.
  const leavePaired = (goBack: boolean) => {
    returnAfterPairing.value = null;
    if (goBack) core.invoke("go_back").catch(() => {});
  };

  const startSignIn = async () => {
    shared.errorLine.value = null;
    await shared.runMachineCommand("sign_in_kelo");
  };

  const cancelSignIn = () => {
    signInFlight.value = null;
    core.invoke("cancel_sign_in").catch(() => {});
  };

  // Opens the sign-in page again; a failure to open it is not shown.
  const openSignInPage = () => {
    const url = signInFlight.value?.url;
    if (url) core.invoke("open_url", { url }).catch(() => {});
  };

  // The first run's current step, kept by its position among the steps, and whether the
  // signed-in confirmation stands in front of it.
  const firstRunIndex = signal(0);
  const signedInConfirmation = signal(false);
  const signedIn = () => shared.status.value?.owner?.signedIn === true;
  const hasApps = () => (shared.status.value?.apps ?? []).length > 0 || activityTotal.value > 0;
  const steps = () => firstRunSteps(hasApps(), signedIn());
  const endFirstRun = () => {
    firstRunDone.value = true;
    signedInConfirmation.value = false;
  };
  const goToStep = (index: number) => {
    signedInConfirmation.value = false;
    if (index < 0 || index >= steps().length) endFirstRun();
    else firstRunIndex.value = index;
  };
  // Signing in during the first run moves it on to its second step, confirming first.
  let wasSignedIn: boolean | null = null;
  const watchSignIn = () => {
    const now = signedIn();
    if (wasSignedIn === false && now && !firstRunDone.value) {
      firstRunIndex.value = 1;
      signedInConfirmation.value = true;
    }
    if (shared.statusLoaded.value) wasSignedIn = now;
  };

  // The "Reviveved" screen leaves when the window is hidden or minimised; a link on screen arms
  // again when the window comes back.
  const onVisibility = () => {
    if (document.visibilityState === "hidden") returnAfterPairing.value = null;
    else if (shownLink.value) rearmLink();
  };

  const watchVisibility = () => {
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      clearTimeout(linkTimer);
      clearTimeout(flightTimer);
      linkArming.stop();
    };
  };

  // The panel came forward or took the focus: the link on screen arms again.
  const onRaised = () => {
    if (shownLink.value) rearmLink();
  };

  const acceptSignIn = (value: unknown) => {
    if (!isRecord(value)) return;
    const url = text(value.url);
    const code = text(value.userCode);
    // The sign-in page opens at once; a failure to open it is not shown.
    if (url !== null) core.invoke("open_url", { url }).catch(() => {});
    if (url !== null || code !== null) {
      signInFlight.value = { code, url, error: null };
      signInSetAside.value = false;
    }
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
    effect(watchSignIn),
    watchVisibility(),
    core.listen("kelo://pairing", acceptPairing),
    core.listen("kelo-link", acceptLink),
    core.listen("kelo://signin", acceptSignIn),
    core.listen("kelo-dismissed", () => refuse(true)),
    core.listen("kelo://raised", onRaised),
  ];

  return {
    pairing,
    links,
    shownLink,
    // The link on screen, as the order of top-level screens asks for it.
    pendingLink: shownLink as ReadonlySignal<PendingLink | null>,
    linkArmed: linkArming.armed,
    rearmLink,
    pressAuthorize,
    pressNotNow,
    linkAddress,
    linkNonce,
    linkApp,
    flight,
    returnAfterPairing,
    openOnApps,
    signInFlight,
    signInSetAside,
    firstRunDone,
    firstRunChoice,
    firstRunIndex,
    signedInConfirmation,
    steps,
    reset,
    decline,
    authorize,
    retryPairing,
    cancelPairing,
    leavePaired,
    startSignIn,
    cancelSignIn,
    openSignInPage,
    goToStep,
    endFirstRun,
    subscribe,
  };
}

export type PairingStore = ReturnType<typeof createPairingStore>;
