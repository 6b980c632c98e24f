// A small harness for driving the real Kelo through WebKitWebDriver: a private home and runtime
// folder per run, the program copied beside a fake worker runtime, the driver on a free port,
// a window manager when a test needs one, and the WebDriver calls the tests use. Besides: the
// program started as the desktop starts it, the fake worker's scenario, a tray host and a
// notification service on the session bus, and the window manager's view of a window.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

export const binary = process.env.KELO_BINARY;
export const output = process.env.KELO_TEST_OUTPUT || os.tmpdir();
const fakeWorker = process.env.KELO_FAKE_WORKER;
const here = path.dirname(fileURLToPath(import.meta.url));

// Waits until `check` answers something truthy; fails after `timeoutMs` with `what`.
export async function waitFor(what, check, timeoutMs = 30000) {
  const giveUp = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (failure) {
      last = failure;
    }
    if (Date.now() > giveUp) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await delay(100);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The status the fake worker's probe reports for a paired machine with Claude Code, as the
// world's own rules file; `change` replaces top-level fields and `policy` fields.
export function pairedProbe(world, { policy = {}, ...change } = {}) {
  return {
    version: '0.0.0-fake',
    paired: true,
    broker: null,
    app: null,
    apps: [],
    serving: [],
    runtimes: [
      { id: 'claude', displayName: 'Claude Code', costClass: 'subscription', authenticated: true },
    ],
    unusable: [],
    policy: {
      path: path.join(world.env.KELO_HOME, 'policy.json'),
      roots: [],
      allowTools: [],
      askTools: [],
      denyTools: [],
      maxConcurrency: 1,
      ...policy,
    },
    service: { state: 'stopped' },
    owner: null,
    ...change,
  };
}

// A temporary world for one program: HOME, XDG folders, Kelo home and a copy of the program
// whose resource folder holds the fake worker as its runtime.
export function makeWorld(name) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), `kelo-e2e-${name}-`));
  const folder = (...parts) => {
    const made = path.join(root, ...parts);
    fs.mkdirSync(made, { recursive: true, mode: 0o700 });
    return made;
  };
  const program = folder('program');
  fs.copyFileSync(binary, path.join(program, 'kelo'));
  fs.chmodSync(path.join(program, 'kelo'), 0o755);
  folder('program', 'runtime');
  fs.symlinkSync(process.execPath, path.join(program, 'runtime', 'node'));
  if (fakeWorker) fs.symlinkSync(fakeWorker, path.join(program, 'runtime', 'worker.mjs'));
  const env = {
    ...process.env,
    HOME: folder('home'),
    XDG_RUNTIME_DIR: folder('run'),
    XDG_DATA_HOME: folder('home', '.local', 'share'),
    XDG_CACHE_HOME: folder('home', '.cache'),
    XDG_CONFIG_HOME: folder('home', '.config'),
    KELO_HOME: folder('kelo-home'),
    KELO_AUTOMATION: '1',
    NO_AT_BRIDGE: '1',
    // GTK's own dialogs, which the tests can drive, rather than a desktop portal's.
    GTK_USE_PORTAL: '0',
  };
  delete env.WEBKIT_INSPECTOR_SERVER;
  // The desktop's default handler for web links, in this world: a recorder that writes each
  // address it is asked to open into a file.
  const opened = path.join(root, 'opened.txt');
  const applications = folder('home', '.local', 'share', 'applications');
  fs.writeFileSync(
    path.join(applications, 'kelo-test-recorder.desktop'),
    '[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n' +
      `Exec=/bin/sh -c 'echo "$1" >> ${opened}' recorder %u\n` +
      'MimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;\n',
  );
  fs.writeFileSync(
    path.join(env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=kelo-test-recorder.desktop\n' +
      'x-scheme-handler/http=kelo-test-recorder.desktop\n' +
      'x-scheme-handler/mailto=kelo-test-recorder.desktop\n',
  );
  return {
    root,
    program: path.join(program, 'kelo'),
    env,
    opened() {
      try {
        return fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean);
      } catch {
        return [];
      }
    },
    cleanup() {
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

// Runs the program once more (a second launch) and resolves with its exit code and stderr.
export function launchAgain(world, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(world.program, args, {
      env: world.env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
    child.on('error', reject);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

// Starts the program as the desktop would (no WebDriver, no automation); `exited` resolves with
// its exit code and signal, `stderr()` is what it wrote so far.
export function startProgram(world, args = []) {
  const env = { ...world.env };
  delete env.KELO_AUTOMATION;
  const child = spawn(world.program, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
  });
  return {
    child,
    exited,
    stderr: () => stderr,
    // The exit code and signal once it ended; fails after `timeoutMs`.
    ended(timeoutMs = 30000) {
      let timer;
      const giveUp = new Promise((resolve, reject) => {
        timer = setTimeout(
          () => reject(new Error(`the program did not end\n${stderr}`)),
          timeoutMs,
        );
      });
      return Promise.race([exited, giveUp]).finally(() => clearTimeout(timer));
    },
  };
}

// Writes the fake worker's scenario into the world's Kelo home. A worker may start and read it
// at any moment, so the new scenario takes the old one's place whole, never half written.
export function writeScenario(world, scenario) {
  const file = path.join(world.env.KELO_HOME, 'fake-worker.json');
  fs.writeFileSync(`${file}.new`, JSON.stringify(scenario));
  fs.renameSync(`${file}.new`, file);
}

// Creates a file in the Kelo home: the fake worker's `waitFile` steps go on when it appears.
export function touchHomeFile(world, name) {
  fs.writeFileSync(path.join(world.env.KELO_HOME, name), '');
}

// The argument lists of every fake-worker run so far, oldest first.
export function workerCalls(world) {
  try {
    return fs
      .readFileSync(path.join(world.env.KELO_HOME, 'fake-worker.calls.jsonl'), 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  } catch {
    return [];
  }
}

// The worker the program recorded in the Kelo home's process-id file, if any.
export function recordedWorker(world) {
  try {
    const pid = Number(fs.readFileSync(path.join(world.env.KELO_HOME, 'app-worker.pid'), 'utf8'));
    return Number.isInteger(pid) && pid > 0 ? pid : null;
  } catch {
    return null;
  }
}

// Whether `pid` is a live (not zombie) process.
export function isRunning(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^\d+ \(.*\) Z /.test(stat);
  } catch {
    return false;
  }
}

// The environment the program gave the worker it recorded in the Kelo home, once that worker
// runs the worker script (a child still starting shows the program's own environment).
export function workerEnvironment(world) {
  const pid = recordedWorker(world);
  if (pid === null || !isRunning(pid)) return null;
  try {
    const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    if (!command.some((part) => part.endsWith('worker.mjs'))) return null;
    const environment = {};
    for (const entry of fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
      const equals = entry.indexOf('=');
      if (equals > 0) environment[entry.slice(0, equals)] = entry.slice(equals + 1);
    }
    return environment;
  } catch {
    return null;
  }
}

// Where the worker is told to ask for approvals: the KELO_APPROVER_SOCKET the program exports
// to the worker it runs, read from that worker's environment.
export function approverSocket(world) {
  return waitFor(
    'the worker to be told where the approval socket is',
    () => workerEnvironment(world)?.KELO_APPROVER_SOCKET,
  );
}

// A client of the approval socket, as the worker is one: connected, it writes one request line
// with `send`; `reply` resolves with everything the program wrote once it closed the connection
// ('' when it closed without a reply); `close` hangs up first.
export function approvalClient(socketPath) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(socketPath);
    let received = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => (received += chunk));
    const reply = new Promise((settle) => socket.once('close', () => settle(received)));
    socket.once('error', reject);
    socket.once('connect', () => {
      socket.on('error', () => {});
      resolve({
        send(request) {
          const line = (typeof request === 'string' ? request : JSON.stringify(request)) + '\n';
          return new Promise((written) => socket.write(line, () => written()));
        },
        reply,
        close() {
          socket.destroy();
        },
      });
    });
  });
}

