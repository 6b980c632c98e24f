// The values the page's root holds once for every screen. Screens keep only their own view
// state; everything the core tells the page lands here.
import { computed, signal } from "@preact/signals";
import type { ActivityEntry, PairingState, PullProgress, Status } from "../types";
import { statusSummary } from "./summary";

export const noPairing: PairingState = { code: null, url: null, paired: false, error: null };

export const status = signal<Status | null>(null);
export const statusLoaded = signal(false);

export const activityEntries = signal<ActivityEntry[]>([]);
export const activityTotal = signal(0);
export const lastByApp = signal<Record<string, string>>({});
export const activityLoaded = signal(false);

// The pairing state; its `error` is also the page's one error line.
export const pairing = signal<PairingState>(noPairing);

// The version of a downloaded update waiting for a restart.
export const update = signal<string | null>(null);

export const pullProgress = signal<PullProgress | null>(null);

// Set while a command that changes the machine runs; every control that would start such a
// command is disabled meanwhile.
export const busy = signal(false);

export const splashShown = signal(true);

// The machine-wide disconnect sheet, with the element that opened it.
export const confirmingDisconnect = signal<{ opener: HTMLElement | null } | null>(null);

export const summary = computed(() => statusSummary(status.value));

export function showError(message: string): void {
  pairing.value = { ...pairing.value, error: message };
}

// Puts every root value back as it is when the page starts (tests start each case from here).
export function resetRoot(): void {
  status.value = null;
  statusLoaded.value = false;
  activityEntries.value = [];
  activityTotal.value = 0;
  lastByApp.value = {};
  activityLoaded.value = false;
  pairing.value = noPairing;
  update.value = null;
  pullProgress.value = null;
  busy.value = false;
  splashShown.value = true;
  confirmingDisconnect.value = null;
}
