// Local models: the progress of the pull the page started, as the core reports it.
import { signal } from "@preact/signals";
import type { Core, PullProgress } from "../../contract";
import { isRecord, type Shared } from "../../store/shared";

export function createModelsStore(core: Core, shared: Shared) {
  const pull = signal<PullProgress | null>(null);

  const subscribe = () => [
    core.listen("kelo://pull", (progress) => {
      if (!isRecord(progress)) return;
      pull.value = progress;
      // A clean finish refreshes, so the new model shows as downloaded.
      if (progress.done && !progress.error) void shared.refresh();
    }),
  ];

  // Starts a pull unless one is running: the card shows "Starting…" at once, and a call that
  // fails ends the pull with its error.
  const startPull = async (runtime: string, model: string) => {
    if (pull.value && !pull.value.done) return;
    pull.value = { model, status: "Starting…", total: null, completed: null, done: false };
    try {
      await core.invoke("pull_model", { runtime, model });
    } catch (failure) {
      pull.value = { model, done: true, error: String(failure) };
    }
  };

  return { pull, subscribe, startPull };
}

export type ModelsStore = ReturnType<typeof createModelsStore>;
