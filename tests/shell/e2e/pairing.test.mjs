// Pairing through the real program: connect links handed over by later launches take the panel
// as the link screen; "Not now" has the worker decline a link that came with a nonce, and
// "Authorize" runs the worker's login, whose lines bring the code to approve and the pairing's
// end to the page; "Cancel" on the code screen ends that login run.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  isRunning,
  launchAgain,
  makeWorld,
  output,
  pairedProbe,
  recordedWorker,
  Session,
  startWindowManager,
  touchHomeFile,
  visiblePanels,
  waitFor,
  workerCalls,
  writeScenario,
} from './driver.mjs';

const broker = 'https://broker.example/connect?app=notes';
const codeBroker = 'https://broker.example/connect?app=notes&by=code';
const cancelledBroker = 'https://broker.example/connect?app=notes&by=code&again=1';
// Each link an app opens carries a fresh nonce (the program drops a repeat of the same link
// within 3 seconds).
const declinedNonce = 'pairing-nonce-of-43-characters-0123456789AB';
const nonce = 'second-nonce-of-43-characters-0123456789ABC';
const identity = { app: { id: 'app-notes', name: 'Notes' } };
const code = 'WXYZ-4821';
const approveAt = 'https://broker.example/approve/WXYZ-4821';

function connectLink(parameters) {
  return 'kelo://revivev?' + new URLSearchParams(parameters).toString();
}

// What the worker's status query answers: a fresh machine with no AI, or, once paired, one
// serving Notes with Claude Code.
function probe(world, paired) {
  return pairedProbe(world, {
    paired,
    broker: paired ? broker : null,
    app: paired ? identity.app : null,
    apps: paired ? [{ ...identity.app, pairedAt: '2026-12-14T08:00:00Z' }] : [],
    ...(paired ? {} : { runtimes: [] }),
  });
}

// The worker as the tests need it. Its first login (a link with a nonce) finishes on its own once
// the broker lets it, which the test says by a file; its second (no nonce) prints the code to
// approve and where, then finishes the same way; its third prints a code that nobody approves.
function scenario(world, paired) {
  return {
    paired,
    status: { steps: [{ json: probe(world, paired) }] },
    describe: { steps: [{ out: 'looking the broker up' }, { json: identity }] },
    login: [
      {
        steps: [
          { out: '[kelo] logging in' },
          { waitFile: 'approved-1' },
          { out: '[kelo] paired.' },
        ],
        exit: 0,
      },
      {
        steps: [
          { out: `Your code: ${code}` },
          { out: `Approve at: ${approveAt}` },
          { waitFile: 'approved-2' },
          { out: '[kelo] paired.' },
        ],
        exit: 0,
      },
      {
        steps: [{ out: `Your code: ${code}` }, { waitFile: 'never-approved' }],
        exit: 0,
      },
    ],
    serve: { steps: [{ out: '[kelo] worker up (fake)' }], exit: 'stay' },
  };
}

const shown = (session) =>
  session.execute(
    `return {
       heading: [...document.querySelectorAll('h1')].map((h) => h.textContent).join(' | '),
       focused: document.activeElement && document.activeElement.textContent,
       text: document.body.innerText,
     };`,
  );

const headingShown = (session, heading) =>
  waitFor(`the screen "${heading}"`, async () => {
    const now = await shown(session);
    return now.heading === heading && now;
  });

// The focus moves to a screen's heading or primary button once the screen has drawn.
const focusOn = (session, text) =>
  waitFor(`the focus on "${text}"`, async () => (await shown(session)).focused === text);

const calls = (world, mode) => workerCalls(world).filter((call) => call[0] === mode);

