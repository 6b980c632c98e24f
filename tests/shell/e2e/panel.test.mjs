// The real program, driven through its web view: the panel window, the page's security frame,
// the bridge, closing and bringing the panel back, and second launches.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  closeWindow,
  endLeftovers,
  focusWindow,
  launchAgain,
  makeWorld,
  output,
  runningCopies,
  Session,
  startWindowManager,
  visiblePanels,
  waitFor,
  xdotool,
} from './driver.mjs';

describe('the panel', () => {
  let world;
  let windowManager;
  let session;

  before(async () => {
    windowManager = startWindowManager();
    world = makeWorld('panel');
    session = await Session.startWithPage(world);
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    await windowManager.stop();
    world.cleanup();
  });

  test('is one 400 × 740 window titled "Kelo", showing the page', async () => {
    const panels = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    const geometry = xdotool('getwindowgeometry', panels[0]).out;
    assert.match(geometry, /Geometry: 400x740/);
    const inner = await session.execute('return [window.innerWidth, window.innerHeight];');
    assert.deepEqual(inner, [400, 740]);
    assert.equal(
      await session.execute('return location.protocol + "//" + location.host;'),
      'kelo-panel://app',
    );
    await session.screenshot(path.join(output, 'panel.png'));
  });

  test('serves the page from its own assets with the content security policy', async () => {
    const served = await session.executeAsync(
      `const done = arguments[0];
       fetch('./index.html').then((response) => done({
         status: response.status,
         type: response.headers.get('content-type'),
         policy: response.headers.get('content-security-policy'),
         sheets: [...document.styleSheets].map((sheet) => sheet.cssRules.length),
         bridge: typeof window.__KELO__.invoke,
       }), (failure) => done({ failure: String(failure) }));`,
    );
    assert.deepEqual(served, {
      status: 200,
      type: 'text/html',
      policy:
        "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src 'self' ipc:",
      sheets: served.sheets,
      bridge: 'function',
    });
    // The page's style sheets load (they are refused without their content type).
    assert.ok(served.sheets.length > 0 && served.sheets.every((rules) => rules > 0), served.sheets);
    const missing = await session.executeAsync(
      `const done = arguments[0];
       fetch('./no-such-file.js').then((r) => done('status ' + r.status), () => done('refused'));`,
    );
    assert.equal(missing, 'refused');
  });

  test('runs the page under its content security policy', async () => {
    const seen = [];
    const server = http.createServer((request, response) => {
      seen.push(request.url);
      response.setHeader('access-control-allow-origin', '*');
      response.end('reached');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
      const { port } = server.address();
      const outcome = await session.executeAsync(
        `const [port, done] = arguments;
         const violations = [];
         document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
         const inline = document.createElement('script');
         inline.textContent = 'window.__inlineRan = true;';
         document.head.appendChild(inline);
         let fetched;
         fetch('http://127.0.0.1:' + port + '/leak').then(
           () => { fetched = 'reached'; },
           () => { fetched = 'blocked'; }
         ).then(() => setTimeout(() => done({
           inlineRan: window.__inlineRan === true,
           fetched,
           violations,
         }), 50));`,
        [port],
      );
      assert.equal(outcome.inlineRan, false);
      assert.equal(outcome.fetched, 'blocked');
      assert.ok(
        outcome.violations.some((d) => d.startsWith('script-src')),
        outcome.violations.join(),
      );
      assert.ok(
        outcome.violations.some((d) => d.startsWith('connect-src')),
        outcome.violations.join(),
      );
      assert.deepEqual(seen, []);
    } finally {
      server.close();
    }
  });

  test('invoke answers with the reply or the failure sentence as a string', async () => {
    const cases = [
      ['dev_can_restore', {}, { ok: false }],
      ['dev_reset', {}, { error: 'Not in a release build.', type: 'string' }],
      ['tint', null, { ok: null }],
      ['Status', {}, { error: 'Command Status not found', type: 'string' }],
    ];
    for (const [name, args, expected] of cases) {
      assert.deepEqual(await session.invoke(name, args), expected, name);
    }
    const wrong = await session.invoke('tint', { hex: 5 });
    assert.equal(wrong.type, 'string');
    assert.match(wrong.error, /^invalid args `hex` for command `tint`: /);
  });

  test('clicked links go to the desktop through the link rule; the panel never leaves its page', async () => {
    await session.execute(
      `for (const [id, href, target] of arguments) {
         const link = document.createElement('a');
         link.id = id;
         link.href = href;
         if (target) link.target = target;
         link.textContent = id;
         link.style.cssText = 'position:fixed;left:10px;z-index:99999;display:block;padding:4px;background:#fff';
         link.style.top = (10 + 40 * document.querySelectorAll('a[id^=test-]').length) + 'px';
         document.body.appendChild(link);
       }`,
      [
        ['test-same-window', 'https://elsewhere.example/same', null],
        ['test-new-window', 'https://elsewhere.example/new?x=1', '_blank'],
        ['test-file', 'file:///etc/hostname', '_blank'],
        ['test-http', 'http://elsewhere.example/plain', '_blank'],
        ['test-mailto', 'mailto:someone@elsewhere.example', '_blank'],
        ['test-credentials', 'https://user:secret@elsewhere.example/', '_blank'],
      ],
    );
    // Only what `open_url` would open leaves, in place or for a new window.
    for (const id of ['same-window', 'file', 'http', 'mailto', 'credentials', 'new-window']) {
      await session.click(`#test-${id}`);
    }
    const opened = await waitFor(
      'the desktop to be asked',
      () => world.opened().length >= 2 && world.opened(),
    );
    assert.deepEqual(opened.toSorted(), [
      'https://elsewhere.example/new?x=1',
      'https://elsewhere.example/same',
    ]);
    assert.equal(await session.execute('return location.href;'), 'kelo-panel://app/index.html');
    await session.execute(`document.querySelectorAll('a[id^=test-]').forEach((a) => a.remove());`);
  });

  test('the page hears kelo://raised when a link raises the panel and when it takes the focus', async () => {
    await session.execute(
      `window.__raised = [];
       window.__KELO__.listen('kelo://raised', (payload) => window.__raised.push(payload));`,
    );
    const heard = () => session.execute('return window.__raised;');
    const [panel] = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    // Another window in front of the panel, with the focus.
    const other = spawn('xmessage', ['-geometry', '+0+0', 'another window'], { stdio: 'ignore' });
    try {
      const window = await waitFor('the other window', () => {
        const found = xdotool('search', '--name', '^xmessage$');
        return found.code === 0 && found.out ? found.out.split('\n')[0] : null;
      });
      await focusWindow(window);
      const before = (await heard()).length;
      const again = await launchAgain(world, ['kelo://show']);
      assert.equal(again.code, 0, again.stderr);
      const raised = await waitFor('kelo://raised after kelo://show', async () => {
        const now = await heard();
        return now.length > before && now;
      });
      assert.deepEqual(
        raised.slice(before),
        raised.slice(before).map(() => null),
      );

      // Behind the other window again, then brought back by the window manager alone.
      await focusWindow(window);
      const behind = (await heard()).length;
      await focusWindow(panel);
      await waitFor(
        'kelo://raised on taking the focus',
        async () => (await heard()).length > behind,
      );
    } finally {
      other.kill('SIGTERM');
    }
  });

  test('closing the panel hides it and the page hears kelo-dismissed', async () => {
    await session.execute(
      `window.__dismissed = [];
       window.__KELO__.listen('kelo-dismissed', (payload) => window.__dismissed.push(payload));`,
    );
    const [panel] = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    await closeWindow(panel);
    await waitFor('the panel to hide', () => visiblePanels().length === 0);
    const dismissed = await waitFor('kelo-dismissed', async () => {
      const heard = await session.execute('return window.__dismissed;');
      return heard.length > 0 && heard;
    });
    assert.deepEqual(dismissed, [null]);
    assert.equal(runningCopies(world), 1);
  });

  test('a second launch hands its link over, ends, and the panel comes back', async () => {
    const second = await launchAgain(world, ['kelo://show']);
    assert.deepEqual([second.code, second.signal], [0, null], second.stderr);
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
    assert.equal(runningCopies(world), 1);
    // The page is the same one: its listener is still there and heard nothing more.
    assert.deepEqual(await session.execute('return window.__dismissed;'), [null]);
  });

  test('go_back minimises the panel at once; a bare second launch restores it', async () => {
    assert.deepEqual(await session.invoke('go_back', {}), { ok: null });
    await waitFor('the panel to minimise', () => visiblePanels().length === 0);
    const second = await launchAgain(world, []);
    assert.equal(second.code, 0, second.stderr);
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
  });

  test('ending the session quits the program and leaves nothing running', async () => {
    await session.close();
    session = null;
    await waitFor('the program to end', () => runningCopies(world) === 0);
  });
});
