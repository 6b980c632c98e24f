// The Windows shell's side of the page, in Chromium (the engine WebView2 is built on): the exact
// script the shell injects (src/shell/win32/bridge.js) against a stand-in for
// window.chrome.webview, and the page served with exactly the answers the shell's resource
// handler gives, from the same table (scripts/page-answers.json), through a loopback server.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { existsSync, readFileSync } from "node:fs";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { armed, buildAll, coreDir, dist, enterPanel, launch } from "./harness.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const bridgeScript = join(ui, "..", "src", "shell", "win32", "bridge.js");
const answers = JSON.parse(readFileSync(join(ui, "scripts", "page-answers.json"), "utf8"));
const coreScript = join(coreDir, "core.js");

// The answer the shell gives for an address's path: the table's status, content type and
// headers, in its order; the path without its query, the empty path the entry; a path that is
// not a file of the page gets the empty "missing" answer.
function answerFor(url) {
  let path = new URL(url, "http://localhost").pathname.replace(/^\/+/, "");
  if (path === "") path = answers.entry;
  const file = join(dist, path);
  const type = answers.types[extname(path).toLowerCase()];
  const found = !path.split("/").includes("..") && type && existsSync(file);
  const { status, reason } = found ? answers.found : answers.missing;
  return {
    status,
    reason,
    headers: [["Content-Type", found ? type : answers.missing.type], ...answers.headers],
    body: found ? readFileSync(file) : Buffer.alloc(0),
  };
}

