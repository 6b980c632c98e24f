// The tray icon of the real program, read through a small StatusNotifierWatcher on the test's
// session bus: its menu, the state word following the status, "Pause" and "Resume", "Open Kelo",
// "Quit", and a desktop with no tray host at all.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  closeWindow,
  endLeftovers,
  isRunning,
  launchAgain,
  makeWorld,
  outerFrame,
  recordedWorker,
  runningCopies,
  startProgram,
  startTrayWatcher,
  startWindowManager,
  touchHomeFile,
  visiblePanels,
  waitFor,
  writeScenario,
  pairedProbe,
} from './driver.mjs';

const menuAtStart = ['Starting… (disabled)', '---', 'Open Kelo', 'Quit'];

// The worker's status answer for a paired machine.
const probe = (world) => pairedProbe(world, { runtimes: [] });

describe('the tray', () => {
  let world;
  let windowManager;
  let watcher;
  let program;

  before(async () => {
    windowManager = startWindowManager();
    watcher = await startTrayWatcher();
    world = makeWorld('tray');
    // The first status answer waits for the test, so the menu can be read before any status;
    // the served worker then reports what the test asks for, one file at a time.
    writeScenario(world, {
      status: { steps: [{ waitFile: 'status-go' }, { json: probe(world) }] },
      serve: {
        steps: [
          { out: '[kelo] worker up (fake)' },
          { waitFile: 'connect' },
          { out: '[kelo] paired with Test App' },
          { waitFile: 'drop' },
          { out: '[kelo] reconnecting in 5s' },
        ],
        exit: 'stay',
      },
    });
    program = startProgram(world);
  });

  after(async () => {
    if (watcher) await watcher.stop();
    // The worker the program left running goes too.
    await endLeftovers(world);
    await windowManager.stop();
    world.cleanup();
  });

  test('registers its item, whose menu starts with "Starting…"', async () => {
    await waitFor('the tray item to register', async () => {
      const items = await watcher.request('items');
      return items.length === 1;
    });
    assert.deepEqual(await watcher.menu(), menuAtStart);
  });

  test("the first line follows the status as the worker's state changes", async () => {
    const stateWord = async () => (await watcher.menu())[0];
    touchHomeFile(world, 'status-go');
    await waitFor(
      'the worker to run unconnected',
      async () => (await stateWord()) === 'Not reaching the broker (disabled)',
    );
    touchHomeFile(world, 'connect');
    await waitFor('the worker to serve', async () => (await stateWord()) === 'Serving (disabled)');
    touchHomeFile(world, 'drop');
    await waitFor(
      'the connection to drop',
      async () => (await stateWord()) === 'Not reaching the broker (disabled)',
    );
    // A connected computer's menu offers "Pause" above "Quit".
    assert.deepEqual((await watcher.menu()).slice(1), ['---', 'Open Kelo', 'Pause', 'Quit']);
  });

  test('"Pause" stops the worker and becomes "Resume", which starts it again', async () => {
    const menuIs = (expected) => async () =>
      JSON.stringify(await watcher.menu()) === JSON.stringify(expected);
    const before = await waitFor('the worker to be recorded', () => recordedWorker(world));
    assert.equal(await watcher.request('click', { label: 'Pause' }), true);
    await waitFor(
      'the paused menu',
      menuIs(['Paused (disabled)', '---', 'Open Kelo', 'Resume', 'Quit']),
    );
    await waitFor('the worker to stop', () => !isRunning(before));
    assert.equal(await watcher.request('click', { label: 'Resume' }), true);
    await waitFor('the worker to run again', async () => {
      const menu = await watcher.menu();
      return menu[0] !== 'Paused (disabled)' && menu[3] === 'Pause';
    });
    const after = await waitFor('the new worker to be recorded', () => {
      const worker = recordedWorker(world);
      return worker && worker !== before && isRunning(worker) && worker;
    });
    assert.ok(isRunning(after));
  });

  test('"Open Kelo" brings a closed panel back', async () => {
    const [panel] = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    const placed = await waitFor('the window manager to frame the panel', () => outerFrame(panel));
    await closeWindow(panel);
    await waitFor('the panel to hide', () => visiblePanels().length === 0);
    assert.equal(await watcher.request('click', { label: 'Open Kelo' }), true);
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
    // In the place it was closed in.
    await waitFor(
      'the panel in its place',
      () => JSON.stringify(outerFrame(panel)) === JSON.stringify(placed),
    );
  });

  test('"Quit" ends the program with code 0 and leaves the worker running', async () => {
    const worker = await waitFor('the worker to be recorded', () => recordedWorker(world));
    assert.ok(isRunning(worker), 'the worker runs before Quit');
    // The program may leave the bus before it answers the click.
    await watcher.request('click', { label: 'Quit' }).catch(() => {});
    const ended = await program.ended();
    assert.deepEqual(ended, { code: 0, signal: null }, program.stderr());
    assert.equal(runningCopies(world), 0);
    assert.ok(isRunning(worker), 'the worker outlives the program');
  });
});

describe('a desktop without a tray host', () => {
  let world;
  let watcher;

  before(() => {
    world = makeWorld('no-tray');
  });

  after(async () => {
    if (watcher) await watcher.stop();
    await endLeftovers(world);
    world.cleanup();
  });

  test('the program runs on; its item registers once a host appears, and Quit works', async () => {
    const program = startProgram(world);
    await waitFor('the panel on screen', () => visiblePanels().length === 1);
    await waitFor('the missing tray host to be noted', () =>
      program.stderr().includes('[kelo] no menu bar item: '),
    );
    const second = await launchAgain(world, ['kelo://show']);
    assert.deepEqual([second.code, second.signal], [0, null], second.stderr);
    assert.equal(runningCopies(world), 1);

    watcher = await startTrayWatcher();
    await waitFor('the tray item to register', async () => {
      const items = await watcher.request('items');
      return items.length === 1;
    });
    const unpaired = ['No machine connected (disabled)', ...menuAtStart.slice(1)];
    await waitFor('the menu of an unpaired machine', async () => {
      const menu = await watcher.menu();
      return JSON.stringify(menu) === JSON.stringify(unpaired);
    });
    await watcher.request('click', { label: 'Quit' }).catch(() => {});
    assert.deepEqual(await program.ended(), { code: 0, signal: null }, program.stderr());
  });
});
