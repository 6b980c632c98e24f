// Words and numbers of the model screens: compact counts, the search page's parts and the build
// to take.
import type { Fit, ModelOption, RunnerDisk, SearchItem } from "../../contract";
import { decimalSize, isAmount } from "../../parts/sizes";

// Downloads and context lengths: "1.2M", "12M", "4k", "950".
export function compactCount(value: unknown): string {
  if (!isAmount(value) || value < 0) return "0";
  if (value >= 1e7) return `${Math.round(value / 1e6)}M`;
  if (value >= 1e6) return `${(value / 1e6).toFixed(1)}M`;
  if (value >= 1e3) return `${Math.round(value / 1e3)}k`;
  return String(Math.round(value));
}

export interface SearchView {
  shelf: SearchItem[];
  chips: string[];
  rows: SearchItem[];
  head: string;
}

// What the search page shows of an answer: the featured shelf, the kind chips, the list and
// its head.
export function searchView(results: SearchItem[], text: string, kind: string | null): SearchView {
  const typed = text.trim() !== "";
  // Chips only show for the suggestions, so a kind chosen there does not filter a typed search.
  if (typed) kind = null;
  const shelf = !typed && kind === null ? results.filter((r) => r.suggested).slice(0, 3) : [];
  const kinds = [...new Set(results.map((r) => r.kind).filter((k): k is string => !!k))];
  const chips = !typed && kinds.length > 1 ? kinds : [];
  const rows = results.filter((r) => !shelf.includes(r) && (kind === null || r.kind === kind));
  const head = typed
    ? "On Hugging Face"
    : (kind ?? (shelf.length > 0 ? "More to try" : "Worth trying"));
  return { shelf, chips, rows, head };
}

export function resultSubLine(item: SearchItem): string {
  if (item.blurb) return item.blurb;
  if (typeof item.downloads === "number" && item.downloads > 0) {
    return `${item.owner} · ${compactCount(item.downloads)} pulls`;
  }
  return item.owner;
}

// What a build's row says when its download is larger than the room left where the runner keeps
// its models; nothing when it fits or either is unknown.
export function roomWarning(size: number | null, disk: RunnerDisk | null): string | null {
  if (!disk || typeof size !== "number" || size <= disk.free) return null;
  const free = decimalSize(disk.free);
  return free ? `Not enough room: only ${free} free on disk` : "Not enough room: the disk is full";
}

export const isFit = (value: unknown): value is Fit =>
  value === "fits" || value === "tight" || value === "too big";

export interface Suggestion {
  // The option to take: the recommended one, or the largest that fits when it does not.
  id: string | null;
  // Why another than the recommended one is suggested.
  why: string | null;
}

// The build to take: the recommended label unless its fit says otherwise, then the largest
// build that fits this computer.
export function suggestedOption(options: ModelOption[]): Suggestion {
  const recommended = options.find((o) => o.recommended) ?? null;
  if (!recommended) return { id: null, why: null };
  if (!isFit(recommended.fit) || recommended.fit === "fits") {
    return { id: recommended.id, why: null };
  }
  const fitting = options
    .filter((o) => o.fit === "fits" && typeof o.size === "number")
    .sort((a, b) => b.size! - a.size!)[0];
  if (!fitting) return { id: recommended.id, why: null };
  return {
    id: fitting.id,
    why: `${recommended.label} is ${recommended.fit === "tight" ? "a tight fit" : "too big"} for this computer's memory, so ${fitting.label} is the one to take.`,
  };
}
