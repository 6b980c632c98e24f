// What the desktop shell costs: time from start to the page's loaded first frame, the memory
// of the program with WebKit's processes once idle (PSS), and idle CPU and wake-ups over a
// quiet minute. Runs the real program (an automation build) under a virtual display, and in
// turns with it a bare web view (bench/bare_view, built as bench_bare_view) started the same
// way, and prints the program's figures as ratios to the bare view's:
//
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
//     node bench/shell_cost.mjs build/test/kelo [runs] [idle seconds] [bare view]
//
// Set WEBKIT_DISABLE_DMABUF_RENDERER or WEBKIT_DISABLE_COMPOSITING_MODE around it to compare.
//
// A first, unmeasured start brings up what a desktop session already runs (the accessibility
// bus and registry, the desktop portal, which WebKit's sandboxed web process asks and waits
// for) and fills the page cache; a fresh session bus would otherwise charge their start-up to
// the first run. Besides wall time it prints the CPU time the program and the processes below
// it (WebKit's, the worker's) spent until the load event: on a machine shared with builds, that
// figure moves far less than wall time.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { recordFigure } from './figures.mjs';

process.env.KELO_BINARY = fs.realpathSync(process.argv[2] || 'build/test/kelo');
const runs = Number(process.argv[3] || 5);
const idleSeconds = Number(process.argv[4] || 60);
const bareView = process.argv[5] ? fs.realpathSync(process.argv[5]) : null;
const { endLeftovers, makeWorld, Session, waitFor } = await import('../tests/shell/e2e/driver.mjs');

const ticksPerSecond = 100;
const bootTime = Number(/btime (\d+)/.exec(fs.readFileSync('/proc/stat', 'utf8'))[1]);

function stat(pid) {
  const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return {
    parent: Number(fields[1]),
    cpu: Number(fields[11]) + Number(fields[12]),
    start: Number(fields[19]),
  };
}

function programPid(world) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === world.program) return Number(entry);
    } catch {}
  }
  return 0;
}

// The program and every process below it (WebKit's web and network processes).
function tree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { parent } = stat(entry);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {}
  }
  const all = [];
  const walk = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) || []) walk(child);
  };
  walk(root);
  return all;
}

function pssOf(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(/Pss:\s+(\d+)/.exec(rollup)[1]) / 1024;
  } catch {
    return 0;
  }
}

function pssMegabytes(pids) {
  return pids.reduce((sum, pid) => sum + pssOf(pid), 0);
}

