// Consent through the real program: requests written to the approval socket (where the program
// tells its worker to ask) take the panel as the approval dialog, and the person's answer, the
// client hanging up, and the window being closed each end the request as they must.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  approvalClient,
  approverSocket,
  closeWindow,
  endLeftovers,
  focusWindow,
  launchAgain,
  makeWorld,
  output,
  Session,
  startWindowManager,
  visiblePanels,
  waitFor,
  writeScenario,
  pairedProbe,
  xdotool,
} from './driver.mjs';

// A paired machine with one AI, so the panel is what the dialog covers.
const probe = (world) =>
  pairedProbe(world, {
    apps: [{ id: 'app-notes', name: 'Notes', pairedAt: '2026-11-02T09:12:00Z' }],
    policy: { askTools: ['Bash', 'Read'] },
  });

// The reply line the program writes for an answered request.
const answered = (approvalId, decision, remember) =>
  JSON.stringify({
    approvalId,
    decision,
    reason: decision === 'allow' ? 'Approved in the Kelo app.' : 'Declined in the Kelo app.',
    remember,
  }) + '\n';

// The requests, in the person's own home: the page shortens that folder alone to "~".
const requestsIn = (home) => ({
  read: {
    approvalId: 'ask-read-1',
    runId: 'run-1',
    tool: 'Read',
    input: { file_path: path.join(home, 'notes', 'todo.md') },
    cwd: path.join(home, 'notes'),
    kind: 'tool',
    app: 'Notes',
  },
  folder: {
    approvalId: 'ask-folder',
    runId: 'run-2',
    tool: 'Read',
    input: { path: path.join(home, 'projects', 'site'), write: true },
    cwd: home,
    kind: 'grant',
    app: 'Notes',
  },
  command: {
    approvalId: 'ask-bash-1',
    runId: 'run-3',
    tool: 'Bash',
    input: { command: 'npm test', timeout: 120000 },
    cwd: path.join(home, 'projects', 'site'),
    kind: 'tool',
    app: 'Notes',
  },
});

// What the window shows: its top-level headings, and the dialog's title when one is up.
const page = (session) =>
  session.execute(
    `const dialog = document.querySelector('[role="dialog"]');
     return {
       headings: [...document.querySelectorAll('h1')].map((h) => h.textContent),
       dialog: dialog && document.getElementById(dialog.getAttribute('aria-labelledby')).textContent,
       focused: document.activeElement && document.activeElement.textContent,
       text: document.body.innerText,
     };`,
  );

const dialogShown = (session, title) =>
  waitFor(`the dialog "${title}"`, async () => {
    const shown = await page(session);
    return shown.dialog === title && shown;
  });

const focusOn = (session, text) =>
  waitFor(`the focus on "${text}"`, async () => (await page(session)).focused === text);

// The visible windows titled exactly `title`.
const visibleWindows = (title) => {
  const found = xdotool('search', '--onlyvisible', '--name', `^${title}$`);
  return found.code === 0 && found.out ? found.out.split('\n') : [];
};

const panelShown = (session) =>
  waitFor('the panel', () =>
    session.execute(`return !!document.querySelector('nav[aria-label="Sections"]');`),
  );

