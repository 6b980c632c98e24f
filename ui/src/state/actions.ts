// The shared actions the root offers every screen: refresh (on demand, on return, after
// progress), running a machine-changing command, opening a page.
import { invoke } from "../bridge";
import type { ActivityReply, Status } from "../types";
import { holdBusy } from "./busy";
import {
  activityEntries,
  activityLoaded,
  activityTotal,
  confirmingDisconnect,
  lastByApp,
  noPairing,
  pairing,
  showError,
  status,
  statusLoaded,
} from "./root";
import { setLiveStatus } from "./liveStatus";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export function acceptStatus(value: unknown): void {
  if (!isRecord(value)) return;
  status.value = value as unknown as Status;
  statusLoaded.value = true;
}

// Loads the activity; a failure keeps the last answer, and the activity counts as loaded either way.
export async function loadActivity(): Promise<void> {
  try {
    const reply = await invoke<ActivityReply>("activity");
    if (isRecord(reply)) {
      const entries = Array.isArray(reply.entries) ? reply.entries : [];
      activityEntries.value = entries;
      activityTotal.value = typeof reply.total === "number" ? reply.total : entries.length;
      lastByApp.value = isRecord(reply.lastByApp)
        ? (reply.lastByApp as Record<string, string>)
        : {};
    }
  } catch {
    // The page keeps what it had.
  } finally {
    activityLoaded.value = true;
  }
}

export async function refresh(): Promise<void> {
  const release = holdBusy();
  try {
    acceptStatus(await invoke<Status>("refresh"));
  } catch {
    // A failed refresh shows nothing.
  }
  await loadActivity();
  release();
}

// After handing the person to another window: refresh once when this window next gains focus.
export function refreshOnReturn(): void {
  const onFocus = () => {
    window.removeEventListener("focus", onFocus);
    void refresh();
  };
  window.addEventListener("focus", onFocus);
}

// Runs a command that changes the machine: busy while it runs, its failure on the error line.
// Answers whether it succeeded.
export async function runMachineCommand(
  name: string,
  args: Record<string, unknown> = {},
): Promise<boolean> {
  const release = holdBusy();
  try {
    await invoke(name, args);
    return true;
  } catch (failure) {
    showError(failure as string);
    return false;
  } finally {
    release();
  }
}

export async function openPage(url: string): Promise<void> {
  try {
    await invoke("open_url", { url });
  } catch (failure) {
    showError(failure as string);
  }
}

export async function signIn(runtime: string): Promise<void> {
  if (await runMachineCommand("sign_in", { runtime })) refreshOnReturn();
}

export async function confirmDisconnect(): Promise<void> {
  setLiveStatus("Disconnecting this Mac.");
  if (await runMachineCommand("disconnect")) {
    confirmingDisconnect.value = null;
    pairing.value = noPairing;
  }
}
