// The page's bridge to the real program: `status` answers through it with the whole record, and
// events the program sends reach the page's `listen` handlers.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endLeftovers, makeWorld, Session, waitFor, writeScenario } from './driver.mjs';

// Lines the worker prints one after another, each published as a `kelo://status` of its own.
const spoken = Array.from({ length: 150 }, (_, at) => `line ${at + 1}`);

const statusKeys = [
  'running',
  'paired',
  'connected',
  'broker',
  'version',
  'app',
  'apps',
  'serving',
  'machine',
  'runtimes',
  'unusable',
  'policy',
  'service',
  'lastLine',
  'owner',
  'paused',
];

describe('the bridge', () => {
  let world;
  let session;

  before(async () => {
    world = makeWorld('bridge');
    writeScenario(world, { login: { steps: spoken.map((out) => ({ out })), exit: 'stay' } });
    session = await Session.startWithPage(world);
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    world.cleanup();
  });

  test('status answers with the sixteen keys of the record, in order', async () => {
    // The launch probe of the unpaired fake worker fills in its version. The record travels
    // as JSON text: the WebDriver's own answer does not keep the order of members.
    const status = await waitFor('the launch probe', async () => {
      const record = JSON.parse(
        await session.executeAsync(
          `const done = arguments[0];
           window.__KELO__.invoke('status', {}).then((r) => done(JSON.stringify(r)), done);`,
        ),
      );
      return record.version === '0.0.0-fake' && record;
    });
    assert.deepEqual(Object.keys(status), statusKeys);
    assert.equal(status.running, false);
    assert.equal(status.paired, false);
    assert.equal(status.paused, false);
    assert.equal(status.machine.platform, 'linux');
    assert.equal(status.machine.memory, null);
    assert.equal(status.policy.maxConcurrency, 1);
  });

  test('an event the program sends reaches every listener, and unlistening stops it', async () => {
    const heard = await session.executeAsync(
      `const done = arguments[0];
       const bridge = window.__KELO__;
       window.__first = [];
       window.__second = [];
       const keep = (list) => (record) => list.push(JSON.stringify(record));
       window.__stopFirst = bridge.listen('kelo://status', keep(window.__first));
       bridge.listen('kelo://status', keep(window.__second));
       bridge.invoke('refresh', {}).then(
         (record) => done({ record: JSON.stringify(record) }),
         (error) => done({ error }));`,
    );
    assert.equal(heard.error, undefined);
    assert.deepEqual(Object.keys(JSON.parse(heard.record)), statusKeys);
    // `refresh` publishes the record it answers with.
    const first = await waitFor('kelo://status after refresh', async () => {
      const records = await session.execute('return window.__first;');
      return records.length > 0 && records;
    });
    assert.equal(first.at(-1), heard.record);

    // The second listener still hears the next event; the first one no longer does.
    const before = await session.execute(
      'window.__stopFirst(); return [window.__first.length, window.__second.length];',
    );
    assert.deepEqual(await session.invoke('refresh', {}).then((reply) => 'ok' in reply), true);
    await waitFor('the next kelo://status', async () => {
      const count = await session.execute('return window.__second.length;');
      return count > before[1];
    });
    assert.equal(await session.execute('return window.__first.length;'), before[0]);
  });

  test('a frame inside the page cannot post to the bridge', async () => {
    const outcome = await session.executeAsync(
      `const done = arguments[0];
       const frame = document.createElement('iframe');
       frame.src = 'about:blank';
       frame.onload = async () => {
         const inside = frame.contentWindow;
         const tries = {};
         const handler = inside.webkit?.messageHandlers?.kelo;
         try {
           tries.post = handler
             ? String(await handler.postMessage(JSON.stringify({ kind: 'invoke', name: 'status', args: {} })))
             : 'no handler';
         } catch (failure) {
           tries.post = 'refused: ' + failure;
         }
         // The relay listens on the top document only: a request on the frame's goes nowhere.
         let replied = false;
         inside.document.addEventListener('kelo-bridge:reply', () => { replied = true; });
         inside.document.dispatchEvent(new inside.CustomEvent('kelo-bridge:request', {
           detail: JSON.stringify({ id: 1, message: JSON.stringify({ kind: 'invoke', name: 'status', args: {} }) }),
         }));
         await new Promise((resolve) => setTimeout(resolve, 500));
         tries.relay = replied;
         // Nor can the page's own scripts reach the handler directly.
         tries.page = window.webkit?.messageHandlers?.kelo ? 'reachable' : 'unreachable';
         frame.remove();
         done(tries);
       };
       document.body.append(frame);`,
    );
    assert.deepEqual(outcome, { post: 'no handler', relay: false, page: 'unreachable' });
    // The page itself still reaches the core through the bridge.
    assert.equal('ok' in (await session.invoke('update_waiting', {})), true);
  });

  test('events reach the page one by one, in the order the program sent them', async () => {
    await session.execute(
      `window.__lines = [];
       window.__KELO__.listen('kelo://status', (record) => window.__lines.push(record.lastLine));`,
    );
    // A pairing starts the worker, whose every line is published.
    assert.deepEqual(await session.invoke('pair', { broker: 'https://broker.example/' }), {
      ok: null,
    });
    const heard = await waitFor('the last line', async () => {
      const lines = await session.execute('return window.__lines;');
      return lines.includes(spoken.at(-1)) && lines;
    });
    // A probe may publish the same last line again; none may be missing or out of order.
    const lines = heard.filter((line, at) => spoken.includes(line) && line !== heard[at - 1]);
    assert.deepEqual(lines, spoken);
  });
});
