import { buildAll, launch, openPage, serve } from "/work/wt/activity/ui/e2e/harness.mjs";
await buildAll();
const server = await serve();
const browser = await launch();
const { page, context } = await openPage(browser, server, "?activity=large");
const go = page.locator(".splash-go");
await go.and(page.locator(":enabled")).waitFor({ timeout: 10_000 });
await go.click();
await page.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Activity" }).click();
await page.locator("#activity-runs-panel .run").first().waitFor();
await page.evaluate(() => { const c = window.__KELO_CORE__; window.__large = c.activity; c.activity = {entries:[],total:0,lastByApp:{}}; document.querySelector('button[aria-label="Refresh"]').click(); });
await page.getByText("No runs yet").waitFor();
await page.waitForTimeout(500);
const cdp = await context.newCDPSession(page);
if (process.env.CSS) await page.addStyleTag({ content: process.env.CSS });
await page.evaluate(()=>{window.__loaf=[];new PerformanceObserver(l=>{for(const e of l.getEntries())window.__loaf.push(e.toJSON())}).observe({type:"long-animation-frame",buffered:false});});



for (let i=0;i<4;i++){ await page.evaluate(async()=>{const c=window.__KELO_CORE__; c.activity={entries:[],total:0,lastByApp:{}}; document.querySelector('button[aria-label="Refresh"]').click(); await new Promise(d=>setTimeout(d,300)); window.__loaf=[];});
const ms = await page.evaluate(async () => {
  window.__KELO_CORE__.activity = window.__large;
  const s = performance.now();
  document.querySelector('button[aria-label="Refresh"]').click();
  await new Promise((d) => setTimeout(d, 0));
  const a = performance.now();
  document.body.offsetHeight;
  return [a - s, performance.now() - a];
});
await page.waitForTimeout(300);
const loaf = await page.evaluate(()=>window.__loaf);
for (const e of loaf) console.log(JSON.stringify({total: Math.round(ms[0]), d:Math.round(e.duration), script:Math.round(e.renderStart-e.startTime), rendering:Math.round(e.duration-(e.renderStart-e.startTime))}));
}
await browser.close(); server.close();
