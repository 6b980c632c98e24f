// The real panel window under a window manager: pinned to the work area's top-right corner and
// kept above while the service sign-in runs, then put back; and the folder chooser.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  focusWindow,
  keptAbove,
  makeWorld,
  outerFrame,
  Session,
  startWindowManager,
  visiblePanels,
  waitFor,
  workArea,
  writeScenario,
  xdotool,
} from './driver.mjs';

const chooserTitle = 'Choose the folder Kelo may work in';

function visibleChoosers() {
  const found = xdotool('search', '--onlyvisible', '--name', `^${chooserTitle}$`);
  return found.code === 0 && found.out ? found.out.split('\n') : [];
}

describe('the panel window', () => {
  let world;
  let windowManager;
  let session;

  before(async () => {
    windowManager = startWindowManager();
    world = makeWorld('window');
    writeScenario(world, {
      paired: true,
      // A sign-in that shows its code and waits until it is cancelled.
      signin: {
        steps: [{ json: { url: 'https://login.example/device', userCode: 'WXYZ-1234' } }],
        exit: 'stay',
      },
    });
    session = await Session.startWithPage(world);
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    await windowManager.stop();
    world.cleanup();
  });

  test('the sign-in pins the panel top-right and keeps it above; its end puts it back', async () => {
    const [panel] = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    const placed = await waitFor('the window manager to frame the panel', () => outerFrame(panel));
    const area = await waitFor('the work area', () => workArea());
    assert.equal(keptAbove(panel), false);

    assert.deepEqual(await session.invoke('sign_in_kelo', {}), { ok: null });
    // 24 pixels in from the right and top edges at scale 1.
    const pinned = {
      ...placed,
      x: area.x + area.width - placed.width - 24,
      y: area.y + 24,
    };
    await waitFor(
      'the panel to be pinned',
      () => JSON.stringify(outerFrame(panel)) === JSON.stringify(pinned) && keptAbove(panel),
    );

    assert.deepEqual(await session.invoke('cancel_sign_in', {}), { ok: null });
    await waitFor(
      'the panel to be put back',
      () => JSON.stringify(outerFrame(panel)) === JSON.stringify(placed) && !keptAbove(panel),
    );
  });

  // Calls pick_root, answers the chooser with `answer` (the chooser's window), and resolves
  // with pick_root's reply once the panel is back.
  async function pickRoot(answer) {
    await session.execute(
      `window.__picked = null;
       window.__KELO__.invoke('pick_root', {}).then(
         (ok) => { window.__picked = { ok }; },
         (error) => { window.__picked = { error }; });`,
    );
    const [chooser] = await waitFor('the folder chooser', () => {
      const found = visibleChoosers();
      return found.length === 1 && found;
    });
    // The panel steps aside while the chooser asks.
    await waitFor('the panel to hide', () => visiblePanels().length === 0);
    await focusWindow(chooser);
    answer();
    const picked = await waitFor('pick_root to answer', () =>
      session.execute('return window.__picked;'),
    );
    await waitFor('the folder chooser to go', () => visibleChoosers().length === 0);
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
    return picked;
  }

  test('pick_root: cancelling the folder chooser answers null and changes nothing', async () => {
    const rules = path.join(world.env.KELO_HOME, 'policy.json');
    const picked = await pickRoot(() => xdotool('key', '--clearmodifiers', 'Escape'));
    assert.deepEqual(picked, { ok: null });
    assert.equal(fs.existsSync(rules), false);
  });

  test('pick_root: the folder chosen becomes the only root', async () => {
    const folder = path.join(world.root, 'work here');
    fs.mkdirSync(folder);
    const picked = await pickRoot(() => {
      // Out of the recent files to the home folder, then the folder's path in the location
      // entry: with its closing "/" typed, nothing is left for the entry to complete.
      xdotool('key', '--clearmodifiers', 'alt+Home');
      xdotool('key', '--clearmodifiers', 'ctrl+l');
      xdotool('type', '--delay', '20', folder + '/');
      xdotool('key', 'Return');
    });
    assert.deepEqual(picked, { ok: null });
    const rules = JSON.parse(
      fs.readFileSync(path.join(world.env.KELO_HOME, 'policy.json'), 'utf8'),
    );
    assert.deepEqual([rules.roots, rules.defaultCwd], [[folder], folder]);
  });
});
