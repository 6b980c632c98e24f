// Settings and the apps in the real program: a rule picked in Settings → Permissions and the run
// limit written to the rules file and the worker restarted with them, "Change…" answered in the
// desktop's folder chooser, one app disconnected from its page, and the whole machine
// disconnected from its sheet.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  focusWindow,
  makeWorld,
  output,
  pairedProbe,
  Session,
  startWindowManager,
  visiblePanels,
  waitFor,
  workerCalls,
  writeScenario,
  xdotool,
} from './driver.mjs';

const chooserTitle = 'Choose the folder Kelo may work in';

// Two apps served, signed in, with the rules file in the Kelo home; the fake worker reads the
// rules from that file for each probe, as the worker does.
function probe(world) {
  const serving = (id, name) => ({
    id,
    name,
    environment: 'production',
    broker: 'https://broker.example',
    refused: false,
    live: true,
  });
  return pairedProbe(world, {
    broker: 'https://broker.example',
    apps: [
      { id: 'app-notes', name: 'Notes', pairedAt: '2026-11-02T09:12:00Z' },
      { id: 'app-sketch', name: 'Sketch Pad', pairedAt: '2026-12-01T16:40:00Z' },
    ],
    serving: [serving('app-notes', 'Notes'), serving('app-sketch', 'Sketch Pad')],
    service: { state: 'running' },
    owner: { signedIn: true, operator: false },
  });
}

const initialRules = {
  allowTools: ['Read', 'Glob', 'Grep'],
  askTools: ['Bash', 'Write', 'Edit'],
  denyTools: [],
  extra: { kept: true },
  maxConcurrency: 2,
  roots: ['/srv/start'],
};

