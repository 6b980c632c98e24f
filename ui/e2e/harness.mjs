// Builds the page and the scripted core, serves the build on loopback with the program's content
// security policy, and opens it in Debian's Chromium through playwright-core.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { copyFileSync, mkdirSync, readFileSync, existsSync, rmSync } from "node:fs";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";
import AxeBuilder from "@axe-core/playwright";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
export const out = resolve(process.env.KELO_PAGE_E2E_OUT ?? join(ui, "..", "build", "page-e2e"));
// Each test file builds and serves its own copy: the files run at once, and one emptying a shared
// build folder would pull the page from under another's open page.
const own = join(out, "build", String(process.pid));
const dist = join(own, "dist");
const coreDir = join(own, "core");
process.on("exit", () => rmSync(own, { recursive: true, force: true }));
export const shots = join(out, "screenshots");
// Set by `npm run screens`: where the README's gallery of screens is written.
const gallery = process.env.KELO_SCREENS_DIR ? resolve(process.env.KELO_SCREENS_DIR) : null;

const csp =
  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src 'self'";
const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
};

export async function buildAll() {
  await build({ root: ui, logLevel: "warn", build: { outDir: dist, emptyOutDir: true } });
  await build({
    root: ui,
    configFile: false,
    logLevel: "warn",
    build: {
      outDir: coreDir,
      emptyOutDir: true,
      lib: {
        entry: join(ui, "e2e", "core-entry.ts"),
        formats: ["iife"],
        name: "keloScriptedCore",
        fileName: () => "core.js",
      },
    },
  });
  mkdirSync(shots, { recursive: true });
}

export function serve() {
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? "/", "http://localhost").pathname;
    const file = normalize(join(dist, path === "/" ? "index.html" : path));
    if (!file.startsWith(dist) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "content-type": types[extname(file)] ?? "application/octet-stream",
      "content-security-policy": csp,
    });
    response.end(readFileSync(file));
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () => done(server));
  });
}

export async function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// A page at 400 × 740 (or `options.viewport`: the panel at a larger text size is the same
// window in fewer CSS pixels) with the scripted core installed before the page's own script runs.
export async function openPage(browser, server, query = "", options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 400, height: 740 },
    reducedMotion: options.reducedMotion ?? "no-preference",
  });
  const page = await context.newPage();
  // A fixed wall clock for pages whose grouping by day would otherwise shift with the hour the
  // test runs at; timers still run as they do.
  if (options.fixedTime) await page.clock.setFixedTime(options.fixedTime);
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.addInitScript({ path: join(coreDir, "core.js") });
  // A set-up of the scripted core before the page starts: a function run with `options.arg`.
  if (options.init) await page.addInitScript(options.init, options.arg);
  const { port } = server.address();
  await page.goto(`http://127.0.0.1:${port}/index.html${query}`);
  return { page, context, problems };
}

// Sends `event` from the scripted core once the page listens for it: right after the page has
// loaded it may not have subscribed yet, and an event sent then would be lost.
export const emit = (page, event, payload) =>
  page.evaluate(
    async ([name, value]) => {
      const core = window.__KELO_CORE__;
      await core.whenListening(name);
      core.emit(name, value);
    },
    [event, payload],
  );

// Waits until the shown request's answers are armed, as a person reads before answering.
export const armed = (page) => page.locator(".approval-foot:not(.arming)").waitFor();

// The same for the link on screen.
export const linkArmed = (page) => page.locator(".dialog-buttons:not(.arming)").waitFor();

// From Home, opens Ollama's AI page.
export async function openOllama(page) {
  await page
    .locator("#status-ai-panel")
    .getByRole("button", { name: /^Ollama/ })
    .click();
  await page.getByRole("heading", { name: "Ollama" }).waitFor();
}

// From Home, opens the model search of Ollama's AI page, its featured models shown.
export async function openModelSearch(page) {
  await openOllama(page);
  await page.getByRole("button", { name: "Models", exact: true }).click();
  await page.getByRole("button", { name: "Get more" }).click();
  await page.getByText("Featured models").waitFor();
}

// Waits for the splash's button, presses it and waits for the panel's sections.
export async function enterPanel(page) {
  const go = page.locator(".splash-go");
  await go.and(page.locator(":enabled")).waitFor({ timeout: 10_000 });
  await go.click();
  await page.getByRole("navigation", { name: "Sections" }).waitFor();
}

