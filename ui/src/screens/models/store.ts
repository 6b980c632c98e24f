// Local models: the pulls the page started, one at a time for each runner, tallied from what
// the core reports. A pull and its outcome outlive every screen while the panel lives.
import { computed, signal } from "@preact/signals";
import type { Core, PullProgress } from "../../contract";
import { isRecord, type Shared } from "../../store/shared";
import { foldRecord, startTally, type PullTally } from "../../parts/pull/progress";

export interface RemoveSheet {
  runtime: string;
  runner: string;
  model: string;
  size: number | null;
  opener: HTMLElement | null;
}

export function createModelsStore(
  core: Core,
  shared: Shared,
  now: () => number = () => Date.now(),
) {
  // By runner: its running pull, or the last one that stopped or failed until it is dismissed.
  const pulls = signal<Record<string, PullTally>>({});
  const running = computed(() => Object.values(pulls.value).filter((pull) => !pull.done));

  const put = (pull: PullTally) => {
    pulls.value = { ...pulls.value, [pull.runtime]: pull };
  };
  const drop = (runtime: string) => {
    const { [runtime]: _gone, ...rest } = pulls.value;
    pulls.value = rest;
  };

  const subscribe = () => [
    core.listen("kelo://pull", (record) => {
      if (!isRecord(record) || typeof record.model !== "string") return;
      const progress = record as PullProgress;
      const pull = Object.values(pulls.value).find((p) => p.model === progress.model && !p.done);
      if (!pull) {
        // A pull this page no longer follows still refreshes when it finishes cleanly.
        if (progress.done === true && !progress.error) void shared.refresh();
        return;
      }
      const next = foldRecord(pull, progress, now());
      if (next.done && !next.error) {
        // A clean finish refreshes, so the new model shows as downloaded.
        drop(next.runtime);
        void shared.refresh();
      } else {
        put(next);
      }
    }),
  ];

  const pullFor = (runtime: string): PullTally | null => pulls.value[runtime] ?? null;

  // Starts a pull unless this runner has one running: the card shows "Starting…" at once, and a
  // call that fails ends the pull with its error.
  const startPull = async (runtime: string, model: string) => {
    if (pullFor(runtime)?.done === false) return;
    put(startTally(runtime, model));
    try {
      await core.invoke("pull_model", { runtime, model });
    } catch (failure) {
      const pull = pullFor(runtime);
      if (pull?.model === model && !pull.done) put({ ...pull, done: true, error: String(failure) });
    }
  };

  // Asks the core to end the runner's pull; its final record says it was cancelled.
  const cancelPull = async (runtime: string) => {
    const pull = pullFor(runtime);
    if (!pull || pull.done) return;
    try {
      await core.invoke("cancel_pull", { model: pull.model });
    } catch {
      // It ended on its own meanwhile: its final record tells how.
    }
  };

  // Forgets the runner's last pull that stopped or failed.
  const dismiss = (runtime: string) => {
    if (pullFor(runtime)?.done) drop(runtime);
  };

  // The model whose removal waits on the person's confirmation.
  const removeSheet = signal<RemoveSheet | null>(null);

  // Removes the model through its runner, then refreshes so the list shows it gone. A failure
  // goes to the error line; the sheet closes either way.
  const removeModel = async () => {
    const sheet = removeSheet.value;
    if (!sheet) return;
    const removed = await shared.runMachineCommand("remove_model", {
      runtime: sheet.runtime,
      model: sheet.model,
    });
    removeSheet.value = null;
    if (removed) void shared.refresh();
  };

  return {
    pulls,
    running,
    pullFor,
    subscribe,
    startPull,
    cancelPull,
    dismiss,
    removeSheet,
    removeModel,
  };
}

export type ModelsStore = ReturnType<typeof createModelsStore>;
