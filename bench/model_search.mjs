// Typing into the model search and rendering its answer, in Chromium against the scripted core
// (answering at once): the longest frame while 20 characters are typed at 10 a second, and the
// time from a 24-result answer to its rows on screen. Run from the repository:
//
//     node bench/model_search.mjs [runs]
import { buildAll, launch, openPage, serve } from '../ui/e2e/harness.mjs';
import { recordFigure } from './figures.mjs';

const runs = Number(process.argv[2] ?? 5);
const typed = 'qwen2.5 coder instruc'; // 20 characters after the first
const results = Array.from({ length: 24 }, (_, i) => ({
  id: `hf.co/someone/Model-${i}-7B-Instruct-GGUF`,
  name: `Model-${i}-7B-Instruct-GGUF`,
  owner: 'someone',
  downloads: 1000 * (i + 1) ** 3,
  likes: i,
  suggested: false,
  blurb: null,
  kind: null,
}));

await buildAll();
const server = await serve();
const browser = await launch();
const frames = [];
const events = [];
const renders = [];
const work = [];
try {
  for (let run = 0; run < runs; run += 1) {
    const { page, context } = await openPage(browser, server, '?ais=ais');
    const go = page.locator('.splash-go');
    await go.and(page.locator(':enabled')).waitFor({ timeout: 20_000 });
    await go.click();
    await page
      .locator('#status-ai-panel')
      .getByRole('button', { name: /^Ollama/ })
      .click();
    await page.getByRole('button', { name: 'Models', exact: true }).click();
    await page.getByRole('button', { name: 'Get more' }).click();
    await page.getByText('Featured models').waitFor();
    await page.evaluate((items) => {
      const core = window.__KELO_CORE__;
      core.searches = new Proxy({}, { get: () => items });
      // The moment each search answer leaves the core.
      const invoke = core.invoke.bind(core);
      window.__answered = [];
      core.invoke = async (name, args) => {
        const reply = await invoke(name, args);
        if (name === 'search_models') window.__answered.push(performance.now());
        return reply;
      };
      // Every frame's start while typing, and the slowest input events.
      window.__frames = [];
      const tick = (t) => {
        window.__frames.push(t);
        window.__raf = requestAnimationFrame(tick);
      };
      window.__raf = requestAnimationFrame(tick);
      // The script work of each keystroke: from the input event to the end of the render it
      // queued (the page's handler runs first and queues the render before this microtask).
      window.__work = [];
      let began = 0;
      window.addEventListener('input', () => (began = performance.now()), true);
      window.addEventListener('input', () =>
        queueMicrotask(() => window.__work.push(performance.now() - began)),
      );
      window.__events = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__events.push(e.duration);
      }).observe({ type: 'event', durationThreshold: 16, buffered: false });
    }, results);
    const box = page.getByRole('searchbox', { name: 'Search for a model' });
    await box.click();
    await page.keyboard.type(typed.slice(0, 1));
    await page.keyboard.type(typed.slice(1), { delay: 100 });
    const rendered = await page.evaluate(
      () =>
        new Promise((done) => {
          const check = () => {
            const rows = document.querySelectorAll('.screen:not([hidden]) .models .row').length;
            if (rows >= 24 && window.__answered.length > 0) {
              requestAnimationFrame(() => done(performance.now() - window.__answered.at(-1)));
            } else requestAnimationFrame(check);
          };
          check();
        }),
    );
    const measured = await page.evaluate(() => {
      cancelAnimationFrame(window.__raf);
      const gaps = window.__frames.slice(1).map((t, i) => t - window.__frames[i]);
      return { longest: Math.max(...gaps), events: window.__events, work: window.__work };
    });
    frames.push(measured.longest);
    work.push(...measured.work);
    events.push(Math.max(0, ...measured.events));
    renders.push(rendered);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
const fmt = (list) =>
  `median ${[...list].sort((a, b) => a - b)[Math.floor(list.length / 2)].toFixed(1)} ms ` +
  `(${Math.min(...list).toFixed(1)}–${Math.max(...list).toFixed(1)})`;
console.log(`longest frame gap while typing: ${fmt(frames)}`);
const longest = [...frames].sort((a, b) => a - b)[Math.floor(frames.length / 2)];
recordFigure({
  figure: 'model search: longest frame gap while typing (median of runs)',
  value: `${longest.toFixed(1)} ms`,
  target: 'no frame over 16 ms',
  met: longest <= 16.7,
});
console.log(`slowest input event (input to paint, 0 = none over 16 ms): ${fmt(events)}`);
console.log(`script work per keystroke (${work.length} keystrokes): ${fmt(work)}`);
console.log(`24-result answer to rows painted: ${fmt(renders)}`);