// A helper on the session bus, steered with one JSON request per line (tray_watcher.py,
// notification_server.py): started, and ready once it owns its name.
async function startBusHelper(script, what) {
  // The system's Python, which has the GObject bindings (python3-gi).
  const helper = spawn('/usr/bin/python3', [path.join(here, script)], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let log = '';
  helper.stderr.on('data', (chunk) => (log += chunk));
  const lines = readline.createInterface({ input: helper.stdout });
  const waiting = [];
  const exited = new Promise((resolve) => helper.once('exit', resolve));
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the ${what} did not start: ${log}`)), 20000);
    exited.then((code) => reject(new Error(`the ${what} ended (${code}): ${log}`)));
    lines.on('line', (line) => {
      const message = JSON.parse(line);
      if (message.ready) {
        clearTimeout(timer);
        resolve();
      } else {
        waiting.shift()?.(message);
      }
    });
  }).catch(async (failure) => {
    helper.kill('SIGKILL');
    await exited;
    throw failure;
  });
  exited.then(() => {
    for (const settle of waiting.splice(0)) settle({ error: `the ${what} ended: ${log}` });
  });
  return {
    // One request, answered in order; a failure is thrown with the helper's text.
    async request(op, extra = {}) {
      const answer = new Promise((resolve) => waiting.push(resolve));
      helper.stdin.write(JSON.stringify({ op, ...extra }) + '\n');
      const message = await answer;
      if ('error' in message) throw new Error(message.error);
      return message.reply;
    },
    async stop() {
      if (helper.exitCode === null && helper.signalCode === null) {
        helper.kill('SIGTERM');
        await exited;
      }
    },
  };
}

// A tray host in miniature on the session bus (tray_watcher.py): items register with it, and it
// reads and clicks their menus through com.canonical.dbusmenu.
export async function startTrayWatcher() {
  const watcher = await startBusHelper('tray_watcher.py', 'tray watcher');
  return {
    ...watcher,
    // The visible menu entries as "label", "---" for a separator, with "(disabled)" after an
    // entry that cannot be chosen.
    async menu() {
      const entries = await watcher.request('menu');
      return entries.map((entry) =>
        entry.type === 'separator' ? '---' : entry.label + (entry.enabled ? '' : ' (disabled)'),
      );
    },
  };
}

// A desktop notification service in miniature on the session bus (notification_server.py): it
// records the notifications sent to it and their withdrawal, and invokes their default action.
export function startNotificationServer() {
  return startBusHelper('notification_server.py', 'notification server');
}

// The X tools, with the world's display.
export function xdotool(...args) {
  const result = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 20000 });
  return { code: result.status, out: (result.stdout || '').trim() };
}

// A window's outer frame (the window manager's decorations included), from the client's place
// and the frame extents the window manager publishes; nothing until it has published them.
export function outerFrame(window) {
  const info = spawnSync('xwininfo', ['-id', window], { encoding: 'utf8', timeout: 20000 });
  const extents = spawnSync('xprop', ['-id', window, '_NET_FRAME_EXTENTS'], {
    encoding: 'utf8',
    timeout: 20000,
  });
  const read = (label) =>
    Number((info.stdout || '').match(new RegExp(label + ':\\s+(-?\\d+)'))?.[1]);
  const sides = (extents.stdout || '').match(/= (\d+), (\d+), (\d+), (\d+)/);
  if (!sides) return null;
  const [left, right, top, bottom] = sides.slice(1).map(Number);
  return {
    x: read('Absolute upper-left X') - left,
    y: read('Absolute upper-left Y') - top,
    width: read('Width') + left + right,
    height: read('Height') + top + bottom,
  };
}

// The screen's work area as the window manager publishes it.
export function workArea() {
  const found = spawnSync('xprop', ['-root', '_NET_WORKAREA'], {
    encoding: 'utf8',
    timeout: 20000,
  });
  const area = (found.stdout || '').match(/= (-?\d+), (-?\d+), (\d+), (\d+)/);
  if (!area) return null;
  const [x, y, width, height] = area.slice(1).map(Number);
  return { x, y, width, height };
}

// Whether the window manager keeps `window` above others.
export function keptAbove(window) {
  const found = spawnSync('xprop', ['-id', window, '_NET_WM_STATE'], {
    encoding: 'utf8',
    timeout: 20000,
  });
  return (found.stdout || '').includes('_NET_WM_STATE_ABOVE');
}

// The visible top-level windows titled exactly "Kelo".
export function visiblePanels() {
  const found = xdotool('search', '--onlyvisible', '--name', '^Kelo$');
  return found.code === 0 && found.out ? found.out.split('\n') : [];
}

export function startWindowManager() {
  const manager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  return {
    async stop() {
      if (manager.exitCode === null) {
        manager.kill('SIGTERM');
        await new Promise((resolve) => manager.once('exit', resolve));
      }
    },
  };
}

export class Session {
  static async start(world) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: world.env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let driverLog = '';
    driver.stderr.on('data', (chunk) => (driverLog += chunk));
    const base = `http://127.0.0.1:${port}`;
    const session = new Session(base, driver);
    session.driverLog = () => driverLog;
    try {
      await waitFor(
        'the WebDriver to listen',
        async () => (await fetch(`${base}/status`)).ok,
        20000,
      );
      // A program that never allows automation leaves this hanging: the time-out ends it.
      const created = await session.request(
        'POST',
        '/session',
        {
          capabilities: {
            alwaysMatch: {
              'webkitgtk:browserOptions': { binary: world.program, args: [] },
            },
          },
        },
        60000,
      );
      session.id = created.sessionId;
    } catch (failure) {
      await session.close();
      throw new Error(`${failure.message}\n${driverLog.slice(-2000)}`);
    }
    return session;
  }

  // The program started, its page loaded and the bridge in place.
  static async startWithPage(world) {
    const session = await Session.start(world);
    await waitFor('the page and its bridge', () =>
      session.execute('return document.readyState === "complete" && !!window.__KELO__;'),
    );
    return session;
  }

  constructor(base, driver) {
    this.base = base;
    this.driver = driver;
  }

  // Waits for the splash's button, presses it and waits for the panel's sections.
  async openPanel() {
    await waitFor('the splash to open', () =>
      this.execute(`const go = document.querySelector('.splash-go'); return !!go && !go.disabled;`),
    );
    await this.click('.splash-go');
    await waitFor('the panel', () =>
      this.execute(`return !!document.querySelector('nav[aria-label="Sections"]');`),
    );
  }

  async request(method, route, body, timeoutMs = 30000) {
    const response = await fetch(this.base + route, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const reply = await response.json();
    if (!response.ok) {
      throw new Error(`${method} ${route}: ${JSON.stringify(reply.value)}`);
    }
    return reply.value;
  }

  // Runs `script` in the page; it gets `done` as its last argument and must call it once.
  executeAsync(script, args = []) {
    return this.request('POST', `/session/${this.id}/execute/async`, { script, args });
  }

  execute(script, args = []) {
    return this.request('POST', `/session/${this.id}/execute/sync`, { script, args });
  }

  // The bridge's answer to a command: { ok } or { error, type }.
  invoke(name, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__KELO__.invoke(arguments[0], arguments[1]).then(
         (ok) => done({ ok }),
         (error) => done({ error, type: typeof error }));`,
      [name, args === undefined ? null : args],
    );
  }

  // Clicks the element matching `selector` as a person would.
  async click(selector) {
    const found = await this.request('POST', `/session/${this.id}/element`, {
      using: 'css selector',
      value: selector,
    });
    const element = Object.values(found)[0];
    await this.request('POST', `/session/${this.id}/element/${element}/click`, {});
  }

  // Clicks the button whose text is `label`, as a person would: once it is there and enabled
  // (the consent dialog holds its answers back for a moment after a request shows).
  async clickButton(label) {
    const xpath = `//button[normalize-space(.)=${JSON.stringify(label)}]`;
    await waitFor(`"${label}" to be enabled`, () =>
      this.execute(
        `const found = document.evaluate(arguments[0], document, null,
           XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
         return !!found && !found.disabled;`,
        [xpath],
      ),
    );
    const found = await this.request('POST', `/session/${this.id}/element`, {
      using: 'xpath',
      value: xpath,
    });
    const element = Object.values(found)[0];
    await this.request('POST', `/session/${this.id}/element/${element}/click`, {});
  }

  async screenshot(file) {
    // Two animation frames first, so the picture shows what was last painted. The driver's
    // picture waits for the view's next frame, which a still screen (a dialog with nothing
    // moving) never draws: a pixel in the corner, all but transparent, changes every frame
    // until the picture is taken.
    await this.executeAsync(
      `const done = arguments[0];
       const pixel = document.createElement('div');
       pixel.id = 'kelo-test-frame-pixel';
       pixel.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;' +
         'pointer-events:none;opacity:0.01;background:#000;z-index:2147483647';
       document.body.append(pixel);
       let frame = 0;
       const step = () => {
         if (!pixel.isConnected) return;
         pixel.style.background = frame++ % 2 ? '#000' : '#010101';
         requestAnimationFrame(step);
       };
       requestAnimationFrame(() => requestAnimationFrame(() => (step(), done(true))));`,
    );
    let png;
    try {
      png = await this.request('GET', `/session/${this.id}/screenshot`);
    } finally {
      await this.execute(`document.getElementById('kelo-test-frame-pixel')?.remove();`);
    }
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, Buffer.from(png, 'base64'));
  }

  async close() {
    try {
      if (this.id) await this.request('DELETE', `/session/${this.id}`, undefined, 20000);
    } catch {
      // The program may be gone already; the driver is ended below either way.
    }
    if (this.driver.exitCode === null) {
      this.driver.kill('SIGTERM');
      await new Promise((resolve) => this.driver.once('exit', resolve));
    }
  }
}