// The colour-contrast results axe could not settle ("incomplete") that still carry both colours
// and the ratio: text over a gradient, a translucent layer or a pseudo-element, where axe took
// the colours it could see. Those below the ratio they need count as violations too, unless
// hidden from assistive technology: marks and logos are decoration.
export async function lowContrastLeft(page, results) {
  const found = [];
  for (const rule of results.incomplete) {
    if (rule.id !== "color-contrast") continue;
    for (const node of rule.nodes) {
      const data = node.any.find((check) => check.id === "color-contrast")?.data;
      if (!data || !data.fgColor || !data.bgColor || !(data.contrastRatio > 0)) continue;
      const needed = Number.parseFloat(String(data.expectedContrastRatio));
      if (!(data.contrastRatio < needed)) continue;
      const selector = node.target.join(" ");
      const decoration = await page.evaluate(
        (s) => document.querySelector(s)?.closest('[aria-hidden="true"]') != null,
        selector,
      );
      if (!decoration) found.push(`color-contrast (${data.contrastRatio}:1): ${selector}`);
    }
  }
  return found;
}

// Waits until every animation on the page that ends has ended, so what is read or pictured is
// the screen at rest however slowly the machine draws it: a sheet still fading in reads as text
// of too little contrast.
export const atRest = (page) =>
  page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
        .map((animation) => animation.finished.catch(() => {})),
    ),
  );

// Fails with every accessibility violation axe finds on the page at rest, and every text whose
// colours axe could compute but left unsettled that reads below its contrast ratio.
export async function noViolations(page, what) {
  await atRest(page);
  const results = await new AxeBuilder({ page }).analyze();
  const found = results.violations.map(
    (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
  );
  found.push(...(await lowContrastLeft(page, results)));
  assert.deepEqual(found, [], `${what}: ${found.join("; ")}`);
}

// A PNG of the view after two frames, into the build folder; a gallery view also goes to the
// README's gallery when `npm run screens` asks for it.
export async function shoot(page, name, { gallery: inGallery = false } = {}) {
  await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );
  const path = join(shots, `${name}.png`);
  await page.screenshot({ path });
  if (inGallery && gallery) {
    mkdirSync(gallery, { recursive: true });
    copyFileSync(path, join(gallery, `${name}.png`));
  }
}

// The contrast of the text of the first element `selector` finds, as a person sees it: its
// colour at its ancestors' opacity over every ground its ancestors' backgrounds can give it,
// translucent colours and each stop of a gradient composited over what lies under them, from a
// white window up. Answers the lowest ratio, with the text colour and the ground that give it.
export const textContrast = (page, selector) =>
  page.evaluate((s) => {
    const element = document.querySelector(s);
    if (!element) throw new Error(`nothing matches ${s}`);
    const colours = (text) =>
      [...text.matchAll(/rgba?\(([^)]*)\)|color\(|oklch\(|lab\(/g)].map((match) => {
        if (match[1] === undefined) throw new Error(`a colour not in sRGB: ${text}`);
        const [r, g, b, a = 1] = match[1]
          .split(/[\s,/]+/)
          .filter(Boolean)
          .map(Number);
        return { r, g, b, a };
      });
    // Top-level layers of a background image, bottom first.
    const layers = (image) => {
      const found = [];
      let depth = 0;
      let start = 0;
      for (let i = 0; i <= image.length; i += 1) {
        const char = image[i];
        if (char === "(") depth += 1;
        else if (char === ")") depth -= 1;
        else if ((char === "," && depth === 0) || i === image.length) {
          found.push(image.slice(start, i));
          start = i + 1;
        }
      }
      return found.reverse();
    };
    const over = (top, under) => ({
      r: top.r * top.a + under.r * (1 - top.a),
      g: top.g * top.a + under.g * (1 - top.a),
      b: top.b * top.a + under.b * (1 - top.a),
    });
    const chain = [];
    for (let at = element; at; at = at.parentElement) chain.unshift(at);
    let grounds = [{ r: 255, g: 255, b: 255 }];
    let opacity = 1;
    for (const at of chain) {
      const style = getComputedStyle(at);
      opacity *= Number(style.opacity);
      const painted = [colours(style.backgroundColor)];
      if (style.backgroundImage !== "none")
        painted.push(...layers(style.backgroundImage).map(colours));
      for (const stops of painted) {
        if (stops.length === 0 || stops.every((stop) => stop.a === 0)) continue;
        grounds = grounds.flatMap((ground) => stops.map((stop) => over(stop, ground)));
      }
    }
    const luminance = ({ r, g, b }) => {
      const channel = (value) => {
        const c = value / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const text = colours(getComputedStyle(element).color)[0];
    const hex = ({ r, g, b }) =>
      "#" + [r, g, b].map((v) => Math.round(v).toString(16).padStart(2, "0")).join("");
    let worst = null;
    for (const ground of grounds) {
      const seen = over({ ...text, a: text.a * opacity }, ground);
      const [light, dark] = [luminance(seen), luminance(ground)].sort((x, y) => y - x);
      const ratio = (light + 0.05) / (dark + 0.05);
      if (!worst || ratio < worst.ratio) worst = { ratio, text: hex(seen), ground: hex(ground) };
    }
    return { ...worst, ratio: Math.round(worst.ratio * 100) / 100 };
  }, selector);
