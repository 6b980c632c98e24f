// Start at login in the real program: the switch in Settings → Machine writes the autostart entry
// for this program (valid by the desktop's own checker) and removes it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  makeWorld,
  Session,
  waitFor,
  writeScenario,
  pairedProbe,
} from './driver.mjs';

const toggle = 'button[role="switch"][aria-label="Start Kelo when you log in"]';

// Clicks the first element matching `selector` whose label or text is `name`, once it is there.
function clickNamed(session, selector, name) {
  return waitFor(`"${name}"`, () =>
    session.execute(
      `const [selector, name] = arguments;
       const found = [...document.querySelectorAll(selector)].find(
         (e) => (e.getAttribute('aria-label') || e.textContent).trim() === name);
       if (!found) return false;
       found.click();
       return true;`,
      [selector, name],
    ),
  );
}

// The switch's state once it can be used: "true" or "false".
function switchState(session) {
  return waitFor('the start-at-login switch', () =>
    session.execute(
      `const s = document.querySelector(arguments[0]);
       return s && !s.disabled ? s.getAttribute('aria-checked') : null;`,
      [toggle],
    ),
  );
}

describe('start at login', () => {
  let world;
  let session;
  let entry;

  before(async () => {
    world = makeWorld('login-item');
    entry = path.join(world.env.XDG_CONFIG_HOME, 'autostart', 'kelo.desktop');
    writeScenario(world, {
      paired: true,
      status: { steps: [{ json: pairedProbe(world) }] },
      serve: { steps: [{ out: '[kelo] worker up (fake)' }], exit: 'stay' },
    });
    session = await Session.startWithPage(world);
    await session.openPanel();
    await clickNamed(session, 'nav button', 'Settings');
    await clickNamed(session, '[role="tab"]', 'Machine');
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    world.cleanup();
  });

  test('is off until the person turns it on, and nothing was written', async () => {
    assert.equal(await switchState(session), 'false');
    assert.equal(fs.existsSync(entry), false);
  });

  test('on writes a valid entry that starts this program with no arguments', async () => {
    await session.click(toggle);
    await waitFor('the switch to turn on', async () => (await switchState(session)) === 'true');
    const text = fs.readFileSync(entry, 'utf8');
    const exec = text.split('\n').filter((line) => line.startsWith('Exec='));
    assert.deepEqual(exec, [`Exec="${world.program}"`]);
    assert.match(text, /^\[Desktop Entry\]\nType=Application\n/);
    assert.doesNotMatch(text, /^Hidden=true$/m);
    const checked = spawnSync('desktop-file-validate', [entry], { encoding: 'utf8' });
    assert.equal(checked.status, 0, checked.stdout + checked.stderr);
    assert.equal((checked.stdout + checked.stderr).trim(), '');
  });

  test('off removes the entry', async () => {
    await session.click(toggle);
    await waitFor('the entry to go', () => !fs.existsSync(entry));
    assert.equal(await switchState(session), 'false');
  });
});