// Ends every process of the world: its copy of the program, WebKit's processes and the fake
// worker with its sub-commands (which the program leaves running when it quits), all found by
// the world's Kelo home in their environment, and waits until they are gone. A test that failed
// half-way must not leave one behind, nor one that writes into the world after its cleanup.
export async function endLeftovers(world) {
  const mark = `KELO_HOME=${world.env.KELO_HOME}`;
  const ended = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    let ours = false;
    try {
      ours =
        fs.readlinkSync(`/proc/${entry}/exe`) === world.program ||
        fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(mark);
    } catch {
      continue;
    }
    if (!ours) continue;
    try {
      process.kill(Number(entry), 'SIGKILL');
      ended.push(Number(entry));
    } catch {}
  }
  await waitFor("the world's processes to end", () => ended.every((pid) => !isRunning(pid)));
}

// The processes now running the world's copy of the program.
// A child the program is starting shows the program's image until it runs its own, so only a
// copy whose parent is not one counts.
export function runningCopies(world) {
  const copies = new Set();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === world.program && isRunning(entry)) {
        copies.add(entry);
      }
    } catch {}
  }
  const parentOf = (pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').match(/\) \S (\d+) /)[1];
    } catch {
      return null;
    }
  };
  return [...copies].filter((pid) => !copies.has(parentOf(pid))).length;
}

