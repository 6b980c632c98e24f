// The activity screen in Chromium with the scripted core: what it costs the page to draw the
// largest answer the core gives (200 entries in 40 runs) and to unfold one run.
//
//     node bench/activity_page.mjs [rounds]
//
// For each press the page's main thread is traced from the press (a synchronous click) until two
// frames later, and the figures are the CPU time of that thread's tasks in that span, split into
// script (event handlers, the render, microtasks), style and layout, and paint (pre-paint, paint
// and layer updates). CPU time rather than wall time: on a machine shared with builds the wall
// clock mostly measures waiting for a core. The wall time from the press to the frame is printed
// beside it. "Answer" is a Refresh that brings 200 entries to a Runs tab that showed none: both
// tabs of the section stay mounted, so it draws runs and the first actions of the hidden "On
// this computer" too, and the status header the refreshed record; a list draws the rows that
// fill the view and the rest as they are scrolled to (the bench then scrolls to the end, untimed,
// and checks that all 40 runs are there). "Unfold" opens the 21st run.
import { buildAll, launch, openPage, serve } from '../ui/e2e/harness.mjs';
import { recordFigure } from './figures.mjs';

const rounds = Number(process.argv[2] ?? 15);

const scriptEvents = new Set(['EventDispatch', 'FunctionCall', 'RunMicrotasks', 'TimerFire']);
const styleEvents = new Set(['UpdateLayoutTree', 'Layout', 'RecalculateStyles']);
const paintEvents = new Set(['PrePaint', 'Paint', 'Layerize', 'UpdateLayer', 'Commit']);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (value) => `${value.toFixed(1)} ms`;

await buildAll();
const server = await serve();
const browser = await launch();
try {
  const { page, context } = await openPage(browser, server, '?activity=large');
  const go = page.locator('.splash-go');
  await go.and(page.locator(':enabled')).waitFor({ timeout: 10_000 });
  await go.click();
  await page
    .getByRole('navigation', { name: 'Sections' })
    .getByRole('button', { name: 'Activity' })
    .click();
  await page.locator('#activity-runs-panel .run').first().waitFor();
  const cdp = await context.newCDPSession(page);

  await page.evaluate(() => {
    const core = window.__KELO_CORE__;
    const large = core.activity;
    const empty = { entries: [], total: 0, lastByApp: {} };
    const frames = () =>
      new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    window.__bench = {
      frames,
      answer(which) {
        core.activity = which === 'large' ? large : empty;
      },
      refresh: () => document.querySelector('button[aria-label="Refresh"]'),
      foldable: () =>
        document.querySelectorAll('#activity-runs-panel .run button[aria-expanded]')[20],
      async press(element) {
        const start = performance.now();
        element.click();
        await frames();
        return performance.now() - start;
      },
    };
  });

  // Traces `action` and answers the main thread's CPU time by kind, and the wall time.
  async function traced(action) {
    const events = [];
    const collect = ({ value }) => events.push(...value);
    cdp.on('Tracing.dataCollected', collect);
    await cdp.send('Tracing.start', {
      categories: 'devtools.timeline,disabled-by-default-devtools.timeline,toplevel',
      transferMode: 'ReportEvents',
    });
    const wall = await action();
    const complete = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
    await cdp.send('Tracing.end');
    await complete;
    cdp.off('Tracing.dataCollected', collect);
    const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
    const mine = events.filter((e) => main && e.pid === main.pid && e.tid === main.tid);
    const sum = (names) =>
      mine.filter((e) => names.has(e.name)).reduce((total, e) => total + (e.tdur ?? 0), 0) / 1000;
    const tasks = mine
      .filter((e) => e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask')
      .reduce((total, e) => total + (e.tdur ?? 0), 0);
    return {
      wall,
      cpu: tasks / 1000,
      script: sum(scriptEvents),
      style: sum(styleEvents),
      paint: sum(paintEvents),
    };
  }

  const answer = [];
  const unfold = [];
  for (let round = 0; round < rounds + 2; round += 1) {
    await page.evaluate(() => window.__bench.answer('empty'));
    await page.evaluate(() => window.__bench.refresh().click());
    await page.getByText('No runs yet').waitFor();
    await page.locator('button[aria-label="Refresh"]:enabled').waitFor();
    await page.evaluate(() => window.__bench.frames());

    await page.evaluate(() => window.__bench.answer('large'));
    const drawn = await traced(() =>
      page.evaluate(() => window.__bench.press(window.__bench.refresh())),
    );
    drawn.rows = await page.locator('#activity-runs-panel .run').count();
    await page.locator('button[aria-label="Refresh"]:enabled').waitFor();
    // The rest of the runs are drawn as they come into view: scroll to the end, untimed.
    await page.evaluate(async () => {
      const body = document.querySelector('[data-scroll-body]');
      for (let step = 0; step < 20; step += 1) {
        if (document.querySelectorAll('#activity-runs-panel .run').length === 40) break;
        body.scrollTop = body.scrollHeight;
        await window.__bench.frames();
      }
      body.scrollTop = 0;
      await window.__bench.frames();
    });
    const runs = await page.locator('#activity-runs-panel .run').count();
    if (runs !== 40) throw new Error(`scrolled to the end, the answer drew ${runs} runs, not 40`);

    // The panel remembers unfolded runs: fold it first, untimed.
    await page.evaluate(async () => {
      const button = window.__bench.foldable();
      if (button.getAttribute('aria-expanded') === 'true') button.click();
      await window.__bench.frames();
    });
    const opened = await traced(() =>
      page.evaluate(() => window.__bench.press(window.__bench.foldable())),
    );
    const open = await page.evaluate(() => window.__bench.foldable().getAttribute('aria-expanded'));
    if (open !== 'true') throw new Error('the run did not unfold');
    // The first rounds warm the engine up and are not counted.
    if (round >= 2) {
      answer.push(drawn);
      unfold.push(opened);
    }
  }
  // The page's own work: script, style and layout, and paint, summed in each round.
  const report = (what, samples) => {
    const pick = (key) => samples.map((s) => s[key]);
    const cpu = pick('cpu');
    const work = samples.map((s) => s.script + s.style + s.paint);
    console.log(
      `${what} (${samples.length} rounds): page work median ${ms(median(work))} ` +
        `(${ms(Math.min(...work))}–${ms(Math.max(...work))}); of it script ${ms(median(pick('script')))}, ` +
        `style and layout ${ms(median(pick('style')))}, paint ${ms(median(pick('paint')))}; ` +
        `main-thread CPU median ${ms(median(cpu))}; ` +
        `wall time to the second frame median ${ms(median(pick('wall')))}`,
    );
    recordFigure({
      figure: `${what}: script + style + paint (median of ${samples.length})`,
      value: ms(median(work)),
      target: 'under 16 ms',
      met: median(work) < 16,
    });
  };
  report(
    `200 entries in 40 runs drawn (${median(answer.map((s) => s.rows))} runs in the first frame)`,
    answer,
  );
  report('one run unfolded', unfold);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
