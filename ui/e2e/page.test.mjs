// The built page in Chromium against the scripted core: the splash, the panel's sections and
// tabs, the machine menu's confirm sheet, accessibility checks and a screenshot of each view.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  atRest,
  buildAll,
  enterPanel,
  launch,
  noViolations,
  openPage,
  serve,
  shoot,
} from "./harness.mjs";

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

describe("built page", () => {
  it("opens the splash, then leaves it for the panel", async () => {
    const { page, context, problems } = await openPage(browser, server);
    await page.locator(".splash").waitFor();
    await shoot(page, "splash-starting");
    // Read once it has opened and come to rest: while it starts, it may open at any moment and
    // its words fade in under the check.
    await page.getByRole("button", { name: "Continue" }).waitFor({ timeout: 10_000 });
    await atRest(page);
    await noViolations(page, "splash");
    await shoot(page, "splash", { gallery: true });
    await page.keyboard.press("Enter");
    await page.getByRole("navigation", { name: "Sections" }).waitFor();
    assert.equal(await page.locator(".splash").count(), 0);
    const tints = await page.evaluate(() =>
      window.__KELO_CORE__.callsOf("tint").map((c) => c.args.hex),
    );
    assert.deepEqual(tints, ["#0a0a0c", null]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("moves through sections and tabs, each view free of violations", async () => {
    const { page, context, problems } = await openPage(browser, server);
    await enterPanel(page);
    const views = [
      ["Home", ["AIs", "Apps"]],
      ["Activity", ["Runs", "On this computer"]],
      ["Settings", ["Account", "Permissions", "Machine"]],
    ];
    for (const [section, tabs] of views) {
      await page
        .getByRole("navigation", { name: "Sections" })
        .getByRole("button", { name: section })
        .click();
      for (const tab of [...tabs.slice(1), tabs[0]]) {
        await page.getByRole("tab", { name: tab }).click();
        const panelId = await page.getByRole("tab", { name: tab }).getAttribute("aria-controls");
        assert.equal(await page.locator(`#${panelId}`).isVisible(), true, `${section} / ${tab}`);
        await noViolations(page, `${section} / ${tab}`);
      }
      await shoot(page, `panel-${section.toLowerCase()}`, { gallery: section === "Home" });
    }
    // Keyboard: arrows move the selected tab in the row.
    await page.getByRole("tab", { name: "Machine" }).click();
    await page.keyboard.press("ArrowRight");
    assert.equal(
      await page.getByRole("tab", { name: "Account" }).getAttribute("aria-selected"),
      "true",
    );
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("opens the disconnect sheet from the machine menu and keeps focus inside it", async () => {
    const { page, context } = await openPage(browser, server);
    await enterPanel(page);
    const menuButton = page.getByRole("button", { name: "More for this machine" });
    await menuButton.focus();
    await page.keyboard.press("ArrowDown");
    await page.getByRole("menuitem", { name: "Pause" }).waitFor();
    await shoot(page, "machine-menu");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    const sheet = page.getByRole("alertdialog", { name: "Disconnect this computer?" });
    await sheet.waitFor();
    await atRest(page);
    await shoot(page, "disconnect-sheet", { gallery: true });
    await noViolations(page, "disconnect sheet");
    for (let i = 0; i < 5; i += 1) {
      await page.keyboard.press("Tab");
      const inside = await page.evaluate(() =>
        document.querySelector('[role="alertdialog"]').contains(document.activeElement),
      );
      assert.equal(inside, true, `Tab ${i + 1} left the sheet`);
    }
    await page.keyboard.press("Escape");
    await sheet.waitFor({ state: "detached" });
    await page.waitForFunction(
      () => document.activeElement?.getAttribute("aria-label") === "More for this machine",
    );
    await context.close();
  });

  it("shows each state of the header well", async () => {
    for (const scenario of ["needs-you", "paused", "unreachable", "unpaired"]) {
      const { page, context, problems } = await openPage(browser, server, `?scenario=${scenario}`, {
        reducedMotion: "reduce",
      });
      await enterPanel(page);
      await noViolations(page, scenario);
      await shoot(page, `header-${scenario}`);
      assert.deepEqual(problems, [], scenario);
      await context.close();
    }
  });
});
