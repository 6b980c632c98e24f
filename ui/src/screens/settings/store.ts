// Settings' page-wide state and actions: rules changes, the folder choice, the machine's
// disconnect sheet and the environments display.
import { computed, signal } from "@preact/signals";
import type { PolicyChange } from "../../contract";
import type { Shared } from "../../store/shared";
import { buildAppList, type AppListItem } from "../../parts/appList";

// A question about one app: stop serving it (one environment of it, or all), or delete it.
export interface AppSheet {
  app: AppListItem;
  erase: boolean;
  environment: string | null;
  opener: HTMLElement | null;
}

const environmentsKey = "kelo.environments";

// The stored switch, read once; storage that cannot be read means off.
function readEnvironments(): boolean {
  try {
    return window.localStorage.getItem(environmentsKey) === "on";
  } catch {
    return false;
  }
}

// `pairing` is the pairing flow, put back to its start once the machine is disconnected.
export function createSettingsStore(shared: Shared, pairing: { reset: () => void }) {
  // The machine-wide disconnect sheet, with the element that opened it.
  const confirmingDisconnect = signal<{ opener: HTMLElement | null } | null>(null);
  // At most one sheet at a time: opening either one drops the other.
  const appSheet = signal<AppSheet | null>(null);
  const sheetOpen = computed(() => confirmingDisconnect.value !== null || appSheet.value !== null);
  const openDisconnect = (opener: HTMLElement | null) => {
    appSheet.value = null;
    confirmingDisconnect.value = { opener };
  };
  const openAppSheet = (sheet: AppSheet) => {
    confirmingDisconnect.value = null;
    appSheet.value = sheet;
  };
  // The sheet closes at once; a failure lands on the error line and the list keeps the app until
  // the next status record.
  const confirmAppSheet = async () => {
    const sheet = appSheet.value;
    if (!sheet) return;
    appSheet.value = null;
    shared.setLiveStatus(`${sheet.erase ? "Deleting" : "Disconnecting"} ${sheet.app.name}.`);
    const args = sheet.environment
      ? { appId: sheet.app.id, environment: sheet.environment }
      : { appId: sheet.app.id };
    // When other pairings remain, the core restarts the worker for them and sends no record of
    // its own: ask for one, so the list never shows the app as still served.
    if (await shared.runMachineCommand(sheet.erase ? "forget_app" : "unpair_app", args)) {
      await shared.refresh();
    }
  };

  // The apps of the latest status record, current ones first.
  const apps = computed(() => buildAppList(shared.status.value));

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

  // Starting a sign-in clears the error line; the sign-in's progress arrives as events.
  const signInKelo = async () => {
    shared.errorLine.value = null;
    try {
      await shared.core.invoke("sign_in_kelo");
    } catch (failure) {
      shared.showError(failure as string);
    }
  };

  // Start at login: unknown (null) until asked; the switch shows what the core answered last.
  const startAtLogin = signal<boolean | null>(null);
  // Why the question last failed; its row says it, rather than the error line at every ask.
  const startAtLoginProblem = signal<string | null>(null);
  const loadStartAtLogin = async () => {
    try {
      startAtLogin.value = await shared.core.invoke("start_at_login");
      startAtLoginProblem.value = null;
    } catch (failure) {
      startAtLoginProblem.value = String(failure);
    }
  };
  const setStartAtLogin = async (on: boolean) => {
    const release = shared.holdBusy();
    try {
      startAtLogin.value = await shared.core.invoke("set_start_at_login", { on });
    } catch (failure) {
      shared.showError(failure as string);
    } finally {
      release();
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
    openDisconnect,
    appSheet,
    openAppSheet,
    confirmAppSheet,
    sheetOpen,
    apps,
    setPolicy,
    pickRoot,
    openChromeDebugging,
    signInKelo,
    environments,
    showEnvironments,
    setEnvironments,
    startAtLogin,
    startAtLoginProblem,
    loadStartAtLogin,
    setStartAtLogin,
  };
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;
