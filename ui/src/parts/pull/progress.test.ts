import { describe, expect, it } from "vitest";
import type { PullProgress } from "../../contract";
import {
  bytesDone,
  bytesInAll,
  foldRecord,
  pullWords,
  speed,
  startTally,
  timeLeft,
  type PullTally,
} from "./progress";

const line = (status: string, total: number | null = null, completed: number | null = null) =>
  ({ model: "m", status, total, completed, done: false }) as PullProgress;

// Folds [at, record] pairs into a fresh tally.
const fold = (steps: [number, PullProgress][]): PullTally =>
  steps.reduce((tally, [at, record]) => foldRecord(tally, record, at), startTally("ollama", "m"));

const GB = 1e9;
const MB = 1e6;

describe("a pull as a whole", () => {
  it.each<[string, [number, PullProgress][], number, number]>([
    ["nothing streamed", [], 0, 0],
    ["the manifest only", [[0, line("pulling manifest")]], 0, 0],
    [
      "two layers, each its latest figures",
      [
        [0, line("pulling aaa", 4 * GB, 1 * GB)],
        [1, line("pulling bbb", 100 * MB, 0)],
        [2, line("pulling aaa", 4 * GB, 3 * GB)],
        [3, line("pulling bbb", 100 * MB, 50 * MB)],
      ],
      3.05 * GB,
      4.1 * GB,
    ],
    [
      "a layer without a completed count starts at nothing",
      [[0, line("pulling aaa", 2 * GB)]],
      0,
      2 * GB,
    ],
    [
      "a count past its total is held at the total",
      [[0, line("pulling aaa", 1 * GB, 5 * GB)]],
      1 * GB,
      1 * GB,
    ],
    [
      "phase lines carry no bytes and change none",
      [
        [0, line("pulling aaa", 1 * GB, 1 * GB)],
        [1, line("verifying sha256 digest")],
        [2, line("writing manifest")],
      ],
      1 * GB,
      1 * GB,
    ],
    [
      "nonsense figures are left out",
      [
        [0, line("pulling aaa", -5, 3)],
        [1, line("pulling bbb", Number.NaN, 1)],
        [2, line("pulling ccc", 0, 0)],
      ],
      0,
      0,
    ],
  ])("%s", (_name, steps, done, all) => {
    const tally = fold(steps);
    expect(bytesDone(tally)).toBeCloseTo(done);
    expect(bytesInAll(tally)).toBeCloseTo(all);
  });
});

describe("speed over the last few seconds", () => {
  it.each<[string, [number, number][], number | null]>([
    ["one sample", [[0, 0]], null],
    [
      "under a second apart",
      [
        [0, 0],
        [900, 50 * MB],
      ],
      null,
    ],
    [
      "steady 10 MB/s",
      [
        [0, 0],
        [1000, 10 * MB],
        [2000, 20 * MB],
      ],
      10 * MB,
    ],
    [
      // The fast start has left the window: only the last five seconds count.
      "a fast start then slow",
      [
        [0, 0],
        [1000, 500 * MB],
        [2000, 501 * MB],
        [4000, 503 * MB],
        [7000, 506 * MB],
      ],
      1 * MB,
    ],
    [
      "stalled",
      [
        [0, 10 * MB],
        [3000, 10 * MB],
      ],
      0,
    ],
    [
      "a resumed download counts only what comes now",
      [
        [0, 900 * MB],
        [2000, 910 * MB],
      ],
      5 * MB,
    ],
  ])("%s", (_name, points, expected) => {
    const tally = fold(points.map(([at, bytes]) => [at, line("pulling aaa", GB, bytes)]));
    if (expected === null) expect(speed(tally)).toBeNull();
    else expect(speed(tally)).toBeCloseTo(expected);
  });
});

it.each([
  [0.2, "1 s"],
  [59.1, "1 min"],
  [61, "2 min"],
  [3599, "1 h"],
  [3600, "1 h"],
  [3900, "1 h 5 min"],
])("%s seconds left reads %s", (seconds, text) => expect(timeLeft(seconds)).toBe(text));

describe("what the card says", () => {
  it.each<[string, [number, PullProgress][], string, string | null, number | null]>([
    ["nothing yet", [], "Starting…", null, null],
    ["the manifest", [[0, line("pulling manifest")]], "Starting…", null, null],
    [
      "downloading, the speed not known yet",
      [[0, line("pulling aaa", 4.2 * GB, 500 * MB)]],
      "12% — 500 MB of 4.2 GB",
      null,
      12,
    ],
    [
      "downloading at 25 MB/s",
      [
        [0, line("pulling aaa", 4 * GB, 1 * GB)],
        [2000, line("pulling aaa", 4 * GB, 1.05 * GB)],
      ],
      "26% — 1.1 GB of 4.0 GB",
      "25 MB/s · 2 min left",
      26,
    ],
    [
      "stalled",
      [
        [0, line("pulling aaa", 4 * GB, 1 * GB)],
        [2000, line("pulling aaa", 4 * GB, 1 * GB)],
      ],
      "25% — 1.0 GB of 4.0 GB",
      "Waiting for the runner…",
      25,
    ],
    [
      "the last bytes still to come",
      [[0, line("pulling aaa", 1000 * MB, 999 * MB)]],
      "99% — 999 MB of 1.0 GB",
      null,
      99,
    ],
    [
      "verifying: the bytes are in and the bar stays full",
      [
        [0, line("pulling aaa", 2 * GB, 2 * GB)],
        [1, line("verifying sha256 digest")],
      ],
      "Verifying…",
      null,
      100,
    ],
    [
      "writing",
      [
        [0, line("pulling aaa", 2 * GB, 2 * GB)],
        [1, line("writing manifest")],
      ],
      "Writing…",
      null,
      100,
    ],
  ])("%s", (_name, steps, text, pace, percent) => {
    expect(pullWords(fold(steps))).toEqual({ line: text, pace, percent });
  });
});
