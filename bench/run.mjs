// `make bench`: every benchmark once, at a short setting, against the Release build in <build>
// (an automation build, for the ones that drive the real program), then one table of figures,
// targets and whether each was met, printed and written to bench/last-run.md.
//
//     node bench/run.mjs build/bench
//
// A short run is a check that the figures hold, not a measurement to quote: bench/README.md says
// how each is run in full.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
const build = path.resolve(process.argv[2] || path.join(root, 'build', 'bench'));
const figuresFile = path.join(os.tmpdir(), `kelo-bench-figures-${process.pid}.jsonl`);
const rows = [];
const display = ['dbus-run-session', '--', 'xvfb-run', '-a', '-s', '-screen 0 1280x1024x24'];

function run(what, command, args, { env = {}, timeoutMs = 20 * 60_000 } = {}) {
  console.log(`[bench] ${what}`);
  const result = spawnSync(command, args, {
    cwd: root,
    env: { ...process.env, KELO_BENCH_FIGURES: figuresFile, ...env },
    encoding: 'utf8',
    timeout: timeoutMs,
    maxBuffer: 64 << 20,
  });
  process.stdout.write(result.stdout ?? '');
  if (result.status !== 0) {
    process.stderr.write((result.stderr ?? '').slice(-4000));
    rows.push({ figure: what, value: 'the benchmark failed', target: '—', met: false });
    return null;
  }
  return result.stdout;
}

// The figures a script benchmark left in the figures file since the last call.
function takeFigures() {
  if (!fs.existsSync(figuresFile)) return;
  for (const line of fs.readFileSync(figuresFile, 'utf8').split('\n')) {
    if (line) rows.push(JSON.parse(line));
  }
  fs.rmSync(figuresFile);
}

// A Google Benchmark program's JSON report.
function benchmarks(what, name, args = []) {
  const out = run(what, path.join(build, 'bench', name), ['--benchmark_format=json', ...args]);
  if (out === null) return null;
  try {
    return JSON.parse(out.slice(out.indexOf('{'), out.lastIndexOf('}') + 1)).benchmarks;
  } catch {
    rows.push({ figure: what, value: 'no report read', target: '—', met: false });
    return null;
  }
}

const ms = (value) => `${value.toFixed(1)} ms`;

// The page's size, as its build reports it.
{
  const dist = path.join(build, 'page', 'dist');
  const source = path.join(os.tmpdir(), `kelo-bench-page-${process.pid}.cpp`);
  const out = run('page size', process.execPath, [
    path.join(root, 'ui', 'scripts', 'embed.mjs'),
    dist,
    source,
  ]);
  fs.rmSync(source, { force: true });
  const found = out && /script \+ style ([\d.]+) KB.*all \d+ files ([\d.]+) KB/.exec(out);
  if (found) {
    const [code, all] = [Number(found[1]), Number(found[2])];
    rows.push({
      figure: 'page, script + style, compressed',
      value: `${code} KB`,
      target: 'under 60 KB',
      met: code < 60,
    });
    rows.push({
      figure: 'page, all files, compressed',
      value: `${all} KB`,
      target: 'under 200 KB',
      met: all < 200,
    });
  }
}

{
  const found = benchmarks('activity tally', 'bench_activity');
  const first = found?.find((b) => b.name.startsWith('FirstCallAgainstWc'));
  const later = found?.find((b) => b.name.startsWith('LaterCallWith1000AppendedLines'));
  if (first) {
    rows.push({
      figure: 'first `activity` call on a 1 GiB log, to `wc -l` (median of 5 turns)',
      value:
        `${first.ratio.toFixed(2)}× (${ms(first.first_ms)} to ${ms(first.wc_ms)}; CPU ` +
        `${ms(first.first_cpu_ms)} on all cores to ${ms(first.wc_cpu_ms)})`,
      target: '1.1× or less',
      met: first.ratio <= 1.1,
    });
  }
  if (later) {
    const value = later.real_time;
    rows.push({
      figure: '`activity` call finding 1,000 appended lines',
      value: ms(value),
      target: 'under 5 ms',
      met: value < 5,
    });
  }
}

{
  const found = benchmarks('approval round trip', 'bench_approval_round_trip');
  const loaded = found?.find((b) => b.pending === 1000);
  if (loaded) {
    rows.push({
      figure: 'approval round trip with 1,000 waiting, p99',
      value: `${Math.round(loaded.p99_us)} µs (p50 ${Math.round(loaded.p50_us)} µs)`,
      target: 'under 1 ms',
      met: loaded.p99_us < 1000,
    });
  }
}

{
  const found = benchmarks('worker lines', 'bench_worker_lines', ['--benchmark_min_time=1']);
  const lines = found?.find((b) => b.name.startsWith('BM_WorkerLines'));
  if (lines) {
    const perSecond = lines.items_per_second;
    rows.push({
      figure: 'worker lines through the supervisor',
      value: `${Math.round(perSecond).toLocaleString('en')} lines/s`,
      target: 'at least 200,000 lines/s',
      met: perSecond >= 200_000,
    });
  }
}

const kelo = path.join(build, 'kelo');
const fakeWorker = path.join(root, 'tests', 'fixtures', 'worker', 'worker.mjs');
const withProgram = { env: { KELO_FAKE_WORKER: fakeWorker } };

run(
  'the shell beside a bare web view',
  display[0],
  [
    ...display.slice(1),
    process.execPath,
    path.join(here, 'shell_cost.mjs'),
    kelo,
    '2',
    '10',
    path.join(build, 'bench', 'bench_bare_view'),
  ],
  withProgram,
);
takeFigures();
run('approval dialog', display[0], [
  ...display.slice(1),
  process.execPath,
  path.join(here, 'approval_dialog.mjs'),
  kelo,
  '20',
]);
takeFigures();
run('activity screen', process.execPath, [path.join(here, 'activity_page.mjs'), '5']);
takeFigures();
run('model search', process.execPath, [path.join(here, 'model_search.mjs'), '2']);
takeFigures();
run(
  'a rule changed in Settings',
  display[0],
  [...display.slice(1), process.execPath, path.join(here, 'rule_change.mjs'), kelo, '3'],
  withProgram,
);
takeFigures();

const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const cell = (text) => String(text).replaceAll('|', '\\|');
const table = [
  '| figure | target | measured | met |',
  '|---|---|---|---|',
  ...rows.map(
    (row) =>
      `| ${cell(row.figure)} | ${cell(row.target)} | ${cell(row.value)} | ` +
      `${row.met === null ? '—' : row.met ? 'yes' : '**no**'} |`,
  ),
].join('\n');
const report =
  `# Last benchmark run\n\n${new Date().toISOString()}, ${os.cpus().length} CPUs, ` +
  `load average at the end ${load}; one short run each (\`make bench\`).\n\n${table}\n`;
fs.writeFileSync(path.join(here, 'last-run.md'), report);
console.log(`\n${table}\n\n[bench] written to bench/last-run.md`);
