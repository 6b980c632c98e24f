// The real panel window under a window manager: pinned to the work area's top-right corner and
// kept above while the service sign-in runs, then put back; the folder chooser; and the window
// moved by a drag that starts in the page; the page zoomed by Ctrl+= / Ctrl+− / Ctrl+0.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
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

// Where the window manager placed `window`'s own (client) area on the screen.
function clientOrigin(window) {
  const info = spawnSync('xwininfo', ['-id', window], { encoding: 'utf8', timeout: 20000 });
  const read = (label) =>
    Number((info.stdout || '').match(new RegExp(label + ':\\s+(-?\\d+)'))?.[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y') };
}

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

  // The page's point (in its own pixels) at the middle of what `script` picks, checked to be
  // what a press there would land on; on the splash, whose buttons are ready.
  async function pagePoint(what, script) {
    return waitFor(what, () =>
      session.execute(
        `const splash = document.querySelector('.splash.splash-open');
         const go = splash && splash.querySelector('.splash-go');
         if (!go || go.disabled || go.getAnimations().length > 0) return null;
         const picked = (${script})(splash, go);
         const box = picked.getBoundingClientRect();
         const x = Math.round(box.left + box.width / 2);
         const y = Math.round(box.top + box.height / 2);
         return picked.contains(document.elementFromPoint(x, y)) ? { x, y } : null;`,
      ),
    );
  }

  // Presses the primary button at the page's `point` and moves the pointer by `by` in steps,
  // leaving the button down. The page's hearing of presses and releases is kept in
  // window.__pointer, from this press on.
  async function pressAndMove(panel, point, by) {
    const origin = clientOrigin(panel);
    await session.execute(
      `if (!window.__pointer)
         for (const kind of ['mousedown', 'mouseup'])
           document.addEventListener(kind, () => window.__pointer.push(kind), { capture: true });
       window.__pointer = [];`,
    );
    xdotool('mousemove', '--sync', String(origin.x + point.x), String(origin.y + point.y));
    xdotool('mousedown', '1');
    await waitFor('the page to hear the press', () =>
      session.execute(`return window.__pointer.includes('mousedown');`),
    );
    // Whatever the press asked of the bridge is handled before this answer comes back, so the
    // pointer moves only once a drag it asked for has begun.
    assert.equal('ok' in (await session.invoke('status', {})), true);
    const steps = 5;
    for (let step = 1; step <= steps; step += 1) {
      const dx = Math.round((by.x * step) / steps) - Math.round((by.x * (step - 1)) / steps);
      const dy = Math.round((by.y * step) / steps) - Math.round((by.y * (step - 1)) / steps);
      xdotool('mousemove_relative', '--sync', '--', String(dx), String(dy));
    }
  }

  const near = (frame, place) =>
    frame !== null && Math.abs(frame.x - place.x) <= 2 && Math.abs(frame.y - place.y) <= 2;

  // Waits until the panel's frame is at `place` while the pointer is held down.
  async function followed(panel, place) {
    await waitFor(`the panel to follow the pointer to ${JSON.stringify(place)}`, () => {
      if (near(outerFrame(panel), place)) return true;
      // The window manager takes the pointer on its own time: a nudge and back lets it see the
      // pointer where it now is.
      xdotool('mousemove_relative', '--sync', '--', '1', '0');
      xdotool('mousemove_relative', '--sync', '--', '-1', '0');
      return false;
    });
  }

  test('a press in the drag region moves the panel with the pointer; a press on a button does not', async () => {
    const [panel] = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    await focusWindow(panel);
    const start = await waitFor('the window manager to frame the panel', () => outerFrame(panel));
    // The product's name on the splash: inside the drag region and not a control.
    const region = await pagePoint(
      'a point in the drag region',
      `() => document.querySelector('[data-drag-region] .splash-name')`,
    );
    const button = await pagePoint('the splash button', `(splash, go) => go`);

    // A drag that starts in the region: the frame follows the pointer, and stays where it is
    // let go.
    const moved = { x: start.x + 60, y: start.y + 40 };
    await pressAndMove(panel, region, { x: 60, y: 40 });
    await followed(panel, moved);
    xdotool('mouseup', '1');
    assert.equal(near(outerFrame(panel), moved), true);

    // A press on the button, moved off it and let go: the page hears both, so nothing took the
    // pointer from it, and the panel stays put.
    await pressAndMove(panel, button, { x: -40, y: -80 });
    xdotool('mouseup', '1');
    await waitFor('the page to hear the release', () =>
      session.execute(`return window.__pointer.includes('mouseup');`),
    );
    assert.equal('ok' in (await session.invoke('status', {})), true);
    assert.equal(near(outerFrame(panel), moved), true);
    // Let go off the button, so it was not clicked: the splash is still there.
    assert.equal(await session.execute(`return !!document.querySelector('.splash-open');`), true);

    // Dragged back from the region: it lands where it began, which it could not if either the
    // first drag had outlived its release or the press on the button had started one.
    await pressAndMove(panel, region, { x: -60, y: -40 });
    await followed(panel, start);
    xdotool('mouseup', '1');
    assert.equal(near(outerFrame(panel), start), true);
  });

  test('Ctrl+= and Ctrl+− zoom the page in the same window, and Ctrl+0 puts it back', async () => {
    const [panel] = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    await focusWindow(panel);
    const frame = outerFrame(panel);
    const cssWidth = () => session.execute('return window.innerWidth;');
    assert.equal(await cssWidth(), 400);
    // 110 %, 125 %, 150 %, 175 %, 200 %, then no further.
    for (let i = 0; i < 6; i += 1) xdotool('key', '--clearmodifiers', 'ctrl+equal');
    await waitFor('the page at 200 %', async () => (await cssWidth()) === 200);
    xdotool('key', '--clearmodifiers', 'ctrl+minus');
    await waitFor('the page at 175 %', async () => {
      const width = await cssWidth();
      return width > 200 && width < 240;
    });
    assert.deepEqual(outerFrame(panel), frame, 'the window keeps its size');
    xdotool('key', '--clearmodifiers', 'ctrl+0');
    await waitFor('the page back at the desktop scale', async () => (await cssWidth()) === 400);
  });
});