// A process's name, the program's own standing for all of its copies.
function nameOf(pid, program) {
  try {
    if (fs.readlinkSync(`/proc/${pid}/exe`) === program) return 'the program';
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

// `value` of each process summed by name: the figure split by process.
function byName(pids, program, value) {
  const sums = new Map();
  for (const pid of pids) {
    const name = nameOf(pid, program);
    sums.set(name, (sums.get(name) ?? 0) + value(pid));
  }
  return sums;
}

// Every thread's voluntary and involuntary switches (each a wake-up or a preemption), by thread.
function switches(pid) {
  const counts = new Map();
  for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/task/${thread}/status`, 'utf8');
      counts.set(
        thread,
        Number(/^voluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]) +
          Number(/^nonvoluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]),
      );
    } catch {}
  }
  return counts;
}

// Switches between two snapshots, over the threads that lived through both.
function wakeupsBetween(before, after) {
  let count = 0;
  for (const [thread, then] of before) {
    if (after.has(thread)) count += after.get(thread) - then;
  }
  return count;
}

// One start of `program` in a world of its own: its wall time and CPU time to the page's load
// event and, when `idle` is set, its idle figures over that many seconds.
async function measure(program, idleFor) {
  const world = makeWorld('bench');
  if (program) {
    world.program = `${world.program}-${path.basename(program)}`;
    fs.copyFileSync(program, world.program);
    fs.chmodSync(world.program, 0o755);
  }
  const session = await Session.start(world);
  try {
    const pid = await waitFor('the program', () => programPid(world));
    // WebKitGTK keeps no paint timing entries: the load event's end (the page's script has run
    // and its first frame is due) stands for the first paint.
    // A loaded machine may take far longer than a test would wait: this one waits two minutes.
    const paint = await waitFor(
      'the page to load',
      () =>
        session.execute(
          `const [entry] = performance.getEntriesByType('navigation');
         return entry && entry.loadEventEnd > 0 ? performance.timeOrigin + entry.loadEventEnd : 0;`,
        ),
      120_000,
    );
    const atLoad = tree(pid);
    const cpu = atLoad.reduce((sum, p) => sum + stat(p).cpu, 0);
    const started = (bootTime + stat(pid).start / ticksPerSecond) * 1000;
    const measured = {
      wall: paint - started,
      cpu: (cpu / ticksPerSecond) * 1000,
      cpuByProcess: byName(atLoad, world.program, (p) => (stat(p).cpu / ticksPerSecond) * 1000),
    };
    if (idleFor) {
      await delay(5000);
      const pids = tree(pid);
      const cpuBefore = pids.reduce((sum, p) => sum + stat(p).cpu, 0);
      const ownBefore = stat(pid).cpu;
      const wakeBefore = switches(pid);
      await delay(idleFor * 1000);
      const cpuAfter = pids.reduce((sum, p) => sum + stat(p).cpu, 0);
      measured.idle = {
        pss: pssMegabytes(pids),
        pssByProcess: byName(pids, world.program, pssOf),
        processes: pids.length,
        cpuPercent: ((cpuAfter - cpuBefore) / ticksPerSecond / idleFor) * 100,
        ownCpuTicks: stat(pid).cpu - ownBefore,
        ownWakeups: wakeupsBetween(wakeBefore, switches(pid)),
      };
    }
    return measured;
  } finally {
    await session.close();
    await endLeftovers(world);
    world.cleanup();
  }
}

// Kelo and the bare view in turns, each turn's order swapped, after one unmeasured start of each.
const kelo = [];
const bare = [];
for (let run = -1; run < runs; run += 1) {
  const last = run === runs - 1;
  const order = run % 2 === 0 || !bareView ? ['kelo', 'bare'] : ['bare', 'kelo'];
  for (const which of order) {
    if (which === 'bare' && !bareView) continue;
    const measured = await measure(which === 'bare' ? bareView : null, last ? idleSeconds : 0);
    if (run >= 0) (which === 'bare' ? bare : kelo).push(measured);
  }
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const list = (values, unit) => values.map((v) => v.toFixed(0)).join(', ') + ` ${unit}`;
function describe(name, samples) {
  const walls = samples.map((s) => s.wall);
  const cpus = samples.map((s) => s.cpu);
  const { idle } = samples.at(-1);
  console.log(`${name}:`);
  console.log(
    `  start to the page's load event: median ${median(walls).toFixed(0)} ms (runs: ${list(walls, 'ms')})`,
  );
  console.log(
    `  CPU until the load event, the program and the processes below it: median ` +
      `${median(cpus).toFixed(0)} ms (runs: ${list(cpus, 'ms')})`,
  );
  console.log(
    `  idle: PSS ${idle.pss.toFixed(1)} MB across ${idle.processes} processes; ` +
      `CPU ${idle.cpuPercent.toFixed(2)} % of one core over ${idleSeconds} s; ` +
      `the program's own process: ${idle.ownCpuTicks} CPU ticks, ${idle.ownWakeups} context switches`,
  );
}
// Each process's median CPU until the load event and its idle PSS, by name.
function processes(samples) {
  const names = new Set(samples.flatMap((s) => [...s.cpuByProcess.keys()]));
  const { pssByProcess } = samples.at(-1).idle;
  for (const name of pssByProcess.keys()) names.add(name);
  return [...names]
    .map((name) => {
      const cpu = median(samples.map((s) => s.cpuByProcess.get(name) ?? 0));
      const pss = pssByProcess.get(name) ?? 0;
      return `${name} ${cpu.toFixed(0)} ms, ${pss.toFixed(1)} MB`;
    })
    .join('; ');
}
describe('Kelo', kelo);
console.log(`  by process (CPU until the load event, idle PSS): ${processes(kelo)}`);
if (bareView) {
  describe('the bare web view', bare);
  console.log(`  by process (CPU until the load event, idle PSS): ${processes(bare)}`);
  // Each turn's ratio, so that both sides of one meet the same load.
  const ratio = (key) => median(kelo.map((k, i) => k[key] / bare[i][key]));
  const ratios = {
    cpu: ratio('cpu'),
    wall: ratio('wall'),
    pss: kelo.at(-1).idle.pss / bare.at(-1).idle.pss,
  };
  console.log(
    `Kelo to the bare web view (median of ${kelo.length} turns): start CPU ${ratios.cpu.toFixed(2)}×, ` +
      `start wall time ${ratios.wall.toFixed(2)}×, idle PSS ${ratios.pss.toFixed(2)}×`,
  );
  recordFigure({
    figure: `shell start CPU to a bare web view's (median of ${kelo.length} turns)`,
    value: `${ratios.cpu.toFixed(2)}× (${median(kelo.map((s) => s.cpu)).toFixed(0)} ms)`,
    target: '1.1× or less',
    met: ratios.cpu <= 1.1,
  });
  recordFigure({
    figure: `shell start wall time to a bare web view's (median of ${kelo.length} turns)`,
    value: `${ratios.wall.toFixed(2)}× (${median(kelo.map((s) => s.wall)).toFixed(0)} ms)`,
  });
  recordFigure({
    figure: "shell idle PSS to a bare web view's",
    value: `${ratios.pss.toFixed(2)}× (${kelo.at(-1).idle.pss.toFixed(0)} MB)`,
    target: '1.1× or less',
    met: ratios.pss <= 1.1,
  });
}
