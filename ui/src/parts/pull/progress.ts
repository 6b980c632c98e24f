// The whole of one pull from the runner's stream: the runner reports one total per layer, each
// under "pulling <digest>", so the model's bytes are the layers summed by digest. Speed is taken
// over the last few seconds; the phase words say what the runner does once the bytes are in.
import type { PullProgress } from "../../contract";
import { decimalSize, isAmount } from "../sizes";

export interface Layer {
  total: number;
  completed: number;
}

export interface Sample {
  at: number; // milliseconds
  bytes: number;
}

export interface PullTally {
  runtime: string;
  model: string;
  // Bytes by layer, in the order the runner named them.
  layers: Record<string, Layer>;
  // Bytes that came over time, the oldest a little before the speed window.
  samples: Sample[];
  status: string;
  done: boolean;
  error: string | null;
}

// How far back the speed looks, and the shortest span it is taken over.
export const speedWindowMs = 5000;
const shortestSpanMs = 1000;

// The error of a pull the person cancelled: it stopped, it did not fail.
export const cancelledText = "Cancelled.";

export function startTally(runtime: string, model: string): PullTally {
  return { runtime, model, layers: {}, samples: [], status: "", done: false, error: null };
}

const count = (value: unknown): number | null => (isAmount(value) && value >= 0 ? value : null);

const layerSum = (tally: PullTally, part: keyof Layer): number =>
  Object.values(tally.layers).reduce((sum, layer) => sum + layer[part], 0);

export const bytesDone = (tally: PullTally): number => layerSum(tally, "completed");

export const bytesInAll = (tally: PullTally): number => layerSum(tally, "total");

// The tally after one more record, arrived at `at` (milliseconds).
export function foldRecord(tally: PullTally, record: PullProgress, at: number): PullTally {
  if (record.done) return { ...tally, done: true, error: record.error ?? null };
  const status = typeof record.status === "string" ? record.status : "";
  const total = count(record.total);
  let layers = tally.layers;
  // Bytes that came since the last line: a layer first seen brings none, since what it had
  // already (a download resumed) did not come now.
  let came = 0;
  if (total !== null && total > 0) {
    // A layer's lines name it; a line without a name counts as one unnamed layer.
    const key = status.startsWith("pulling ") ? status.slice(8) : status;
    const completed = Math.min(count(record.completed) ?? 0, total);
    const before = layers[key];
    if (before) came = Math.max(0, completed - before.completed);
    layers = { ...layers, [key]: { total, completed } };
  }
  const next = { ...tally, status, layers };
  const bytes = (tally.samples[tally.samples.length - 1]?.bytes ?? 0) + came;
  // Keep the newest sample at or before the window's start, as the base of the speed.
  const samples = [...tally.samples, { at, bytes }];
  while (samples.length > 2 && samples[1]!.at <= at - speedWindowMs) samples.shift();
  return { ...next, samples };
}

// Bytes a second over the last few seconds; none until a second has passed.
export function speed(tally: PullTally): number | null {
  const first = tally.samples[0];
  const last = tally.samples[tally.samples.length - 1];
  if (!first || !last || last.at - first.at < shortestSpanMs) return null;
  const bytes = last.bytes - first.bytes;
  return bytes >= 0 ? (bytes * 1000) / (last.at - first.at) : null;
}

export type Phase = "starting" | "downloading" | "verifying" | "writing" | "tidying" | "finishing";

// What the runner is doing, from its last status text.
export function phase(tally: PullTally): Phase {
  const status = tally.status.toLowerCase();
  if (status.startsWith("verifying")) return "verifying";
  if (status.startsWith("writing")) return "writing";
  if (status.startsWith("removing")) return "tidying";
  if (status === "success") return "finishing";
  if (Object.keys(tally.layers).length > 0) return "downloading";
  return "starting";
}

const phaseWords: Record<Phase, string> = {
  starting: "Starting…",
  downloading: "Downloading…",
  verifying: "Verifying…",
  writing: "Writing…",
  tidying: "Tidying up…",
  finishing: "Finishing…",
};

// "40 s", "3 min", "1 h 5 min": a time left, rounded up so it never reads as done too early.
export function timeLeft(seconds: number): string {
  if (seconds <= 59) return `${Math.max(1, Math.ceil(seconds))} s`;
  const minutes = Math.ceil(seconds / 60);
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} min`;
}

export interface PullWords {
  // "42% — 2.1 GB of 4.9 GB", or the phase words.
  line: string;
  // "12 MB/s · 3 min left" while downloading, once the speed is known.
  pace: string | null;
  // The bar: the share of the bytes in, or null while nothing says how far (no made-up value).
  percent: number | null;
}

export function pullWords(tally: PullTally): PullWords {
  const now = phase(tally);
  const done = bytesDone(tally);
  const all = bytesInAll(tally);
  // Rounded, but never 100 before the last byte is in.
  const percent = all > 0 ? Math.min(done < all ? 99 : 100, Math.round((done / all) * 100)) : null;
  if (now !== "downloading" || percent === null) {
    // Past the download every byte is in, so the bar stays full; before it nothing is known.
    return { line: phaseWords[now], pace: null, percent: now === "starting" ? null : percent };
  }
  const rate = speed(tally);
  let pace: string | null = null;
  if (rate !== null && rate > 0) {
    pace = `${decimalSize(rate) || "1 MB"}/s · ${timeLeft((all - done) / rate)} left`;
  } else if (rate === 0) {
    pace = "Waiting for the runner…";
  }
  return {
    line: `${percent}% — ${decimalSize(done) || "0 MB"} of ${decimalSize(all)}`,
    pace,
    percent,
  };
}
