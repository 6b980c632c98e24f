// Getting a model through the real program: the page searches the hub, opens a model, reads
// its builds and card, and pulls one into the local runner, all through the program's own curl
// runs. A scripted `curl` first on the program's PATH answers as the hub and the runner do: hub
// bodies in the hub's own shapes, and the runner's streamed progress lines.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  endLeftovers,
  makeWorld,
  pairedProbe,
  Session,
  startWindowManager,
  touchHomeFile,
  waitFor,
  writeScenario,
} from './driver.mjs';

const repo = 'bartowski/Llama-3.2-3B-Instruct-GGUF';
const q4 = `hf.co/${repo}:Q4_K_M`;
const q8 = `hf.co/${repo}:Q8_0`;

const ollama = {
  id: 'ollama',
  displayName: 'Ollama',
  version: '0.12.3',
  costClass: 'user-hardware',
  authenticated: true,
  models: ['llama3.1:8b'],
  choosesModel: true,
  modelInfo: [],
  endpoint: 'http://127.0.0.1:11434/v1',
};

const scenario = (world, models) => ({
  paired: true,
  status: {
    steps: [
      {
        json: pairedProbe(world, {
          runtimes: [{ ...ollama, models }],
          service: { state: 'running' },
        }),
      },
    ],
    exit: 0,
  },
});

// The stand-in for curl. Hub reads end with the address; a pull posts to the runner. A pull of
// the Q8_0 build fails half-way as a runner does when its download breaks; any other pull ends
// well, and the runner then lists the model (the worker's next probe reports it). A pull holds
// after its first progress step until the Kelo home has a "pull-go" file, so the test can see
// the progress on screen however slowly the page polls, and then lets it go on; it leaves its
// process id in "pull.pid". A delete takes the model off the runner's list.
function fakeCurl(world) {
  const bin = path.join(world.root, 'bin');
  fs.mkdirSync(bin);
  const script = `#!${process.execPath}
const fs = require('node:fs');
const path = require('node:path');
const args = process.argv.slice(2);
const home = process.env.KELO_HOME;
fs.appendFileSync(path.join(home, 'curl.calls.jsonl'), JSON.stringify(args) + '\\n');
const say = (value) => process.stdout.write((typeof value === 'string' ? value : JSON.stringify(value)) + '\\n');
const released = () =>
  new Promise((resolve) => {
    const look = () => (fs.existsSync(path.join(home, 'pull-go')) ? resolve() : setTimeout(look, 50));
    look();
  });
const repo = ${JSON.stringify(repo)};
const hub = {
  ['/api/models?filter=gguf&search=llama&sort=downloads&direction=-1&limit=24']: [
    { _id: '66f2', id: repo, likes: 210, downloads: 1234567, private: false, tags: ['gguf'] },
    { _id: '66f3', id: 'unsloth/Meta-Llama-3.1-8B-Instruct-GGUF', likes: 540, downloads: 12345678 },
  ],
  ['/api/models/' + repo + '?blobs=true']: {
    id: repo,
    siblings: [
      { rfilename: '.gitattributes', size: 2000 },
      { rfilename: 'Llama-3.2-3B-Instruct-Q8_0.gguf', size: 3421898912 },
      { rfilename: 'Llama-3.2-3B-Instruct-Q4_K_M.gguf', size: 2019377696 },
      { rfilename: 'README.md', size: 9000 },
    ],
  },
  ['/api/models/' + repo]: {
    id: repo,
    downloads: 1234567,
    likes: 210,
    lastModified: '2024-09-25T18:00:00.000Z',
    gated: false,
    cardData: { license: 'llama3.2', base_model: 'meta-llama/Llama-3.2-3B-Instruct' },
    gguf: { total: 3212749888, architecture: 'llama', context_length: 131072 },
  },
  ['/' + repo + '/raw/main/README.md']:
    '---\\nlicense: llama3.2\\n---\\n## Llamacpp imatrix Quantizations of Llama-3.2-3B-Instruct\\n\\nOriginal model: **meta-llama/Llama-3.2-3B-Instruct**\\n',
};
const file = path.join(home, 'fake-worker.json');
// The runner's list changed as the runner would, the scenario put in its place whole: the
// worker's next probe may read it at any moment.
const changeModels = (change) => {
  const scenario = JSON.parse(fs.readFileSync(file, 'utf8'));
  const runtime = scenario.status.steps[0].json.runtimes[0];
  runtime.models = change(runtime.models);
  fs.writeFileSync(file + '.new', JSON.stringify(scenario));
  fs.renameSync(file + '.new', file);
};
(async () => {
  if (args.includes('DELETE')) {
    const model = JSON.parse(args[args.indexOf('-d') + 1]).model;
    changeModels((models) => models.filter((m) => m !== model));
    process.stderr.write('kelo-curl-http-status 200\\n');
    return;
  }
  if (args.includes('POST')) {
    fs.writeFileSync(path.join(home, 'pull.pid'), String(process.pid));
    const model = JSON.parse(args[args.indexOf('-d') + 1]).model;
    say({ status: 'pulling manifest' });
    const total = model.endsWith(':Q8_0') ? 3421898912 : 2019377696;
    for (const share of [0.12, 0.4, 0.8]) {
      say({ status: 'pulling 6a0746a1ec1a', digest: 'sha256:6a07', total, completed: Math.round(total * share) });
      await released();
      if (model.endsWith(':Q8_0')) {
        say({ error: 'max retries exceeded: unexpected EOF' });
        return;
      }
    }
    say({ status: 'verifying sha256 digest' });
    say({ status: 'writing manifest' });
    changeModels((models) => [...models, model]);
    say({ status: 'success' });
    return;
  }
  const url = new URL(args[args.length - 1]);
  const body = hub[url.pathname + url.search];
  if (body === undefined) {
    process.stderr.write('curl: (22) The requested URL returned error: 404\\n');
    process.exitCode = 22;
    return;
  }
  process.stdout.write(typeof body === 'string' ? body : JSON.stringify(body));
})();
`;
  fs.writeFileSync(path.join(bin, 'curl'), script, { mode: 0o755 });
  world.env.PATH = `${bin}:${world.env.PATH}`;
}

