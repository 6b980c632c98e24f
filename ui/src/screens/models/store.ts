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

  return { pull, subscribe };
}

export type ModelsStore = ReturnType<typeof createModelsStore>;
