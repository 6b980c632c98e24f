// Connect links handed over by later launches of the real program: each accepted link is
// described by the worker and reaches the page once as `kelo-link`.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  launchAgain,
  makeWorld,
  runningCopies,
  Session,
  startWindowManager,
  visiblePanels,
  waitFor,
  workerCalls,
  writeScenario,
} from './driver.mjs';

const broker = 'https://broker.example/connect?app=notes&x=1';
const nonce = 'n0nce-with_43-characters-abcdefghijklmnopqr';
const otherNonce = 'another-nonce-of-43-characters-0123456789AB';
// What the fake worker's describe run prints: a log line, then the app behind the link.
const identity = { app: { id: 'app-7', name: 'Notes' }, origin: 'https://notes.example' };

function connectLink(parameters) {
  return 'kelo://revivev?' + new URLSearchParams(parameters).toString();
}

describe('connect links', () => {
  let world;
  let windowManager;
  let session;

  before(async () => {
    windowManager = startWindowManager();
    assert.equal(nonce.length, 43);
    assert.equal(otherNonce.length, 43);
    world = makeWorld('links');
    writeScenario(world, {
      describe: { steps: [{ out: 'looking the broker up' }, { json: identity }], exit: 0 },
    });
    session = await Session.startWithPage(world);
    await session.execute(
      `window.__links = [];
       window.__KELO__.listen('kelo-link', (link) => window.__links.push(JSON.stringify(link)));`,
    );
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    await windowManager.stop();
    world.cleanup();
  });

  test('a link handed over twice at once, and a plain-http one, give one kelo-link', async () => {
    // The panel is out of the way, as when the person went back to the app.
    await waitFor('the panel on screen', () => visiblePanels().length === 1);
    assert.deepEqual(await session.invoke('go_back', {}), { ok: null });
    await waitFor('the panel to minimise', () => visiblePanels().length === 0);

    const link = connectLink({ url: broker, nonce, want: 'claude' });
    const twice = await Promise.all([launchAgain(world, [link]), launchAgain(world, [link])]);
    for (const launch of twice) {
      assert.deepEqual([launch.code, launch.signal], [0, null], launch.stderr);
    }
    // Not a link this program takes: the address is not https.
    const plain = await launchAgain(world, [
      connectLink({ url: 'http://broker.example/', nonce, want: 'claude' }),
    ]);
    assert.equal(plain.code, 0, plain.stderr);
    // A different nonce is a different link; a want the program does not know is left out.
    const other = await launchAgain(world, [
      connectLink({ url: broker, nonce: otherNonce, want: 'gpt' }),
    ]);
    assert.equal(other.code, 0, other.stderr);

    // Later launches are handled in the order they arrived, so once both accepted links are
    // here, the repeat and the plain-http link have been handled too. Describing runs in the
    // background, so the two events may come in either order.
    const heard = await waitFor('both links to reach the page', async () => {
      const links = (await session.execute('return window.__links;')).map((t) => JSON.parse(t));
      const nonces = links.map((one) => one.nonce);
      return nonces.includes(nonce) && nonces.includes(otherNonce) && links;
    });
    assert.deepEqual(
      heard.toSorted((a, b) => (a.nonce < b.nonce ? -1 : 1)),
      [
        { identity, nonce: otherNonce, url: broker, want: null },
        { identity, nonce, url: broker, want: 'claude' },
      ],
    );
    // The payload's members come in byte order of their names.
    assert.deepEqual(Object.keys(heard[0]), ['identity', 'nonce', 'url', 'want']);
    const described = workerCalls(world).filter((call) => call[0] === 'describe');
    assert.deepEqual(described, [
      ['describe', '--broker', broker],
      ['describe', '--broker', broker],
    ]);
    // The later launches brought the panel forward.
    await waitFor('the panel to come forward', () => visiblePanels().length === 1);
    assert.equal(runningCopies(world), 1);
  });
});