const curlCalls = (world) =>
  fs
    .readFileSync(path.join(world.env.KELO_HOME, 'curl.calls.jsonl'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line));

describe('getting a model', () => {
  let world;
  let windowManager;
  let session;

  // Presses the first enabled button whose text (or accessible name) matches, inside the shown
  // sub-page (or the whole page while none is open), or inside `where` when given. The text is
  // what a screen reader hears: marks hidden from it (a family's letter tile) are left out.
  const press = (pattern, where = null) =>
    waitFor(`a button matching ${pattern}`, () =>
      session.execute(
        `const pattern = new RegExp(arguments[0]);
         const scope = document.querySelector(arguments[1] || '.screen:not([hidden])') || document;
         const heard = (b) => {
           const copy = b.cloneNode(true);
           for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
           return copy.textContent.trim();
         };
         const button = [...scope.querySelectorAll('button')].find((b) =>
           !b.disabled && (pattern.test(heard(b)) || pattern.test(b.getAttribute('aria-label') || '')));
         if (!button) return false;
         button.click();
         return true;`,
        [pattern.source, where],
      ),
    );
  const shownText = () =>
    session.execute(
      `const scope = document.querySelector('.screen:not([hidden])');
       return scope ? scope.innerText : '';`,
    );
  const waitForText = (what, pattern) => waitFor(what, async () => pattern.test(await shownText()));

  before(async () => {
    windowManager = startWindowManager();
    world = makeWorld('models');
    writeScenario(world, scenario(world, ['llama3.1:8b']));
    fakeCurl(world);
    // Not made yet: the room is asked of the nearest folder that exists.
    world.env.OLLAMA_MODELS = path.join(world.root, 'ollama', 'models');
    session = await Session.startWithPage(world);
    await waitFor('the splash to open', () =>
      session.execute(
        `const go = document.querySelector('.splash-go');
         if (!go || go.disabled) return !go && !!document.querySelector('.panel');
         go.click();
         return false;`,
      ),
    );
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    await windowManager.stop();
    world.cleanup();
  });

  test('search, detail, Get, the pull to its end, then Downloaded', async () => {
    await press(/^Ollama/);
    await press(/^Models$/);
    await press(/^Get more$/);
    await waitForText('the suggestions', /Featured models/);
    await session.execute(
      `const box = document.querySelector('input[aria-label="Search for a model"]');
       box.value = 'llama';
       box.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    await waitForText('the hub results', /unsloth · 12M pulls/);
    await press(/^Llama-3\.2-3B-Instruct-GGUF/);
    await waitForText('the builds', /The one to take if you're unsure/);
    const builds = await shownText();
    assert.match(builds, /Q4_K_M[\s\S]*2\.0 GB[\s\S]*Q8_0[\s\S]*3\.4 GB/);
    // The runner is on this computer: the note says what is free where it keeps its models.
    assert.match(builds, /[\d.]+ [MG]B is free on disk where Ollama keeps its models\./);

    await press(/^About$/, '.tab-row');
    await waitFor('the card', async () =>
      /131k tokens/.test(await session.execute('return document.body.innerText;')),
    );
    const about = await session.execute('return document.body.innerText;');
    assert.match(about, /3\.2B/);
    assert.match(about, /Llamacpp imatrix Quantizations of Llama-3\.2-3B-Instruct/);
    assert.match(about, /Original model: meta-llama\/Llama-3\.2-3B-Instruct/);
    await press(/^Get$/, '.tab-row');

    // Progress as the runner streams it, then the end: a refresh lists the model as had.
    await press(/^Get\s*Q4_K_M$/);
    await waitForText('the progress', /\d+% — [\d.]+ [MG]B of 2\.0 GB/);
    touchHomeFile(world, 'pull-go');
    await waitForText('Downloaded', /Downloaded/);
    assert.doesNotMatch(await shownText(), /% — /);
    const pull = curlCalls(world).find((call) => call.includes('POST'));
    assert.deepEqual(pull, [
      '-q',
      '--globoff',
      '--silent',
      '--show-error',
      '--proto',
      '=http,https',
      '--connect-timeout',
      '30',
      '-N',
      '--fail-with-body',
      '-X',
      'POST',
      '-d',
      JSON.stringify({ model: q4 }),
      '--url',
      'http://127.0.0.1:11434/api/pull',
    ]);
  });

  test('a runner that fails half-way shows its error', async () => {
    await press(/^Get\s*Q8_0$/);
    await waitForText('the error', /max retries exceeded: unexpected EOF/);
    const text = await shownText();
    assert.match(text, /Q4_K_M[\s\S]*Downloaded/);
    assert.equal(
      await session.execute(
        `return [...document.querySelectorAll('.screen:not([hidden]) .error-line')].map((e) => e.textContent).join('|');`,
      ),
      `Couldn't get ${q8}: max retries exceeded: unexpected EOF`,
    );
    const posted = curlCalls(world)
      .filter((call) => call.includes('POST'))
      .map((call) => call[call.indexOf('-d') + 1]);
    assert.deepEqual(posted, [JSON.stringify({ model: q4 }), JSON.stringify({ model: q8 })]);
  });

  test('a pull cancelled half-way stops, and its download tool ends', async () => {
    fs.rmSync(path.join(world.env.KELO_HOME, 'pull-go'));
    await press(/^Get\s*Q8_0$/);
    await waitForText('the held progress', /\d+% — [\d.]+ [MG]B of 3\.4 GB/);
    const pid = Number(fs.readFileSync(path.join(world.env.KELO_HOME, 'pull.pid'), 'utf8'));
    await press(/^Cancel getting/);
    await waitForText('the stop', new RegExp(`Stopped getting ${q8.replace(/[.]/g, '\\.')}`));
    assert.doesNotMatch(await shownText(), /Couldn't get/);
    await waitFor('the download tool to end', () => {
      try {
        process.kill(pid, 0);
        return false;
      } catch {
        return true;
      }
    });
  });

  test('a stored model is removed after its confirm sheet', async () => {
    // Back from the model to the search, and from there to Ollama's page.
    for (const [what, shows] of [
      [
        'the search',
        `!!document.querySelector('.screen:not([hidden]) input[aria-label="Search for a model"]')`,
      ],
      ["Ollama's page", `/Stored on this computer/.test(document.body.innerText)`],
    ]) {
      await session.execute(
        `[...document.querySelectorAll('[data-back-button]')].find((b) => b.offsetParent).click();`,
      );
      await waitFor(what, () => session.execute(`return ${shows};`));
    }
    await press(new RegExp(`^Remove\\s*${q4.replace(/[.]/g, '\\.')}$`), 'body');
    await press(/^Remove$/, '[role="alertdialog"]');
    await waitFor('the list without it', async () => {
      const text = await session.execute('return document.body.innerText;');
      return /Stored on this computer/.test(text) && !text.includes(q4);
    });
    const removed = curlCalls(world).find((call) => call.includes('DELETE'));
    assert.equal(removed[removed.indexOf('-d') + 1], JSON.stringify({ model: q4 }));
    assert.equal(removed.at(-1), 'http://127.0.0.1:11434/api/delete');
  });
});
