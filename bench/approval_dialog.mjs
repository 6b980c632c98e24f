// The approval dialog in the real program: the time from a request line written to the approval
// socket to the dialog painted. Runs an automation build under a virtual display, with the fake
// worker serving (the socket is where the program tells its worker to ask):
//
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
//     node bench/approval_dialog.mjs build/test/kelo [requests]
//
// For each request the page watches for the dialog's heading to be added and notes the time of
// the first animation frame after it (the frame that paints it); the bench notes the time just
// before it writes the line. Both clocks are the wall clock (time origin plus the monotonic
// clock); their offset is measured by round trips before and after and printed with its bound.
// Each dialog is then answered "Not now" and the reply read, and the page is let settle before
// the next request. A few requests first warm the engine up and are not counted.
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { recordFigure } from './figures.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.KELO_BINARY = fs.realpathSync(process.argv[2] || 'build/test/kelo');
process.env.KELO_FAKE_WORKER ??= path.join(here, '..', 'tests', 'fixtures', 'worker', 'worker.mjs');
const requests = Number(process.argv[3] || 50);
const warmUp = 5;
const { approvalClient, approverSocket, endLeftovers, makeWorld, Session, waitFor, writeScenario } =
  await import('../tests/shell/e2e/driver.mjs');

const now = () => performance.timeOrigin + performance.now();
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
const ms = (value) => `${value.toFixed(1)} ms`;

const world = makeWorld('bench-approval');
writeScenario(world, {
  paired: true,
  serve: { steps: [{ out: '[kelo] worker up (fake)' }], exit: 'stay' },
});
let session;
try {
  session = await Session.startWithPage(world);
  const socket = await approverSocket(world);
  await session.execute(
    `const seen = new WeakSet();
     window.__painted = [];
     new MutationObserver(() => {
       const heading = document.getElementById('approval-title');
       if (!heading || seen.has(heading)) return;
       seen.add(heading);
       requestAnimationFrame(() => {
         window.__painted.push(performance.timeOrigin + performance.now());
       });
     }).observe(document.body, { childList: true, subtree: true });`,
  );

  // The page's clock minus ours, from the round trip that bounds it most tightly.
  async function clockOffset() {
    let best = null;
    for (let round = 0; round < 20; round += 1) {
      const sent = now();
      const theirs = await session.execute('return performance.timeOrigin + performance.now();');
      const back = now();
      const bound = (back - sent) / 2;
      if (!best || bound < best.bound) best = { offset: theirs - (sent + back) / 2, bound };
    }
    return best;
  }
  const before = await clockOffset();

  const samples = [];
  for (let index = 0; index < warmUp + requests; index += 1) {
    const client = await approvalClient(socket);
    const approvalId = `bench-${index}`;
    const line = JSON.stringify({
      approvalId,
      runId: 'bench-run',
      tool: 'Bash',
      input: { command: `npm test -- --shard ${index}`, timeout: 120000 },
      cwd: '/home/sam/projects/site',
      kind: 'tool',
      app: 'Notes',
    });
    const written = now();
    await client.send(line);
    const painted = await waitFor(
      `the dialog for ${approvalId}`,
      async () => {
        const times = await session.execute('return window.__painted;');
        return times.length > index && times[index];
      },
      20000,
    );
    if (index >= warmUp) samples.push(painted - written);
    // The answers take a press once armed, as a person reads before answering.
    await waitFor(
      `the answers for ${approvalId} armed`,
      () =>
        session.execute("return document.querySelector('.approval-foot:not(.arming)') !== null;"),
      20000,
    );
    await session.execute(
      `[...document.querySelectorAll('.approval-foot button')]
         .find((button) => button.textContent === 'Not now').click();`,
    );
    const reply = JSON.parse(await client.reply);
    if (reply.approvalId !== approvalId || reply.decision !== 'deny') {
      throw new Error(`unexpected reply ${JSON.stringify(reply)}`);
    }
    // The answer reloads the activity; let that settle before the next request.
    await delay(150);
  }
  const after = await clockOffset();

  // The page's times are on its clock: take the offset away.
  const offset = (before.offset + after.offset) / 2;
  const bound = Math.max(before.bound, after.bound) + Math.abs(before.offset - after.offset) / 2;
  const latencies = samples.map((sample) => sample - offset);
  const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(
    `request line written → dialog painted, ${latencies.length} requests: ` +
      `p50 ${ms(percentile(latencies, 50))}, p95 ${ms(percentile(latencies, 95))}, ` +
      `min ${ms(Math.min(...latencies))}, max ${ms(Math.max(...latencies))} ` +
      `(clock offset ${ms(offset)} ± ${ms(bound)}; load average ${load})`,
  );
  const p50 = percentile(latencies, 50);
  recordFigure({
    figure: `request line to the approval dialog painted, p50 of ${latencies.length}`,
    value: `${ms(p50)} (p95 ${ms(percentile(latencies, 95))})`,
    target: 'p50 under 50 ms',
    met: p50 < 50,
  });
} finally {
  if (session) await session.close();
  await endLeftovers(world);
  world.cleanup();
}
