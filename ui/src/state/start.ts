// What the page does once at start: ask for a waiting update, subscribe to the core's events,
// then ask for the status and load the activity. Answers a function that lets everything go.
import { invoke, listen } from "../bridge";
import type { PairingState, PullProgress, SignInProgress, Status } from "../types";
import { acceptStatus, loadActivity, refresh } from "./actions";
import { pairing, pullProgress, status, statusLoaded, update } from "./root";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const text = (value: unknown) => (typeof value === "string" ? value : null);

function acceptPairing(value: unknown): void {
  if (!isRecord(value)) return;
  const next: PairingState = {
    code: text(value.code),
    url: text(value.url),
    paired: value.paired === true,
    error: text(value.error),
  };
  pairing.value = next;
}

export function startPage(): () => void {
  invoke<string | null>("update_waiting").then(
    (version) => {
      if (typeof version === "string" && version !== "") update.value = version;
    },
    () => {},
  );

  const subscriptions = [
    listen<Status>("kelo://status", acceptStatus),
    listen<PairingState>("kelo://pairing", acceptPairing),
    listen<string>("kelo://update-ready", (version) => {
      if (typeof version === "string" && version !== "") update.value = version;
    }),
    listen<SignInProgress>("kelo://signin", (progress) => {
      if (isRecord(progress) && progress.done) void refresh();
    }),
    listen<PullProgress>("kelo://pull", (progress) => {
      if (!isRecord(progress)) return;
      pullProgress.value = progress;
      if (progress.done && !progress.error) void refresh();
    }),
  ];

  invoke<Status>("status")
    .then(acceptStatus, () => {})
    .finally(() => {
      statusLoaded.value = true;
    });
  void loadActivity();

  // While the machine lists no AI at all, every return to the window looks again.
  const onFocus = () => {
    if (status.value && (status.value.runtimes ?? []).length === 0) void refresh();
  };
  window.addEventListener("focus", onFocus);

  return () => {
    for (const unlisten of subscriptions) unlisten();
    window.removeEventListener("focus", onFocus);
  };
}
