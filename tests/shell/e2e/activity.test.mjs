// The activity screen in the real program: runs read from the Kelo home's audit.log, grouped by
// day with their refusals, and a rule changed from an action's page written to the rules file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  makeWorld,
  output,
  Session,
  waitFor,
  writeScenario,
  pairedProbe,
} from './driver.mjs';

// A paired machine with one AI and the rules file in the Kelo home.
const probe = (world) =>
  pairedProbe(world, {
    apps: [{ id: 'app-notes', name: 'Notes', pairedAt: '2026-11-02T09:12:00Z' }],
    policy: { allowTools: ['Read'], askTools: ['Bash'] },
  });

// Two runs: one a minute ago, one at 23:30 yesterday with a refused command; oldest line first,
// as the worker writes them.
function auditLines() {
  const now = new Date();
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const late = (minutes) => new Date(midnight.getTime() - minutes * 60_000).toISOString();
  const recent = (minutes) =>
    new Date(Math.max(midnight.getTime() + 60_000, now.getTime() - minutes * 60_000)).toISOString();
  const line = (fields) => JSON.stringify(fields);
  const yesterday = { runId: 'run-y', appId: 'app-notes' };
  const today = { runId: 'run-t', appId: 'app-notes' };
  return [
    line({ at: late(30), kind: 'run', app: 'Notes', runtime: 'claude', task: '', ...yesterday }),
    line({
      at: late(29),
      event: 'tool',
      tool: 'Bash',
      input: { command: 'npm test' },
      ...yesterday,
    }),
    line({
      at: late(28),
      event: 'tool',
      tool: 'Bash',
      input: { command: 'rm -rf build' },
      cwd: '/srv/notes',
      decision: 'deny',
      via: 'desktop',
      ...yesterday,
    }),
    line({ at: late(27), kind: 'run_end', ok: false, ...yesterday }),
    line({
      at: recent(3),
      kind: 'run',
      app: 'Notes',
      runtime: 'claude',
      task: 'Tidy the docs',
      ...today,
    }),
    line({
      at: recent(2),
      event: 'tool',
      tool: 'Read',
      input: { file_path: '/srv/notes/a.md' },
      ...today,
    }),
    line({ at: recent(1), kind: 'run_end', ok: true, ...today }),
  ];
}

const texts = (session, selector) =>
  session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);`,
    [selector],
  );

describe('the activity screen', () => {
  let world;
  let session;
  let rulesFile;

  before(async () => {
    world = makeWorld('activity');
    rulesFile = path.join(world.env.KELO_HOME, 'policy.json');
    fs.writeFileSync(
      rulesFile,
      JSON.stringify({ allowTools: ['Read'], askTools: ['Bash'], denyTools: [] }, null, 2),
    );
    fs.writeFileSync(
      path.join(world.env.KELO_HOME, 'audit.log'),
      auditLines()
        .map((l) => l + '\n')
        .join(''),
    );
    writeScenario(world, {
      paired: true,
      status: { steps: [{ json: probe(world) }] },
      serve: { steps: [{ out: '[kelo] worker up (fake)' }], exit: 'stay' },
    });
    session = await Session.startWithPage(world);
    await session.openPanel();
    await session.click('nav[aria-label="Sections"] button:nth-child(2)');
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    world.cleanup();
  });

  test('shows the runs of the log under "Today" and "Yesterday", with the refusal', async () => {
    await waitFor('the runs by day', async () => {
      const heads = await texts(session, '#activity-runs-panel .group-head h2');
      return JSON.stringify(heads) === JSON.stringify(['Today', 'Yesterday']);
    });
    assert.deepEqual(await texts(session, '#activity-runs-panel .row-name'), [
      'Tidy the docs',
      'Worked for Notes',
    ]);
    assert.deepEqual(await texts(session, '#activity-runs-panel .row-sub'), [
      'Notes · Claude Code · 1 action',
      'Notes · Claude Code · 2 actions · Failed · 1 denied',
    ]);
    assert.deepEqual(await texts(session, '#activity-runs-panel .row-sub .warn-word'), [
      'Failed',
      '1 denied',
    ]);
    await session.screenshot(path.join(output, 'activity-runs.png'));
  });

  test("changing the rule on an action's page writes the rules file", async () => {
    await session.click('#activity-machine');
    await waitFor('every action on this computer', async () => {
      const names = await texts(session, '#activity-machine-panel .row-name');
      return names.length === 3 && names;
    });
    await session.execute(
      `[...document.querySelectorAll('#activity-machine-panel .row-button')]
         .find((b) => b.textContent.includes('Ran rm -rf build')).click();`,
    );
    await waitFor('the action page', () =>
      session.execute(`return !!document.querySelector('.activity-item h1');`),
    );
    assert.equal(
      await session.execute(`return document.querySelector('.activity-item h1').textContent;`),
      'Ran rm -rf build',
    );
    await session.click('.activity-item .picker-button');
    await waitFor('the rule picker', () =>
      session.execute(`return document.querySelectorAll('[role="option"]').length === 3;`),
    );
    await session.click('[role="option"]:nth-child(3)');
    const rules = await waitFor('the rules file to change', () => {
      const saved = JSON.parse(fs.readFileSync(rulesFile, 'utf8'));
      return saved.denyTools?.includes('Bash') && saved;
    });
    assert.deepEqual(rules.askTools, []);
    assert.deepEqual(rules.allowTools, ['Read']);
    await session.screenshot(path.join(output, 'activity-item.png'));
  });
});