describe('the approval dialog', () => {
  let world;
  let windowManager;
  let session;
  let socket;
  let requests;

  before(async () => {
    windowManager = startWindowManager();
    world = makeWorld('approval');
    requests = requestsIn(world.env.HOME);
    writeScenario(world, {
      paired: true,
      status: { steps: [{ json: probe(world) }] },
      serve: { steps: [{ out: '[kelo] worker up (fake)' }], exit: 'stay' },
    });
    session = await Session.startWithPage(world);
    socket = await approverSocket(world);
    // The splash gives way to the panel; the dialogs below cover it.
    await session.openPanel();
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    await windowManager.stop();
    world.cleanup();
  });

  test('the program tells the worker to ask in a private runtime folder', () => {
    assert.equal(socket, path.join(world.env.XDG_RUNTIME_DIR, 'kelo-approver'));
  });

  test('"Allow once" answers allow without remember and shows "Allowed"', async () => {
    const client = await approvalClient(socket);
    await client.send(requests.read);
    const shown = await dialogShown(session, 'Wants to read a file');
    // The request as the dialog words it, home folders shortened; focus on its title.
    assert.match(shown.text, /Notes\s+Permission/);
    assert.match(shown.text, /~\/notes\/todo\.md/);
    assert.match(shown.text, /Inside ~\/notes only/);
    // The focus moves to the dialog's title once it has drawn.
    await focusOn(session, 'Wants to read a file');
    await session.screenshot(path.join(output, 'approval-read.png'));

    await session.clickButton('Allow once');
    assert.equal(await client.reply, answered('ask-read-1', 'allow', false));
    const allowed = await waitFor('the Allowed screen', async () => {
      const now = await page(session);
      return now.headings.includes('Allowed') && now;
    });
    assert.equal(allowed.dialog, null);
    assert.match(allowed.text, /Notes can carry on\. The next call asks again\./);
    await focusOn(session, 'Go back to Notes');
    await session.clickButton('Stay here');
    await panelShown(session);
  });

  // A folder request answers remember only when it is allowed with its box ticked; a single
  // call never does, whatever was ticked before it.
  const folderCases = [
    {
      name: 'allowed with the box ticked',
      tick: true,
      button: 'Allow this folder',
      want: ['allow', true],
    },
    {
      name: 'allowed without the tick',
      tick: false,
      button: 'Allow this folder',
      want: ['allow', false],
    },
    { name: 'refused with the box ticked', tick: true, button: 'Not now', want: ['deny', false] },
  ];
  for (const [index, { name, tick, button, want }] of folderCases.entries()) {
    test(`a folder request ${name} replies ${want.join(', remember ')}`, async () => {
      const approvalId = `ask-folder-${index}`;
      const client = await approvalClient(socket);
      await client.send({ ...requests.folder, approvalId });
      const shown = await dialogShown(session, 'Let Kelo work in this folder?');
      assert.match(shown.text, /Notes\s+Folder request/);
      assert.match(shown.text, /Read anything inside ~\/projects\/site/);
      assert.match(shown.text, /Write, edit, run: asks you every time/);
      // The tick box's words sit on one line beside the box (no other screen's styles on it).
      const layout = await session.execute(
        `const label = document.querySelector('.approval input[type="checkbox"]').closest('label');
         const box = label.querySelector('input').getBoundingClientRect();
         const words = document.createRange();
         words.selectNodeContents(label.lastChild);
         const lines = [...words.getClientRects()];
         return {
           words: label.textContent,
           lines: lines.length,
           besideBox: lines[0].left > box.right && lines[0].top < box.bottom &&
             lines[0].bottom > box.top,
         };`,
      );
      assert.deepEqual(layout, {
        words: 'Don’t ask again for this folder',
        lines: 1,
        besideBox: true,
      });
      if (tick) {
        await session.click('.approval input[type="checkbox"]');
        await waitFor('the box to be ticked', () =>
          session.execute(
            `return document.querySelector('.approval input[type="checkbox"]').checked;`,
          ),
        );
        if (button === 'Allow this folder') {
          await session.screenshot(path.join(output, 'approval-folder-ticked.png'));
        }
      }
      await session.clickButton(button);
      assert.equal(await client.reply, answered(approvalId, ...want));
      // No "Allowed" screen follows a folder: the panel comes back.
      await panelShown(session);
      assert.ok(!(await page(session)).headings.includes('Allowed'));
    });
  }

  test('the client hanging up takes the dialog away unanswered', async () => {
    const client = await approvalClient(socket);
    await client.send(requests.command);
    await dialogShown(session, 'Wants to run a command');
    client.close();
    await panelShown(session);
    const now = await page(session);
    assert.equal(now.dialog, null);
    assert.ok(!now.headings.includes('Allowed'));
    assert.equal(await client.reply, '');
  });

  test('closing the window with a request up answers deny', async () => {
    const client = await approvalClient(socket);
    await client.send(requests.command);
    await dialogShown(session, 'Wants to run a command');
    const [panel] = await waitFor(
      'the panel on screen',
      () => visiblePanels().length === 1 && visiblePanels(),
    );
    await closeWindow(panel);
    await waitFor('the panel to hide', () => visiblePanels().length === 0);
    assert.equal(await client.reply, answered('ask-bash-1', 'deny', false));

    // Brought back, the panel shows no dialog and no "Allowed".
    const again = await launchAgain(world, ['kelo://show']);
    assert.equal(again.code, 0, again.stderr);
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
    await panelShown(session);
    const now = await page(session);
    assert.equal(now.dialog, null);
    assert.ok(!now.headings.includes('Allowed'));
  });
  test('a file reached through a link to a folder outside is not promised to stay inside', async () => {
    // A cloned project whose docs folder is a link to the person's keys.
    const project = path.join(world.env.HOME, 'proj');
    const keys = path.join(world.env.HOME, '.ssh');
    fs.mkdirSync(project, { recursive: true });
    fs.mkdirSync(keys, { recursive: true });
    fs.symlinkSync(keys, path.join(project, 'docs'));
    const client = await approvalClient(socket);
    await client.send({
      ...requests.read,
      approvalId: 'ask-read-link',
      input: { file_path: path.join(project, 'docs', 'id_rsa') },
      cwd: project,
    });
    const shown = await dialogShown(session, 'Wants to read a file');
    assert.match(shown.text, /~\/proj\/docs\/id_rsa/);
    assert.match(shown.text, /Reaches outside ~\/proj/);
    assert.doesNotMatch(shown.text, /Inside/);
    await session.clickButton('Not now');
    assert.equal(await client.reply, answered('ask-read-link', 'deny', false));
    await panelShown(session);
  });

  test('a kelo://show raise holds the answers back again before they take a press', async () => {
    const client = await approvalClient(socket);
    await client.send({ ...requests.command, approvalId: 'ask-bash-raised' });
    await dialogShown(session, 'Wants to run a command');
    await waitFor('"Allow once" to be armed', () =>
      session.execute(
        `const b = [...document.querySelectorAll('button')].find((e) => e.textContent === 'Allow once');
         return !!b && !b.disabled;`,
      ),
    );
    // Every change of the answers' state from here on, however brief.
    await session.execute(
      `window.__answerStates = [];
       const foot = document.querySelector('.approval-foot');
       window.__answerWatch = new MutationObserver(() => {
         const allow = [...foot.querySelectorAll('button')].find((e) => e.textContent === 'Allow once');
         window.__answerStates.push(allow ? allow.disabled : null);
       });
       window.__answerWatch.observe(foot, { attributes: true, subtree: true, attributeFilter: ['disabled'] });`,
    );
    const again = await launchAgain(world, ['kelo://show']);
    assert.equal(again.code, 0, again.stderr);
    await waitFor('the answers to be held back', async () =>
      (await session.execute('return window.__answerStates;')).includes(true),
    );
    await session.execute('window.__answerWatch.disconnect();');
    await session.clickButton('Not now');
    assert.equal(await client.reply, answered('ask-bash-raised', 'deny', false));
    await panelShown(session);
  });

  test('a folder asked for is shown as asked by its app, and only choosing opens the chooser, titled with the asker', async () => {
    const chooserTitle = 'Notes asks for a folder';
    const pick = {
      approvalId: 'ask-pick',
      runId: 'run-9',
      tool: 'Pick',
      kind: 'pick',
      app: ' Notes ',
    };
    const pickShown = () =>
      waitFor('the folder request', async () => {
        const shown = await page(session);
        return /Notes\s+Folder request/.test(shown.text) && shown;
      });

    const refused = await approvalClient(socket);
    await refused.send({ ...pick, approvalId: 'ask-pick-refused' });
    await pickShown();
    assert.deepEqual(visibleWindows(chooserTitle), []);
    await session.clickButton('Not now');
    assert.equal(await refused.reply, answered('ask-pick-refused', 'deny', false));
    assert.deepEqual(visibleWindows(chooserTitle), []);
    await panelShown(session);

    const folder = path.join(world.root, 'asked folder');
    fs.mkdirSync(folder);
    const client = await approvalClient(socket);
    await client.send(pick);
    await pickShown();
    assert.deepEqual(visibleWindows(chooserTitle), []);
    // Pressed from the page's side: the driver's own click waits for a frame the hidden panel
    // never draws.
    await waitFor('"Choose a folder…" to be armed', () =>
      session.execute(
        `const b = [...document.querySelectorAll('button')].find((e) => e.textContent === 'Choose a folder…');
         if (!b || b.disabled) return false;
         b.click();
         return true;`,
      ),
    );
    const [chooser] = await waitFor('the folder chooser', () => {
      const found = visibleWindows(chooserTitle);
      return found.length === 1 && found;
    });
    // The panel makes way for the chooser.
    assert.equal(visiblePanels().length, 0);
    await focusWindow(chooser);
    xdotool('key', '--clearmodifiers', 'alt+Home');
    xdotool('key', '--clearmodifiers', 'ctrl+l');
    xdotool('type', '--delay', '20', folder + '/');
    xdotool('key', 'Return');
    assert.equal(
      await client.reply,
      JSON.stringify({
        approvalId: 'ask-pick',
        decision: 'allow',
        path: folder,
        reason: 'Chosen on the machine.',
      }) + '\n',
    );
    await waitFor('the panel to come back', () => visiblePanels().length === 1);
    await panelShown(session);
  });
});