describe('pairing', () => {
  let world;
  let windowManager;
  let session;

  before(async () => {
    windowManager = startWindowManager();
    world = makeWorld('pairing');
    writeScenario(world, scenario(world, false));
    session = await Session.startWithPage(world);
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    await windowManager.stop();
    world.cleanup();
  });

  test('"Not now" has the worker decline a link with a nonce, and only such a link', async () => {
    // Without a nonce there is nothing to decline.
    const bare = await launchAgain(world, [connectLink({ url: broker })]);
    assert.equal(bare.code, 0, bare.stderr);
    await headingShown(session, 'Notes wants to use the AI on this computer');
    await session.clickButton('Not now');
    // What was under the link comes back: this fresh machine's first run.
    await headingShown(session, 'Link this computer?');

    const withNonce = await launchAgain(world, [
      connectLink({ url: broker, nonce: declinedNonce }),
    ]);
    assert.equal(withNonce.code, 0, withNonce.stderr);
    await headingShown(session, 'Notes wants to use the AI on this computer');
    await session.clickButton('Not now');
    await headingShown(session, 'Link this computer?');
    await waitFor('the decline to run', () => calls(world, 'decline').length > 0);
    assert.deepEqual(calls(world, 'decline'), [
      ['decline', '--broker', broker, '--pair-nonce', declinedNonce],
    ]);
    assert.deepEqual(calls(world, 'login'), []);
  });

  test('"Authorize" on a link with a nonce logs in with it, then says it is paired', async () => {
    const launch = await launchAgain(world, [connectLink({ url: broker, nonce, want: 'claude' })]);
    assert.equal(launch.code, 0, launch.stderr);
    const asked = await headingShown(session, 'Notes wants to use the AI on this computer');
    await focusOn(session, 'Notes wants to use the AI on this computer');
    assert.match(asked.text, /Claude Code isn't on this computer/);
    assert.match(asked.text, /This computer has no AI set up yet/);
    await session.screenshot(path.join(output, 'pairing-link.png'));

    // From here the worker answers as a paired machine's.
    writeScenario(world, scenario(world, true));
    await session.clickButton('Authorize');
    const connecting = await headingShown(session, 'Reviveving to Notes…');
    assert.match(connecting.text, /Approved\. This finishes on its own\./);
    await waitFor('the login to start', () => calls(world, 'login').length === 1);
    assert.deepEqual(calls(world, 'login'), [
      ['login', '--no-browser', '--broker', broker, '--pair-nonce', nonce],
    ]);

    touchHomeFile(world, 'approved-1');
    const paired = await headingShown(session, 'Reviveved to Notes');
    assert.match(paired.text, /This computer is serving it now\./);
    await focusOn(session, 'Go back to Notes');
    await session.screenshot(path.join(output, 'pairing-paired.png'));

    // "Go back to Notes" minimises the panel; the next time it opens, it opens on Apps.
    // The driver answers a click once the window draws its next frame, which a minimised
    // window does not: the click is answered after the panel comes back.
    const pressed = session.clickButton('Go back to Notes');
    await waitFor('the panel to minimise', () => visiblePanels().length === 0);
    const show = await launchAgain(world, ['kelo://show']);
    assert.equal(show.code, 0, show.stderr);
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
    await pressed;
    const tab = await waitFor('the panel on Apps', () =>
      session.execute(
        `const tab = document.querySelector('[role="tab"][aria-selected="true"]');
         return tab && tab.textContent;`,
      ),
    );
    assert.equal(tab, 'Apps');
    // The login ended and the worker serves again.
    await waitFor('the worker to serve', () => {
      const runs = workerCalls(world);
      const login = runs.findIndex((call) => call[0] === 'login');
      return runs.slice(login + 1).some((call) => call.length === 0);
    });
  });

  test('"Authorize" on a link without a nonce shows the code the worker printed', async () => {
    const launch = await launchAgain(world, [connectLink({ url: codeBroker })]);
    assert.equal(launch.code, 0, launch.stderr);
    await headingShown(session, 'Notes wants to use the AI on this computer');
    await session.clickButton('Authorize');

    await headingShown(session, 'Approve this code');
    assert.deepEqual(calls(world, 'login').at(-1), [
      'login',
      '--no-browser',
      '--broker',
      codeBroker,
    ]);
    await focusOn(session, 'Approve this code');
    assert.equal(
      await session.execute(`return document.querySelector('.pair-code').textContent;`),
      code,
    );
    await session.screenshot(path.join(output, 'pairing-code.png'));
    // The address opens in the browser.
    await session.click('a.code-link');
    assert.deepEqual(
      await waitFor('the browser to be asked', () => world.opened().length > 0 && world.opened()),
      [approveAt],
    );

    touchHomeFile(world, 'approved-2');
    await headingShown(session, 'Reviveved to Notes');
    await session.clickButton('Stay here');
    await waitFor('the panel', () =>
      session.execute(`return !!document.querySelector('nav[aria-label="Sections"]');`),
    );
  });

  test('"Cancel" on the code screen ends the login run after the pairing has stopped covering the window', async () => {
    // The page stops covering the window with a pairing after 25 seconds. The test stands in for
    // that time through the page's own timer: the timer set for it is held, and run on demand.
    await session.execute(
      `const later = window.setTimeout;
       window.__heldLimits = { later, due: [] };
       window.setTimeout = function (callback, ms, ...rest) {
         if (ms !== 25000) return later.call(window, callback, ms, ...rest);
         window.__heldLimits.due.push(callback);
         return later.call(window, () => {}, 2147483647);
       };`,
    );
    const launch = await launchAgain(world, [connectLink({ url: cancelledBroker })]);
    assert.equal(launch.code, 0, launch.stderr);
    await headingShown(session, 'Notes wants to use the AI on this computer');
    await session.clickButton('Authorize');
    await headingShown(session, 'Approve this code');
    const login = await waitFor('the login run', () => {
      const pid = recordedWorker(world);
      if (pid === null || !isRunning(pid)) return false;
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      return command.includes('login') && command.includes(cancelledBroker) && pid;
    });

    const ran = await session.execute(
      `const { later, due } = window.__heldLimits;
       window.setTimeout = later;
       for (const callback of due) callback();
       return due.length;`,
    );
    assert.equal(ran, 1);
    // The code stays on screen with its Cancel, which ends the login run: this computer is
    // paired, so the worker starts again as it served.
    await headingShown(session, 'Approve this code');
    await session.clickButton('Cancel');
    await waitFor('the login run to end', () => !isRunning(login));
    await waitFor('the worker to serve', () => {
      const runs = workerCalls(world);
      const last = runs.findLastIndex((call) => call[0] === 'login');
      return runs.slice(last + 1).some((call) => call.length === 0);
    });
    await waitFor('the panel', () =>
      session.execute(`return !!document.querySelector('nav[aria-label="Sections"]');`),
    );
  });
});
