// A rule picked in Settings → Permissions, through the real program (an automation build) with
// the fake worker: the time from the pick to the row showing the new word, and where it goes.
//
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
//     node bench/rule_change.mjs build/test/kelo [rounds]
//
// Each round flips "Read and search files" between "Always allowed" and "Never allowed" and
// stamps, on the wall clock: the pick (the option's click in the page), the rules file saved (its
// modification time), the serving worker restarted and the status probe started (a file each
// fake worker run writes first thing, once Node is up and has read its scenario), the `kelo://status`
// record holding the new rule heard by the page, the row's picker showing the new word (a
// mutation observer), and the frame after it painted (two animation frames later). The fake
// worker is a Node process like the real one: its start-up is the real one's floor, not its cost.
import fs from 'node:fs';
import path from 'node:path';
import { recordFigure } from './figures.mjs';

process.env.KELO_BINARY = fs.realpathSync(process.argv[2] || 'build/test/kelo');
process.env.KELO_FAKE_WORKER ??= path.resolve('tests/fixtures/worker/worker.mjs');
const rounds = Number(process.argv[3] || 10);
const { endLeftovers, makeWorld, Session, waitFor, writeScenario } =
  await import('../tests/shell/e2e/driver.mjs');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const world = makeWorld('bench-rules');
const home = world.env.KELO_HOME;
const rulesFile = path.join(home, 'policy.json');
fs.writeFileSync(rulesFile, JSON.stringify({ allowTools: ['Read', 'Glob', 'Grep'] }, null, 2));
writeScenario(world, {
  paired: true,
  status: {
    steps: [
      { writeFile: 'probe-started', content: '' },
      {
        probe: {
          version: '0.0.0-fake',
          paired: true,
          broker: null,
          app: null,
          apps: [{ id: 'app-notes', name: 'Notes', pairedAt: '2026-11-02T09:12:00Z' }],
          serving: [],
          runtimes: [
            {
              id: 'claude',
              displayName: 'Claude Code',
              costClass: 'subscription',
              authenticated: true,
            },
          ],
          unusable: [],
          policy: {
            path: rulesFile,
            roots: [],
            allowTools: [],
            askTools: [],
            denyTools: [],
            maxConcurrency: 1,
          },
          service: { state: 'running' },
          owner: { signedIn: true },
        },
      },
    ],
  },
  serve: { steps: [{ writeFile: 'serve-started', content: '' }], exit: 'stay' },
});

const mtime = (file) => fs.statSync(file).mtimeMs;
let session;
try {
  session = await Session.startWithPage(world);
  await waitFor('the splash', () =>
    session.execute(
      `const go = document.querySelector('.splash-go'); return !!go && !go.disabled;`,
    ),
  );
  await session.click('.splash-go');
  await waitFor('the panel', () =>
    session.execute(`return !!document.querySelector('nav[aria-label="Sections"]');`),
  );
  await session.click('nav[aria-label="Sections"] button:nth-child(3)');
  await session.click('#settings-rules');
  await waitFor('the rules', () =>
    session.execute(`return !!document.querySelector('#settings-rules-panel .picker-button');`),
  );

  const samples = [];
  for (let round = 0; round < rounds + 1; round += 1) {
    const to = round % 2 === 0 ? 'Never' : 'Always';
    const sentence = to === 'Never' ? 'Never allowed' : 'Always allowed';
    await waitFor('the page at rest', () =>
      session.execute(
        `return !document.querySelector('#settings-rules-panel .picker-button').disabled;`,
      ),
    );
    // Opens the picker, then in one script: arms the watchers and clicks the option.
    await session.click('#settings-rules-panel .picker-button');
    await waitFor('the options', () =>
      session.execute(`return document.querySelectorAll('[role="option"]').length === 3;`),
    );
    await session.execute(
      `const [to, sentence] = arguments;
       const stamps = (window.__stamps = {});
       const unlisten = window.__KELO__.listen('kelo://status', (record) => {
         const read = record?.policy?.denyTools?.includes('Read');
         if ((to === 'Never') === !!read && !stamps.status) { stamps.status = Date.now(); unlisten(); }
       });
       const button = document.querySelector('#settings-rules-panel .picker-button');
       const seen = () => {
         const now = document.querySelector('#settings-rules-panel .picker-button');
         if (now?.getAttribute('aria-label') === 'Read and search files: ' + to) {
           stamps.shown = Date.now();
           observer.disconnect();
           requestAnimationFrame(() => requestAnimationFrame(() => { stamps.painted = Date.now(); }));
         }
       };
       const observer = new MutationObserver(seen);
       observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
       const option = [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent === sentence);
       stamps.pick = Date.now();
       option.click();`,
      [to, sentence],
    );
    const stamps = await waitFor('the row to show the new word', () =>
      session.execute(`return window.__stamps.painted ? window.__stamps : null;`),
    );
    const saved = mtime(rulesFile);
    // The restarted worker's Node may come up after the probe's: it is not on the way to the
    // row, so it is waited for here and reported beside the rest.
    const served = await waitFor('the restarted worker', () => {
      const at = mtime(path.join(home, 'serve-started'));
      return at >= saved && at;
    });
    const probed = mtime(path.join(home, 'probe-started'));
    // File times come from the kernel's coarse clock, up to a tick (4 ms) behind the others.
    if (saved < stamps.pick - 10 || served < saved || probed < saved) {
      throw new Error(
        `a stage was not stamped in this round: ${JSON.stringify({ pick: stamps.pick, saved, served, probed })}`,
      );
    }
    const stages = {
      saved: saved - stamps.pick,
      served: served - saved,
      probed: probed - saved,
      status: stamps.status - probed,
      shown: stamps.shown - stamps.status,
      painted: stamps.painted - stamps.shown,
      total: stamps.painted - stamps.pick,
    };
    // The first round warms the program and the engine up and is not counted.
    if (round > 0) samples.push(stages);
  }
  const line = (key, what) => {
    const values = samples.map((s) => s[key]);
    console.log(
      `${what.padEnd(46)} median ${median(values).toFixed(0).padStart(5)} ms ` +
        `(${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`,
    );
  };
  console.log(`${samples.length} rounds`);
  line('saved', 'pick → rules file saved');
  line('served', 'saved → restarted worker running its script');
  line('probed', 'saved → status probe running its script');
  line('status', 'probe running → kelo://status in the page');
  line('shown', 'kelo://status → row shows the word');
  line('painted', 'row shows the word → painted (two frames)');
  line('total', 'pick → painted');
  recordFigure({
    figure: `a rule changed in Settings, pick to painted (median of ${samples.length})`,
    value: `${median(samples.map((s) => s.total)).toFixed(0)} ms`,
  });
} finally {
  if (session) await session.close();
  await endLeftovers(world);
  world.cleanup();
}
