// Settings' page-wide state and actions: rules changes, the folder choice, the machine's
// disconnect sheet and the environments display.
import { computed, signal } from "@preact/signals";
import type { PolicyChange } from "../../contract";
import type { Shared } from "../../store/shared";
import type { PairingStore } from "../pairing/store";

const environmentsKey = "kelo.environments";

// The stored switch, read once; storage that cannot be read means off.
function readEnvironments(): boolean {
  try {
    return window.localStorage.getItem(environmentsKey) === "on";
  } catch {
    return false;
  }
}

export function createSettingsStore(shared: Shared, pairing: PairingStore) {
  // The machine-wide disconnect sheet, with the element that opened it.
  const confirmingDisconnect = signal<{ opener: HTMLElement | null } | null>(null);
  const environments = signal(readEnvironments());
  // The stored switch counts only for an operator.
  const showEnvironments = computed(
    () => environments.value && shared.status.value?.owner?.operator === true,
  );

  const confirmDisconnect = async () => {
    shared.setLiveStatus("Disconnecting this computer.");
    if (await shared.runMachineCommand("disconnect")) {
      confirmingDisconnect.value = null;
      pairing.reset();
    }
  };

  // The rules change shows once the status record holding it arrives; nothing is shown before.
  const setPolicy = (change: PolicyChange) => shared.runMachineCommand("set_policy", { change });
  const pickRoot = () => shared.runMachineCommand("pick_root");

  // Never marks the page busy: it only tells the person what to do in Chrome.
  const openChromeDebugging = async () => {
    try {
      await shared.core.invoke("open_chrome_debugging");
    } catch (failure) {
      shared.showError(failure as string);
    }
  };

  const setEnvironments = (on: boolean) => {
    environments.value = on;
    try {
      window.localStorage.setItem(environmentsKey, on ? "on" : "off");
    } catch {
      // Shown for this run only when it cannot be kept.
    }
  };

  return {
    confirmingDisconnect,
    confirmDisconnect,
    setPolicy,
    pickRoot,
    openChromeDebugging,
    environments,
    showEnvironments,
    setEnvironments,
  };
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;
