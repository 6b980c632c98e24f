// Which top-level screen claims the window: the first row whose condition holds wins.
import { workerRuntimeMissing } from "../store/summary";
import type { RootStore } from "../store/root";

export type TopLevelScreen =
  | "splash"
  | "link"
  | "allowed"
  | "approval"
  | "paired"
  | "connecting"
  | "first-run"
  | "sign-in"
  | "first-run-found"
  | "code"
  | "panel";

export interface TopLevelInput {
  splashShown: boolean;
  pendingLink: boolean;
  code: boolean;
  // The machine's status says it is paired.
  paired: boolean;
  // The pairing in progress has reported its end.
  pairingPaired: boolean;
  approvalRequest: boolean;
  approvedReturn: boolean;
  returnAfterPairing: boolean;
  // null: no pairing flight; else whether it was started with a nonce.
  flightClaimed: boolean | null;
  signInFlight: boolean;
  statusLoaded: boolean;
  activityLoaded: boolean;
  firstRunDone: boolean;
  // Fixed once the status and the activity have loaded: neither paired nor signed in then.
  firstRunChoice: boolean | null;
  signedIn: boolean;
  hasApps: boolean;
  runtimesEmpty: boolean;
  // A copy installed without its worker: nothing the first run offers can work, and the panel's
  // header is where the core's sentence saying so is read.
  workerMissing: boolean;
}

const firstRunHolds = (i: TopLevelInput) =>
  i.statusLoaded &&
  i.activityLoaded &&
  !i.paired &&
  !i.code &&
  !i.firstRunDone &&
  !i.workerMissing &&
  (!i.hasApps || (i.firstRunChoice === true && !i.signedIn));

const rows: { screen: TopLevelScreen; when: (i: TopLevelInput) => boolean }[] = [
  { screen: "splash", when: (i) => i.splashShown && !i.pendingLink && !i.approvalRequest },
  { screen: "link", when: (i) => i.pendingLink && !i.code },
  { screen: "allowed", when: (i) => !i.approvalRequest && i.approvedReturn },
  { screen: "approval", when: (i) => i.approvalRequest },
  { screen: "paired", when: (i) => i.returnAfterPairing },
  { screen: "connecting", when: (i) => i.flightClaimed !== null && (i.flightClaimed || !i.code) },
  { screen: "first-run", when: firstRunHolds },
  { screen: "sign-in", when: (i) => i.signInFlight },
  {
    screen: "first-run-found",
    when: (i) =>
      i.statusLoaded && i.runtimesEmpty && !i.firstRunDone && !i.code && !i.workerMissing,
  },
  { screen: "code", when: (i) => i.code && !i.pairingPaired },
];

export function topLevelScreen(input: TopLevelInput): TopLevelScreen {
  return rows.find((row) => row.when(input))?.screen ?? "panel";
}

export function topLevelInput(store: RootStore): TopLevelInput {
  const status = store.status.value;
  const { pairing } = store;
  const flight = pairing.flight.value;
  return {
    splashShown: store.splashShown.value,
    pendingLink: pairing.pendingLink.value !== null,
    code: pairing.pairing.value.code !== null,
    paired: status?.paired === true,
    pairingPaired: pairing.pairing.value.paired,
    approvalRequest: store.approvals.request.value !== null,
    approvedReturn: store.approvals.approvedReturn.value !== null,
    returnAfterPairing: pairing.returnAfterPairing.value !== null,
    flightClaimed: flight ? flight.claimed : null,
    signInFlight: pairing.signInFlight.value !== null,
    statusLoaded: store.statusLoaded.value,
    activityLoaded: store.activity.loaded.value,
    firstRunDone: pairing.firstRunDone.value,
    firstRunChoice: pairing.firstRunChoice.value,
    signedIn: status?.owner?.signedIn === true,
    hasApps: (status?.apps ?? []).length > 0 || store.activity.total.value > 0,
    runtimesEmpty: status !== null && (status.runtimes ?? []).length === 0,
    workerMissing: workerRuntimeMissing(status),
  };
}
