// The activity screen in Chromium against the scripted core: both tabs with entries and empty, a
// run unfolded, an action's page and a change of its rule; each view free of accessibility
// violations, with a screenshot.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { buildAll, enterPanel, launch, noViolations, openPage, serve, shoot } from "./harness.mjs";

let browser;
let server;

before(async () => {
  await buildAll();
  server = await serve();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openActivity(query, options = {}) {
  const opened = await openPage(browser, server, query, options);
  const { page } = opened;
  await enterPanel(page);
  await page
    .getByRole("navigation", { name: "Sections" })
    .getByRole("button", { name: "Activity" })
    .click();
  return opened;
}

const runsPanel = (page) => page.locator("#activity-runs-panel");
const machinePanel = (page) => page.locator("#activity-machine-panel");

describe("activity", () => {
  it("shows runs by day, unfolds one, and lists every action on this computer", async () => {
    const { page, context, problems } = await openActivity("?activity=sample");
    const runs = runsPanel(page);
    await runs.getByRole("heading", { name: "Today" }).waitFor();
    assert.deepEqual(await runs.locator(".group-head h2").allTextContents(), [
      "Today",
      "Yesterday",
    ]);
    assert.deepEqual(await runs.locator(".group-count").allTextContents(), ["2", "1"]);
    const failed = runs.getByRole("button", { name: /Worked for Notes.*Failed/ });
    assert.match(
      await failed.locator(".row-sub").textContent(),
      /^Notes · Ollama · 2 actions · Failed · 1 denied$/,
    );
    // The run still going reads "Running"; finished ones do not.
    assert.deepEqual(await runs.locator(".row-sub").allTextContents(), [
      "Notes · Claude Code · 1 action · Running",
      "Notes · Claude Code · 2 actions",
      "Notes · Ollama · 2 actions · Failed · 1 denied",
    ]);
    await noViolations(page, "runs");
    await shoot(page, "activity-runs", { gallery: true });

    await failed.click();
    assert.equal(await failed.getAttribute("aria-expanded"), "true");
    const children = page.locator(`#${await failed.getAttribute("aria-controls")}`);
    assert.deepEqual(await children.locator(".row-name").allTextContents(), [
      "Ran rm -rf build",
      "Ran npm test",
    ]);
    await noViolations(page, "unfolded run");
    await shoot(page, "activity-run-unfolded", { gallery: true });

    // Leaving for another tab and coming back keeps the run unfolded.
    await page.getByRole("tab", { name: "On this computer" }).click();
    const machine = machinePanel(page);
    assert.deepEqual(await machine.locator(".group-head h2").allTextContents(), [
      "Today",
      "Yesterday",
    ]);
    assert.deepEqual(await machine.locator(".group-count").allTextContents(), ["4", "2 refused"]);
    assert.equal(await machine.getByRole("button").count(), 7);
    await noViolations(page, "on this computer");
    await shoot(page, "activity-machine", { gallery: true });
    await page.getByRole("tab", { name: "Runs" }).click();
    assert.equal(await failed.getAttribute("aria-expanded"), "true");
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("draws a long list's first rows, and the rest as they are scrolled or tabbed to", async () => {
    // At midday the first rows end inside a day's group whatever the hour the test runs at (a
    // run every 97 minutes puts 8 runs in today's group and 15 in yesterday's).
    const midday = new Date();
    midday.setHours(12, 0, 0, 0);
    const { page, context, problems } = await openActivity("?activity=large", {
      fixedTime: midday,
    });
    const runs = runsPanel(page);
    await runs.locator(".run").first().waitFor();
    const counted = async (panel) =>
      (await panel.locator(".group-count").allTextContents()).reduce(
        (sum, n) => sum + Number(n),
        0,
      );
    const drawnAtFirst = await runs.locator(".run").count();
    assert.ok(drawnAtFirst >= 10 && drawnAtFirst < 40, `${drawnAtFirst} runs drawn at first`);
    // A group cut short still counts all of its runs.
    assert.ok((await counted(runs)) > drawnAtFirst);
    await noViolations(page, "a long list of runs");

    // Scrolling to the end draws the rest, in order, a step at a time.
    const body = page.locator("[data-scroll-body]");
    for (let step = 0; step < 10; step += 1) {
      const drawn = await runs.locator(".run").count();
      if (drawn === 40) break;
      await body.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await page.waitForFunction(
        (before) => document.querySelectorAll("#activity-runs-panel .run").length > before,
        drawn,
      );
    }
    assert.equal(await runs.locator(".run").count(), 40);
    assert.equal(await counted(runs), 40);
    assert.equal(await runs.locator(".rows-edge").count(), 0);

    // The hidden tab drew only its first rows; moving through them with the keyboard brings
    // the next ones in.
    await page.getByRole("tab", { name: "On this computer" }).click();
    const machine = machinePanel(page);
    await machine.locator(".action-row").first().waitFor();
    const actions = machine.locator(".action-row button");
    const before = await actions.count();
    assert.ok(before < 160, `${before} actions drawn at first`);
    await actions.nth(before - 1).focus();
    await page.waitForFunction(
      (drawn) => document.querySelectorAll("#activity-machine-panel .action-row").length > drawn,
      before,
    );
    await page.keyboard.press("Tab");
    assert.equal(
      await page.evaluate(() => document.activeElement?.closest(".action-row") !== null),
      true,
      "the next action takes the focus",
    );
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("shows the empty states of both tabs", async () => {
    const { page, context, problems } = await openActivity("");
    await runsPanel(page).getByText("No runs yet").waitFor();
    await noViolations(page, "no runs");
    await shoot(page, "activity-empty", { gallery: true });
    await page.getByRole("tab", { name: "On this computer" }).click();
    await machinePanel(page).getByText("Nothing has touched this computer").waitFor();
    await noViolations(page, "nothing here");
    await shoot(page, "activity-machine-empty");
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("opens an action's page and changes the rule it fell under", async () => {
    const { page, context, problems } = await openActivity("?activity=sample");
    await page.getByRole("tab", { name: "On this computer" }).click();
    await machinePanel(page)
      .getByRole("button", { name: /Ran rm -rf build/ })
      .click();
    const item = page.locator(".activity-item");
    await item.waitFor();
    assert.equal(await item.getByRole("heading", { level: 1 }).textContent(), "Ran rm -rf build");
    assert.match(await item.locator(".item-sub").textContent(), /^Denied · Yesterday at 22:28$/);
    assert.equal(
      await item.getByText("The app, through its own approval screen").count(),
      1,
      "decided by",
    );
    await noViolations(page, "action page");
    await shoot(page, "activity-item", { gallery: true });

    await item.getByRole("button", { name: "Run commands: Ask first" }).click();
    await item.getByRole("option", { name: /Never allowed/ }).click();
    await item.getByRole("button", { name: "Run commands: Never" }).waitFor();
    const calls = await page.evaluate(() =>
      window.__KELO_CORE__.callsOf("set_policy").map((c) => c.args),
    );
    assert.deepEqual(calls, [{ change: { kind: "tools", tools: ["Bash"], to: "deny" } }]);

    await page.getByRole("button", { name: "Activity" }).click();
    await machinePanel(page).waitFor();
    assert.equal(await page.locator(".activity-item").count(), 0);
    assert.deepEqual(problems, []);
    await context.close();
  });
});