const texts = (session, selector) =>
  session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);`,
    [selector],
  );

const label = (session, selector) =>
  session.execute(`return document.querySelector(arguments[0])?.getAttribute('aria-label');`, [
    selector,
  ]);

// The rules file as each serving worker saw it when it started, oldest first.
function rulesSeenByWorkers(world) {
  try {
    return fs
      .readFileSync(path.join(world.env.KELO_HOME, 'fake-worker.rules.jsonl'), 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  } catch {
    return [];
  }
}

const serveRuns = (world) => workerCalls(world).filter((args) => args.length === 0).length;

function visibleChoosers() {
  const found = xdotool('search', '--onlyvisible', '--name', `^${chooserTitle}$`);
  return found.code === 0 && found.out ? found.out.split('\n') : [];
}

describe('settings and apps', () => {
  let world;
  let windowManager;
  let session;
  let rulesFile;

  // Picks `choice` (an option's text) in the picker whose accessible name starts with `name`.
  async function pick(name, choice) {
    await session.execute(
      `[...document.querySelectorAll('.picker-button')]
         .find((b) => b.getAttribute('aria-label').startsWith(arguments[0])).click();`,
      [name],
    );
    await waitFor('the picker to open', () =>
      session.execute(`return document.querySelectorAll('[role="option"]').length > 0;`),
    );
    await session.execute(
      `[...document.querySelectorAll('[role="option"]')]
         .find((o) => o.textContent === arguments[0]).click();`,
      [choice],
    );
  }

  async function settingsTab(id) {
    await session.click('nav[aria-label="Sections"] button:nth-child(3)');
    await session.click(`#settings-${id}`);
    await waitFor(`the ${id} tab`, () =>
      session.execute(`return !!document.querySelector('#settings-${id}-panel');`),
    );
  }

  before(async () => {
    windowManager = startWindowManager();
    world = makeWorld('settings');
    rulesFile = path.join(world.env.KELO_HOME, 'policy.json');
    fs.writeFileSync(rulesFile, JSON.stringify(initialRules, null, 2));
    writeScenario(world, {
      paired: true,
      status: { steps: [{ probe: probe(world) }] },
      serve: { steps: [{ snapshotRules: true }, { out: '[kelo] worker up (fake)' }], exit: 'stay' },
      forget: { steps: [{ forgetApp: true }, { json: { remaining: 1 } }] },
      reset: { steps: [{ resetPairing: true }] },
    });
    session = await Session.startWithPage(world);
    await session.openPanel();
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    await windowManager?.stop();
    world.cleanup();
  });

  test('"Never" for reading files is written to the rules file and the worker restarts with it', async () => {
    await settingsTab('rules');
    await waitFor(
      'the rules of the file',
      async () =>
        (await label(session, '#settings-rules-panel .picker-button')) ===
        'Read and search files: Always',
    );
    const runsBefore = serveRuns(world);
    await pick('Read and search files', 'Never allowed');
    await waitFor(
      'the row to show the new rule',
      async () =>
        (await label(session, '#settings-rules-panel .picker-button')) ===
        'Read and search files: Never',
    );
    const saved = JSON.parse(fs.readFileSync(rulesFile, 'utf8'));
    // Exactly that change: the three tools moved, everything else as it was.
    assert.deepEqual(saved, {
      allowTools: [],
      askTools: ['Bash', 'Write', 'Edit'],
      denyTools: ['Read', 'Glob', 'Grep'],
      extra: { kept: true },
      maxConcurrency: 2,
      permissionMode: 'ask',
      approver: 'desktop',
      roots: ['/srv/start'],
    });
    // The fake worker notes its run once Node has started it, which may be after the row.
    await waitFor('the worker to be restarted', () => serveRuns(world) > runsBefore);
    // The restarted worker may come up after the probe that drew the row.
    await waitFor(
      'the restarted worker to read the new rules',
      () => JSON.stringify(rulesSeenByWorkers(world).at(-1)) === JSON.stringify(saved),
    );
    await session.screenshot(path.join(output, 'settings-permissions.png'));
  });

  test('the run limit picker writes maxConcurrency', async () => {
    await settingsTab('machine');
    await pick('How many runs at a time', '6 tasks at a time');
    await waitFor('the row to read the new limit', async () =>
      (await texts(session, '#settings-machine-panel .row-name')).includes('6 tasks at a time'),
    );
    const saved = JSON.parse(fs.readFileSync(rulesFile, 'utf8'));
    assert.equal(saved.maxConcurrency, 6);
    assert.deepEqual(saved.denyTools, ['Read', 'Glob', 'Grep']);
    await waitFor(
      'the restarted worker to read the new limit',
      () => rulesSeenByWorkers(world).at(-1)?.maxConcurrency === 6,
    );
  });

  test('"Change…" asks the desktop for a folder, which becomes the first root', async () => {
    await settingsTab('rules');
    const folder = path.join(world.root, 'chosen folder');
    fs.mkdirSync(folder);
    await session.execute(
      `[...document.querySelectorAll('#settings-rules-panel button')]
         .find((b) => b.textContent === 'Change…').click();`,
    );
    const [chooser] = await waitFor('the folder chooser', () => {
      const found = visibleChoosers();
      return found.length === 1 && found;
    });
    await focusWindow(chooser);
    xdotool('key', '--clearmodifiers', 'alt+Home');
    xdotool('key', '--clearmodifiers', 'ctrl+l');
    xdotool('type', '--delay', '20', folder + '/');
    xdotool('key', 'Return');
    await waitFor('the folder chooser to go', () => visibleChoosers().length === 0);
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
    const shown = folder.replace(/^\/(?:Users|home)\/[^/]+(?=\/|$)/, '~');
    await waitFor('the folder row to show the folder', async () =>
      (await texts(session, '#settings-rules-panel .mono')).includes(shown),
    );
    const saved = JSON.parse(fs.readFileSync(rulesFile, 'utf8'));
    assert.deepEqual([saved.roots, saved.defaultCwd], [[folder], folder]);
    await waitFor(
      'the restarted worker to read the new root',
      () => JSON.stringify(rulesSeenByWorkers(world).at(-1)?.roots) === JSON.stringify([folder]),
    );
  });

  test("disconnecting one app from its page runs the worker's forget for it", async () => {
    await session.click('nav[aria-label="Sections"] button:nth-child(1)');
    await session.click('#status-apps');
    await waitFor(
      'both apps',
      async () =>
        JSON.stringify(await texts(session, '#status-apps-panel .row-name')) ===
        JSON.stringify(['Sketch Pad', 'Notes']),
    );
    await session.execute(
      `[...document.querySelectorAll('#status-apps-panel .row-button')]
         .find((b) => b.textContent.includes('Notes')).click();`,
    );
    await waitFor('the app page', () =>
      session.execute(`return !!document.querySelector('[aria-label="Disconnect Notes"]');`),
    );
    await session.click('[aria-label="Disconnect Notes"]');
    await waitFor('the app sheet', () =>
      session.execute(
        `return document.querySelector('[role="alertdialog"] h2')?.textContent === 'Stop serving Notes?';`,
      ),
    );
    await session.execute(
      `[...document.querySelectorAll('[role="alertdialog"] button')]
         .find((b) => b.textContent === 'Disconnect').click();`,
    );
    await waitFor(
      'the list without Notes',
      async () =>
        JSON.stringify(await texts(session, '#status-apps-panel .row-name')) ===
        JSON.stringify(['Sketch Pad']),
    );
    const forgets = workerCalls(world).filter((args) => args[0] === 'forget');
    assert.deepEqual(forgets, [['forget', '--app', 'app-notes']]);
    await session.screenshot(path.join(output, 'apps-after-disconnect.png'));
  });

  test('the machine disconnects from its sheet', async () => {
    await settingsTab('machine');
    await session.execute(
      `[...document.querySelectorAll('#settings-machine-panel .row-button')]
         .find((b) => b.textContent.includes('Disconnect this computer')).click();`,
    );
    await waitFor('the disconnect sheet', () =>
      session.execute(
        `return document.querySelector('[role="alertdialog"] h2')?.textContent === 'Disconnect this computer?';`,
      ),
    );
    await session.execute(
      `[...document.querySelectorAll('[role="alertdialog"] button')]
         .find((b) => b.textContent === 'Disconnect').click();`,
    );
    await waitFor('the sheet to close', () =>
      session.execute(`return !document.querySelector('[role="alertdialog"]');`),
    );
    assert.ok(workerCalls(world).some((args) => args.includes('--reset')));
    const status = await session.invoke('status', {});
    assert.equal(status.ok.paired, false);
    assert.equal(status.ok.running, false);
  });
});
