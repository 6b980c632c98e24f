// Where a benchmark leaves its figures for `make bench` (bench/run.mjs): one JSON line per
// figure appended to the file named by KELO_BENCH_FIGURES, when it is set. Each figure has its
// words, its value as printed, and, when it has a target, whether the target was met.
import fs from 'node:fs';

export function recordFigure({ figure, value, target = '—', met = null }) {
  const file = process.env.KELO_BENCH_FIGURES;
  if (!file) return;
  fs.appendFileSync(file, JSON.stringify({ figure, value, target, met }) + '\n');
}
