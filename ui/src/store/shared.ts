// The values the page's root holds once for every screen, and the actions it offers them all:
// the status record, the one error line, the page-wide busy flag, the live status line, the
// waiting update, the splash, Refresh and running a machine-changing command. Made per mounted
// page; nothing here is module state.
import { computed, signal } from "@preact/signals";
import type { CommandName, Core, ArgsParam, Status } from "../contract";
import { statusSummary } from "./summary";

const liveStatusClearsAfterMs = 4000;

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export function createShared(core: Core, reloadActivity: () => Promise<void>) {
  const status = signal<Status | null>(null);
  const statusLoaded = signal(false);
  const summary = computed(() => statusSummary(status.value));

  // The page's one error line. Every feature writes it through `showError`; it is cleared when
  // the pairing state is replaced or reset.
  const errorLine = signal<string | null>(null);
  const showError = (message: string) => {
    errorLine.value = message;
  };

  // Set while any machine-changing command runs: one command ending never clears another's.
  const busy = signal(false);
  let holders = 0;
  const holdBusy = () => {
    holders += 1;
    busy.value = true;
    let released = false;
    return () => {
      if (released) return;
      released = true;
      holders -= 1;
      busy.value = holders > 0;
    };
  };

  // The visually hidden polite status line; each confirmation is cleared 4000 ms after it was set.
  const liveStatus = signal("");
  let liveTimer: ReturnType<typeof setTimeout> | undefined;
  const setLiveStatus = (text: string) => {
    clearTimeout(liveTimer);
    liveStatus.value = text;
    liveTimer = setTimeout(() => {
      liveStatus.value = "";
    }, liveStatusClearsAfterMs);
  };

  // The person's own home folder, asked of the core once per page; null until it answers.
  const home = signal<string | null>(null);
  const loadHome = () =>
    core.invoke("home_folder").then(
      (folder) => {
        if (typeof folder === "string" && folder !== "") home.value = folder;
      },
      () => {},
    );

  // The version of a downloaded update waiting for a restart.
  const update = signal<string | null>(null);
  const splashShown = signal(true);

  const acceptStatus = (value: unknown) => {
    if (!isRecord(value)) return;
    status.value = value as unknown as Status;
    statusLoaded.value = true;
  };

  const refresh = async () => {
    const release = holdBusy();
    try {
      acceptStatus(await core.invoke("refresh"));
    } catch {
      // A failed refresh shows nothing.
    }
    await reloadActivity();
    release();
  };

  // After handing the person to another window: refresh once when this window next gains focus.
  const refreshOnReturn = () => {
    const onFocus = () => {
      window.removeEventListener("focus", onFocus);
      void refresh();
    };
    window.addEventListener("focus", onFocus);
  };

  // Runs a command that changes the machine: busy while it runs, its failure on the error line.
  // Answers whether it succeeded.
  const runMachineCommand = async <K extends CommandName>(
    name: K,
    ...args: ArgsParam<K>
  ): Promise<boolean> => {
    const release = holdBusy();
    try {
      await core.invoke(name, ...args);
      return true;
    } catch (failure) {
      showError(failure as string);
      return false;
    } finally {
      release();
    }
  };

  const openPage = async (url: string) => {
    try {
      await core.invoke("open_url", { url });
    } catch (failure) {
      showError(failure as string);
    }
  };

  const signIn = async (runtime: string) => {
    if (await runMachineCommand("sign_in", { runtime })) refreshOnReturn();
  };

  return {
    core,
    status,
    statusLoaded,
    summary,
    errorLine,
    showError,
    busy,
    holdBusy,
    liveStatus,
    setLiveStatus,
    home,
    loadHome,
    update,
    splashShown,
    acceptStatus,
    refresh,
    refreshOnReturn,
    runMachineCommand,
    openPage,
    signIn,
    dispose() {
      clearTimeout(liveTimer);
    },
  };
}

export type Shared = ReturnType<typeof createShared>;
