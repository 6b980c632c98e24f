// A request waiting while the panel is not in front, in the real program: one notification
// through the session bus's notification service, in the dialog's words and with no answer of
// its own, withdrawn when the request is answered, and bringing the panel forward when chosen.
// Without a notification service the request is asked and answered all the same.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  makeWorld,
  Session,
  startNotificationServer,
  waitFor,
  writeScenario,
  xdotool,
  pairedProbe,
} from './driver.mjs';

const probe = (world) => pairedProbe(world, { policy: { askTools: ['Bash'] } });

// Asks on the approval endpoint as the worker does; `reply` resolves with the answer line.
function ask(world, request) {
  const socket = net.createConnection(path.join(world.env.XDG_RUNTIME_DIR, 'kelo-approver'));
  socket.write(JSON.stringify(request) + '\n');
  let text = '';
  const reply = new Promise((resolve, reject) => {
    socket.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        socket.end();
        resolve(JSON.parse(text.split('\n')[0]));
      }
    });
    socket.on('error', reject);
  });
  return { reply };
}

// Which request an answer line is for, and what it says.
const decided = (reply) => [reply.approvalId, reply.decision];

// Another window that takes the keyboard focus away from the panel.
function otherWindow() {
  const child = spawn('xmessage', ['-geometry', '+0+0', 'another window'], { stdio: 'ignore' });
  return {
    async id() {
      return waitFor('the other window', () => {
        const found = xdotool('search', '--name', '^xmessage$');
        return found.code === 0 && found.out ? found.out.split('\n')[0] : null;
      });
    },
    stop() {
      child.kill('SIGTERM');
    },
  };
}

// Keeps the focus on `window` until `check` answers something truthy.
async function awayFromThePanel(window, what, check) {
  return waitFor(what, async () => {
    xdotool('windowfocus', window);
    return check();
  });
}

describe('a request waiting for the person', () => {
  let world;
  let session;
  let other;
  let window;
  let server;

  const dialogTitle = () =>
    session.execute(
      `const h = document.querySelector('#approval-title'); return h ? h.textContent : null;`,
    );
  const notNow = () =>
    waitFor('"Not now"', () =>
      session.execute(
        `const b = [...document.querySelectorAll('button')].find((e) => e.textContent === 'Not now');
         if (!b || b.disabled) return false;
         b.click();
         return true;`,
      ),
    );
  const pageFocused = () => session.execute('return document.hasFocus();');

  before(async () => {
    world = makeWorld('notifications');
    writeScenario(world, {
      paired: true,
      status: { steps: [{ json: probe(world) }] },
      serve: { steps: [{ out: '[kelo] worker up (fake)' }], exit: 'stay' },
    });
    session = await Session.startWithPage(world);
    other = otherWindow();
    window = await other.id();
  });

  after(async () => {
    other?.stop();
    await server?.stop();
    if (session) await session.close();
    await endLeftovers(world);
    world.cleanup();
  });

  test('without a notification service the request is asked and answered all the same', async () => {
    const asked = ask(world, {
      approvalId: 'quiet-1',
      runId: 'r-0',
      tool: 'Bash',
      input: { command: 'npm test' },
      cwd: '/home/ada/projects/site',
      kind: 'tool',
      app: 'Notes',
    });
    await waitFor('the dialog', async () => (await dialogTitle()) === 'Wants to run a command');
    // Past the moment at which a notification would have been sent.
    const until = Date.now() + 3000;
    await awayFromThePanel(window, 'the moment to pass', () => Date.now() > until);
    await notNow();
    assert.deepEqual(decided(await asked.reply), ['quiet-1', 'deny']);
  });

  test('a request is notified once in the dialog words, and withdrawn after "Not now"', async () => {
    server = await startNotificationServer();
    const asked = ask(world, {
      approvalId: 'cmd-1',
      runId: 'r-1',
      tool: 'Bash',
      input: { command: 'npm test\n  --watch' },
      cwd: '/home/ada/projects/site',
      kind: 'tool',
      app: 'Notes',
    });
    await waitFor('the dialog', async () => (await dialogTitle()) === 'Wants to run a command');
    const [notice] = await awayFromThePanel(window, 'the notification', async () => {
      const notices = await server.request('notices');
      return notices.length > 0 ? notices : null;
    });
    assert.equal(notice.app, 'Kelo');
    assert.equal(notice.title, 'Wants to run a command');
    assert.equal(notice.body, 'Notes · Bash npm test --watch');
    // The default action only: consent is never given from a notification.
    assert.deepEqual(notice.actions, ['default', 'Open Kelo']);
    assert.equal(notice.hints['desktop-entry'], 'kelo');
    assert.equal(notice.closed, false);

    await notNow();
    assert.deepEqual(decided(await asked.reply), ['cmd-1', 'deny']);
    await waitFor('the withdrawal', async () => (await server.request('notices'))[0].closed);
    assert.equal((await server.request('notices')).length, 1);
  });

  test('choosing the notification brings the panel forward on the dialog', async () => {
    const asked = ask(world, {
      approvalId: 'folder-1',
      runId: 'r-2',
      tool: 'Read',
      // The person's own home is what the page shortens to "~".
      input: { path: path.join(world.env.HOME, 'projects', 'site') },
      cwd: world.env.HOME,
      kind: 'grant',
      app: 'Notes',
    });
    await waitFor(
      'the dialog',
      async () => (await dialogTitle()) === 'Let Kelo work in this folder?',
    );
    const notice = await awayFromThePanel(window, 'the notification', async () => {
      const notices = await server.request('notices');
      return notices.length > 1 ? notices[1] : null;
    });
    assert.equal(notice.title, 'Let Kelo work in this folder?');
    assert.equal(notice.body, 'Notes · ~/projects/site');
    assert.equal(await pageFocused(), false);

    assert.equal(await server.request('invoke', { id: notice.id }), true);
    await waitFor('the panel to take the focus', pageFocused);
    assert.equal(await dialogTitle(), 'Let Kelo work in this folder?');

    await notNow();
    assert.deepEqual(decided(await asked.reply), ['folder-1', 'deny']);
    await waitFor('the withdrawal', async () => (await server.request('notices'))[1].closed);
    assert.equal((await server.request('notices')).length, 2);
  });
});
