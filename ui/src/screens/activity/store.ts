// The activity the page shows: the newest entries, the total count and each app's last use.
// Loaded at start, after each approval leaves the page and in every Refresh; never polled.
import { signal } from "@preact/signals";
import type { ActivityEntry, Core } from "../../contract";
import { isRecord } from "../../store/shared";

export function createActivityStore(core: Core) {
  const entries = signal<ActivityEntry[]>([]);
  const total = signal(0);
  const lastByApp = signal<Record<string, string>>({});
  const loaded = signal(false);

  // A failure keeps the last answer; the activity counts as loaded either way.
  const load = async () => {
    try {
      const reply: unknown = await core.invoke("activity");
      if (isRecord(reply)) {
        const list = Array.isArray(reply.entries) ? (reply.entries as ActivityEntry[]) : [];
        entries.value = list;
        total.value = typeof reply.total === "number" ? reply.total : list.length;
        lastByApp.value = isRecord(reply.lastByApp)
          ? (reply.lastByApp as Record<string, string>)
          : {};
      }
    } catch {
      // The page keeps what it had.
    } finally {
      loaded.value = true;
    }
  };

  return { entries, total, lastByApp, loaded, load };
}

export type ActivityStore = ReturnType<typeof createActivityStore>;