function serveAsTheShell() {
  const server = createServer((request, response) => {
    const answer = answerFor(request.url ?? "/");
    response.writeHead(answer.status, answer.reason, answer.headers.flat());
    response.end(answer.body);
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

// Plays the program's part on window.chrome.webview: messages are cloned as JSON and delivered
// later, as WebView2 does. With the scripted core (`withCore`), calls go to it and its events go
// to the page, held until the page says it listens, as the shell holds them; `early` events are
// sent at once, before the page's scripts have run.
function installHost({ withCore, early }) {
  const clone = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
  const listeners = [];
  const posted = [];
  const held = [];
  let listening = false;
  const send = (message) => {
    const data = clone(message);
    setTimeout(() => {
      for (const listener of listeners.slice()) listener({ data });
    });
  };
  const host = {
    posted,
    listeningMessages: 0,
    send,
    emit(name, payload) {
      const message = { kind: "event", name, payload };
      if (listening) send(message);
      else held.push(message);
    },
  };
  const core = withCore ? window.__KELO_CORE__ : null;
  if (core) {
    // The scripted core stays behind the host: the page reaches it only through the bridge.
    delete window.__KELO__;
    core.emit = core.emitUnchecked = (name, payload) => host.emit(name, payload);
  }
  const program = (message) => {
    if (message.kind === "listening") {
      host.listeningMessages += 1;
      if (!listening) {
        listening = true;
        for (const waiting of held.splice(0)) send(waiting);
      }
      return;
    }
    if (message.kind !== "invoke" || !core) return;
    Promise.resolve()
      .then(() => core.invoke(message.name, message.args))
      .then(
        (ok) => send({ kind: "reply", id: message.id, ok: ok === undefined ? null : ok }),
        (error) => send({ kind: "reply", id: message.id, error: String(error) }),
      );
  };
  const webview = {
    postMessage(message) {
      const data = clone(message);
      posted.push(data);
      program(data);
    },
    addEventListener(type, listener) {
      if (type === "message") listeners.push(listener);
    },
  };
  window.chrome = Object.assign(window.chrome ?? {}, { webview });
  window.__HOST__ = host;
  for (const [name, payload] of early ?? []) host.emit(name, payload);
}

let browser;
let server;

before(async () => {
  await buildAll();
  server = await serveAsTheShell();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function open({ path = "/index.html", withCore = true, early = [] } = {}) {
  const context = await browser.newContext({ viewport: { width: 400, height: 740 } });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  if (withCore) await page.addInitScript({ path: coreScript });
  await page.addInitScript(installHost, { withCore, early });
  await page.addInitScript({ path: bridgeScript });
  // A bare document of the same origin for the script alone, without the page's own calls.
  await page.route("**/blank", (route) =>
    route.fulfill({
      status: 200,
      contentType: "text/html",
      body: "<!doctype html><title>blank</title>",
    }),
  );
  const { port } = server.address();
  const response = await page.goto(`http://127.0.0.1:${port}${path}`);
  return { page, context, problems, response };
}

describe("the Windows bridge script", () => {
  it("answers each call by its id, failures as strings, whatever order the answers come in", async () => {
    const { page, context } = await open({ path: "/blank", withCore: false });
    const result = await page.evaluate(async () => {
      const host = window.__HOST__;
      const bridge = window.__KELO__;
      const first = bridge.invoke("status");
      const second = bridge.invoke("pair", { broker: "https://b.example" });
      const third = bridge.invoke("refresh");
      const [a, b, c] = host.posted.slice(-3);
      host.send({ kind: "reply", id: c.id, error: "Not now." });
      host.send({ kind: "reply", id: 9999, ok: "for nobody" });
      host.send({ kind: "reply", id: b.id, ok: null });
      host.send({ kind: "reply", id: a.id, ok: { running: true } });
      const failure = await third.catch((f) => f);
      return {
        posted: [a, b, c],
        first: await first,
        second: await second,
        failure,
        failureType: typeof failure,
      };
    });
    assert.deepEqual(
      result.posted.map(({ kind, name, args }) => ({ kind, name, args })),
      [
        { kind: "invoke", name: "status", args: {} },
        { kind: "invoke", name: "pair", args: { broker: "https://b.example" } },
        { kind: "invoke", name: "refresh", args: {} },
      ],
    );
    assert.equal(new Set(result.posted.map((m) => m.id)).size, 3);
    assert.deepEqual(result.first, { running: true });
    assert.equal(result.second, null);
    assert.equal(result.failure, "Not now.");
    assert.equal(result.failureType, "string");
    await context.close();
  });

  it("says it listens once, after the first subscriptions, and hands events to their listeners", async () => {
    const { page, context } = await open({ path: "/blank", withCore: false });
    const result = await page.evaluate(async () => {
      const host = window.__HOST__;
      const bridge = window.__KELO__;
      const heard = [];
      const stop = bridge.listen("kelo://status", (p) => heard.push(["status", p]));
      bridge.listen("kelo://status", () => {
        throw new Error("a listener that fails");
      });
      bridge.listen("kelo-dismissed", (p) => heard.push(["dismissed", p]));
      const saidBefore = host.posted.filter((m) => m.kind === "listening").length;
      await new Promise((done) => setTimeout(done));
      const said = host.posted.filter((m) => m.kind === "listening").length;
      host.send({ kind: "event", name: "kelo://status", payload: { n: 1 } });
      host.send({ kind: "event", name: "kelo-dismissed", payload: null });
      host.send({ kind: "event", name: "kelo://nobody", payload: 1 });
      host.send({ kind: "event", name: "kelo://status", payload: { n: 2 } });
      await new Promise((done) => setTimeout(done, 20));
      stop();
      host.send({ kind: "event", name: "kelo://status", payload: { n: 3 } });
      await new Promise((done) => setTimeout(done, 20));
      bridge.startDragging();
      bridge.listen("kelo://pull", () => {});
      await new Promise((done) => setTimeout(done));
      return {
        saidBefore,
        said,
        saidLater: host.posted.filter((m) => m.kind === "listening").length,
        heard,
        last: host.posted.at(-1),
        replaced: (() => {
          try {
            window.__KELO__ = null;
          } catch {
            // strict code would throw; the page's is not
          }
          return window.__KELO__ === bridge;
        })(),
      };
    });
    assert.equal(result.saidBefore, 0);
    assert.equal(result.said, 1);
    assert.equal(result.saidLater, 1);
    assert.deepEqual(result.heard, [
      ["status", { n: 1 }],
      ["dismissed", null],
      ["status", { n: 2 }],
    ]);
    assert.deepEqual(result.last, { kind: "drag" });
    assert.equal(result.replaced, true);
    await context.close();
  });
});

describe("the page as the Windows shell serves it", () => {
  it("carries exactly the table's headers, and a missing file is the empty 404", async () => {
    const { page, context, response } = await open();
    const headers = response.headers();
    assert.equal(response.status(), answers.found.status);
    assert.equal(response.statusText(), answers.found.reason);
    assert.equal(headers["content-type"], "text/html");
    for (const [name, value] of answers.headers) assert.equal(headers[name.toLowerCase()], value);
    const missing = await page.evaluate(async () => {
      const answer = await fetch("/assets/nothing.js");
      return {
        status: answer.status,
        type: answer.headers.get("content-type"),
        body: await answer.text(),
      };
    });
    assert.deepEqual(missing, { status: 404, type: "text/plain", body: "" });
    await context.close();
  });

  it("enforces the content security policy: no injected script or handler, no outside connection or image", async () => {
    const { page, context } = await open();
    await page.locator(".splash-go").waitFor();
    const refused = await page.evaluate(async () => {
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) =>
        violations.push(e.violatedDirective.split(" ")[0]),
      );
      const inline = document.createElement("script");
      inline.textContent = "window.__ran = true;";
      document.body.append(inline);
      const handler = document.createElement("button");
      handler.setAttribute("onclick", "window.__clicked = true;");
      document.body.append(handler);
      handler.click();
      let fetched = true;
      try {
        await fetch("http://localhost:9/");
      } catch {
        fetched = false;
      }
      const image = new Image();
      const imageLoaded = await new Promise((done) => {
        image.onload = () => done(true);
        image.onerror = () => done(false);
        image.src = "http://localhost:9/x.png";
      });
      await new Promise((done) => setTimeout(done, 50));
      return {
        ran: window.__ran === true,
        clicked: window.__clicked === true,
        fetched,
        imageLoaded,
        violations,
      };
    });
    assert.equal(refused.ran, false);
    assert.equal(refused.clicked, false);
    assert.equal(refused.fetched, false);
    assert.equal(refused.imageLoaded, false);
    for (const directive of ["script-src-elem", "script-src-attr", "connect-src", "img-src"]) {
      assert.ok(refused.violations.includes(directive), `${directive}: ${refused.violations}`);
    }
    await context.close();
  });

  it("works through the bridge: an event sent before the page listens shows, and the answer goes back", async () => {
    const folder = {
      approvalId: "a-folder",
      runId: "r-1",
      tool: "Read",
      input: { path: "/home/ada/projects/site", write: true },
      cwd: "/home/ada",
      kind: "grant",
      app: "Notes",
      token: "9a8b7c6d5e4f30211203f4e5d6c7b8a9",
    };
    const { page, context, problems } = await open({ early: [["kelo://approval", folder]] });
    await page.getByRole("dialog", { name: "Let Kelo work in this folder?" }).waitFor();
    await armed(page);
    await page.getByRole("button", { name: "Allow this folder" }).click();
    await page.waitForFunction(() => window.__KELO_CORE__.callsOf("answer_approval").length > 0);
    const answered = await page.evaluate(() =>
      window.__KELO_CORE__.callsOf("answer_approval").map((c) => c.args),
    );
    assert.deepEqual(answered, [
      { approvalId: "a-folder", decision: "allow", remember: false, token: folder.token },
    ]);
    assert.equal(await page.evaluate(() => window.__HOST__.listeningMessages), 1);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("shows the panel with the status its call answered", async () => {
    const { page, context, problems } = await open();
    await enterPanel(page);
    await page.getByRole("heading", { name: "Ready" }).first().waitFor();
    assert.equal(await page.evaluate(() => window.__HOST__.listeningMessages), 1);
    assert.deepEqual(problems, []);
    await context.close();
  });
});
