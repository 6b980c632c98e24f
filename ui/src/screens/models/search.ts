// The model search's schedule: a change waits 300 ms (an empty text runs at once), a newer
// change cancels a waiting one, and only the latest search's answer, error or end counts.
import { signal } from "@preact/signals";
import type { Core, SearchItem } from "../../contract";

export const searchDelayMs = 300;

export function createModelSearch(core: Core) {
  const results = signal<SearchItem[]>([]);
  const looking = signal(false);
  const error = signal<string | null>(null);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let latest = 0;

  const run = async (query: string) => {
    const mine = ++latest;
    looking.value = true;
    try {
      const answer = await core.invoke("search_models", { query });
      if (mine !== latest) return;
      results.value = Array.isArray(answer) ? answer : [];
      error.value = null;
    } catch (failure) {
      if (mine !== latest) return;
      error.value = String(failure);
    } finally {
      if (mine === latest) looking.value = false;
    }
  };

  const change = (text: string) => {
    clearTimeout(timer);
    const query = text.trim();
    if (query === "") void run("");
    else timer = setTimeout(() => void run(query), searchDelayMs);
  };

  return {
    results,
    looking,
    error,
    change,
    dispose() {
      clearTimeout(timer);
      latest += 1;
    },
  };
}

export type ModelSearch = ReturnType<typeof createModelSearch>;
