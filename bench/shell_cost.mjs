// What the desktop shell costs: time from start to the page's loaded first frame, the memory
// of the program with WebKit's processes once idle (PSS), and idle CPU and wake-ups over a
// quiet minute. Runs the real program (an automation build) under a virtual display:
//
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
//     node bench/shell_cost.mjs build/test/kelo [runs] [idle seconds]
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
import { setTimeout as delay } from 'node:timers/promises';

process.env.KELO_BINARY = fs.realpathSync(process.argv[2] || 'build/test/kelo');
const runs = Number(process.argv[3] || 5);
const idleSeconds = Number(process.argv[4] || 60);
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

function pssMegabytes(pids) {
  let kilobytes = 0;
  for (const pid of pids) {
    try {
      kilobytes += Number(
        /Pss:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1],
      );
    } catch {}
  }
  return kilobytes / 1024;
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

const paints = [];
const startCpu = [];
let idle;
for (let run = -1; run < runs; run += 1) {
  const world = makeWorld('bench');
  const session = await Session.start(world);
  try {
    const pid = await waitFor('the program', () => programPid(world));
    // WebKitGTK keeps no paint timing entries: the load event's end (the page's script has run
    // and its first frame is due) stands for the first paint.
    const paint = await waitFor('the page to load', () =>
      session.execute(
        `const [entry] = performance.getEntriesByType('navigation');
         return entry && entry.loadEventEnd > 0 ? performance.timeOrigin + entry.loadEventEnd : 0;`,
      ),
    );
    const cpu = tree(pid).reduce((sum, p) => sum + stat(p).cpu, 0);
    const started = (bootTime + stat(pid).start / ticksPerSecond) * 1000;
    if (run < 0) continue; // the warm-up start
    paints.push(paint - started);
    startCpu.push((cpu / ticksPerSecond) * 1000);
    if (run === runs - 1) {
      await delay(5000);
      const pids = tree(pid);
      const cpuBefore = pids.reduce((sum, p) => sum + stat(p).cpu, 0);
      const ownBefore = stat(pid).cpu;
      const wakeBefore = switches(pid);
      await delay(idleSeconds * 1000);
      const cpuAfter = pids.reduce((sum, p) => sum + stat(p).cpu, 0);
      idle = {
        pss: pssMegabytes(pids),
        processes: pids.length,
        cpuPercent: ((cpuAfter - cpuBefore) / ticksPerSecond / idleSeconds) * 100,
        ownCpuTicks: stat(pid).cpu - ownBefore,
        ownWakeups: wakeupsBetween(wakeBefore, switches(pid)),
      };
    }
  } finally {
    await session.close();
    endLeftovers(world);
    world.cleanup();
  }
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(
  `start to the page's load event: median ${median(paints).toFixed(0)} ms ` +
    `(runs: ${paints.map((p) => p.toFixed(0)).join(', ')} ms)`,
);
console.log(
  `CPU until the load event, the program and the processes below it: median ${median(startCpu).toFixed(0)} ms ` +
    `(runs: ${startCpu.map((p) => p.toFixed(0)).join(', ')} ms)`,
);
console.log(
  `idle: PSS ${idle.pss.toFixed(1)} MB across ${idle.processes} processes; ` +
    `CPU ${idle.cpuPercent.toFixed(2)} % of one core over ${idleSeconds} s; ` +
    `the program's own process: ${idle.ownCpuTicks} CPU ticks, ${idle.ownWakeups} context switches`,
);