// The top-level windows the window manager manages, as numbers.
function managedWindows() {
  const found = spawnSync('xprop', ['-root', '_NET_CLIENT_LIST'], {
    encoding: 'utf8',
    timeout: 20000,
  });
  return ((found.stdout || '').match(/0x[0-9a-f]+/gi) || []).map(Number);
}

// Closes `window` as its title bar's close button does: a close request to the window manager,
// which asks the program to close it (WM_DELETE_WINDOW). The request names the window, so it
// needs no keyboard focus; the window manager ignores one for a window it does not manage yet,
// so this waits until it lists the window among its clients.
export async function closeWindow(window) {
  await waitFor('the window manager to manage the window', () =>
    managedWindows().includes(Number(window)),
  );
  const asked = spawnSync('wmctrl', ['-i', '-c', String(window)], {
    encoding: 'utf8',
    timeout: 20000,
  });
  if (asked.status !== 0) {
    throw new Error(`wmctrl could not ask to close the window: ${asked.stderr || asked.error}`);
  }
}

// Gives `window` the keyboard focus through the window manager and waits until it has it, so
// that keys typed next reach it.
export async function focusWindow(window) {
  await waitFor('the window to take the focus', () => {
    const focused =
      xdotool('getactivewindow').out === window && xdotool('getwindowfocus').out === window;
    if (!focused) xdotool('windowactivate', '--sync', window);
    return focused;
  });
}
