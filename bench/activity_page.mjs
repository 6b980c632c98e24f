// The activity screen in Chromium with the scripted core: how long the page takes to draw the
// largest answer the core gives (200 entries in 40 runs) and to unfold one run.
//
//     node bench/activity_page.mjs [rounds]
//
// Each figure runs from the press (a synchronous click) to the page's style and layout forced
// after the render has settled (the next task), so it holds script, render, style and layout;
// painting is left out. "Answer" is a Refresh that brings 200 entries to a Runs tab that showed
// none: both tabs of the section are mounted, so it draws the 40 runs and the 160 actions of
// "On this computer" too, and the status header the refreshed record.
import { buildAll, launch, openPage, serve } from '../ui/e2e/harness.mjs';

const rounds = Number(process.argv[2] ?? 30);

const stats = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, best ${sorted[0].toFixed(2)} ms, worst ${sorted[sorted.length - 1].toFixed(2)} ms`;
};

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

  // Page-side helpers: a timed press, and switching the core's answer.
  await page.evaluate(() => {
    const core = window.__KELO_CORE__;
    const large = core.activity;
    const empty = { entries: [], total: 0, lastByApp: {} };
    window.__bench = {
      async timed(element) {
        const start = performance.now();
        element.click();
        await new Promise((done) => setTimeout(done, 0));
        document.body.getBoundingClientRect();
        void document.body.offsetHeight;
        return performance.now() - start;
      },
      answer(which) {
        core.activity = which === 'large' ? large : empty;
      },
      refreshButton: () => document.querySelector('button[aria-label="Refresh"]'),
      runs: () => document.querySelectorAll('#activity-runs-panel .run').length,
    };
  });

  const answer = [];
  const unfold = [];
  const baseline = [];
  for (let round = 0; round < rounds + 3; round += 1) {
    // Back to no entries, and settled.
    await page.evaluate(() => window.__bench.answer('empty'));
    await page.evaluate(() => window.__bench.refreshButton().click());
    await page.getByText('No runs yet').waitFor();
    await page.locator('button[aria-label="Refresh"]:enabled').waitFor();
    await page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );

    // The same Refresh with nothing to draw: what the answer's figure holds besides the screen.
    const idle = await page.evaluate(() => window.__bench.timed(window.__bench.refreshButton()));
    await page.locator('button[aria-label="Refresh"]:enabled').waitFor();
    await page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );

    await page.evaluate(() => window.__bench.answer('large'));
    const drawn = await page.evaluate(async () => {
      const ms = await window.__bench.timed(window.__bench.refreshButton());
      return { ms, runs: window.__bench.runs() };
    });
    if (drawn.runs !== 40) throw new Error(`the answer drew ${drawn.runs} runs, not 40`);
    await page.locator('button[aria-label="Refresh"]:enabled').waitFor();
    await page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );

    // Unfold the run in the middle of the list (folded first: the panel remembers it open).
    await page.evaluate(async () => {
      const button = document.querySelectorAll(
        '#activity-runs-panel .run button[aria-expanded]',
      )[20];
      if (button.getAttribute('aria-expanded') === 'true') button.click();
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    });
    const unfolded = await page.evaluate(async () => {
      const button = document.querySelectorAll(
        '#activity-runs-panel .run button[aria-expanded]',
      )[20];
      const ms = await window.__bench.timed(button);
      return { ms, open: button.getAttribute('aria-expanded') };
    });
    if (unfolded.open !== 'true') throw new Error('the run did not unfold');
    // The first rounds warm the engine up and are not counted.
    if (round >= 3) {
      baseline.push(idle);
      answer.push(drawn.ms);
      unfold.push(unfolded.ms);
    }
  }
  console.log(`answer of 200 entries in 40 runs drawn (${rounds} rounds): ${stats(answer)}`);
  console.log(`Refresh with no entries before or after: ${stats(baseline)}`);
  console.log(`one run unfolded (${rounds} rounds): ${stats(unfold)}`);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
