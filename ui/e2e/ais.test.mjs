// The AI and model screens in Chromium against the scripted core: every view free of
// accessibility violations, with a screenshot of each.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  buildAll,
  enterPanel,
  launch,
  noViolations,
  openModelSearch,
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

const shown = (page) => page.locator(".screen:not([hidden]), .tab-panel:not([hidden])").last();
const back = (page, label) => page.locator("[data-back-button]", { hasText: label }).click();

describe("AI screens", () => {
  it("presses a row from anywhere on it, its trailing tag too, and moves nothing on hover", async () => {
    const { page, context, problems } = await openPage(browser, server, "?ais=ais");
    await enterPanel(page);
    const tab = page.locator("#status-ai-panel");
    const row = tab.locator(".row", { hasText: "Default" }).first();
    const tag = row.getByText("Default", { exact: true });
    // The tag sits outside the row's button in the document; a press on its place opens the page.
    const box = await tag.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.locator("[data-back-button]", { hasText: "Home" }).waitFor();
    await back(page, "Home");

    // On the Apps tab the menu button shows on hover without taking the chevron's place.
    await page.getByRole("tab", { name: "Apps" }).click();
    const appRow = page.locator("#status-apps-panel .row").first();
    const chevron = appRow.locator(".row-chevron");
    const menu = appRow.getByRole("button", { name: /^More for / });
    const before = [await chevron.boundingBox(), await menu.boundingBox()];
    await appRow.locator(".row-name").hover();
    assert.equal(await menu.evaluate((b) => getComputedStyle(b).opacity), "1");
    assert.deepEqual([await chevron.boundingBox(), await menu.boundingBox()], before);
    assert.notEqual(
      await appRow.evaluate((r) => getComputedStyle(r).backgroundColor),
      "rgba(0, 0, 0, 0)",
    );
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("shows the AIs tab, AI subscriptions and an AI page in each of its views", async () => {
    const { page, context, problems } = await openPage(browser, server, "?ais=ais");
    await enterPanel(page);
    const tab = page.locator("#status-ai-panel");
    await tab.getByText("Needs signing in").waitFor();
    await noViolations(page, "AIs tab");
    await shoot(page, "ais-tab", { gallery: true });

    await tab.getByRole("button", { name: "Add more" }).click();
    await page.getByRole("heading", { name: "AI subscriptions" }).waitFor();
    await noViolations(page, "AI subscriptions, available");
    await shoot(page, "ai-subscriptions", { gallery: true });
    await page.getByRole("tab", { name: "Yours" }).click();
    await noViolations(page, "AI subscriptions, yours");

    // An agent this computer can't serve yet opens on "Get it".
    await page.getByRole("tab", { name: "Available" }).click();
    await shown(page)
      .getByRole("button", { name: /^Cursor/ })
      .click();
    await page.getByText("Coming soon").waitFor();
    await noViolations(page, "AI page, coming soon");
    await back(page, "AI subscriptions");
    await back(page, "Home");

    // A signed-out agent opens on its setup guide, at the step still to do.
    await tab.getByRole("button", { name: /^Codex CLI/ }).click();
    await page.getByText("Sign in to Codex CLI").waitFor();
    assert.equal(
      await page.getByRole("button", { name: "Step 2, Sign in" }).getAttribute("aria-current"),
      "step",
    );
    await noViolations(page, "setup guide");
    await shoot(page, "ai-setup-guide", { gallery: true });
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await page.getByText("Then it's ready").waitFor();
    const signIns = await page.evaluate(() =>
      window.__KELO_CORE__.callsOf("sign_in").map((c) => c.args),
    );
    assert.deepEqual(signIns, [{ runtime: "codex" }]);
    await page.getByRole("button", { name: "Overview" }).click();
    await noViolations(page, "AI page, overview, signed out");
    await back(page, "Home");

    await tab.getByRole("button", { name: /^Ollama/ }).click();
    await page.getByText("Your default AI").or(page.getByText("Make this your default")).waitFor();
    await noViolations(page, "AI page, overview");
    await shoot(page, "ai-page-overview", { gallery: true });
    await page.getByRole("button", { name: "Models", exact: true }).click();
    await page.getByText("Models on this machine").waitFor();
    await noViolations(page, "AI page, models");
    await shoot(page, "ai-page-models", { gallery: true });
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("searches for a model, reads about it and pulls it", async () => {
    const { page, context, problems } = await openPage(browser, server, "?ais=ais");
    await enterPanel(page);
    await openModelSearch(page);
    assert.equal(await page.locator("[data-back-button]").innerText(), "Ollama");
    await noViolations(page, "model search, suggestions");
    await shoot(page, "model-search", { gallery: true });

    await page.getByRole("searchbox", { name: "Search for a model" }).fill("llama");
    await page.getByText("unsloth · 12M pulls").waitFor();
    await noViolations(page, "model search, results");
    await shoot(page, "model-search-results", { gallery: true });

    await page.getByRole("button", { name: /^Llama-3.2-3B-Instruct-GGUF/ }).click();
    await page.getByText("The one to take if you're unsure").waitFor();
    await noViolations(page, "model detail, get");
    await shoot(page, "model-detail-get", { gallery: true });
    await page.getByRole("tab", { name: "About" }).click();
    await page.getByText("131k tokens").waitFor();
    await noViolations(page, "model detail, about");
    await shoot(page, "model-detail-about", { gallery: true });

    await page.getByRole("tab", { name: "Get" }).click();
    await page.getByRole("button", { name: "Get Q4_K_M" }).click();
    await page.evaluate(() =>
      window.__KELO_CORE__.emit("kelo://pull", {
        model: "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q4_K_M",
        status: "pulling 6a0746a1ec1a",
        total: 2_019_377_696,
        completed: 811_000_000,
        done: false,
      }),
    );
    await page.locator(".screen:not([hidden])").getByText("40% — 811 MB of 2.0 GB").waitFor();
    assert.equal(await page.getByRole("button", { name: "Get Q8_0" }).isDisabled(), true);
    await noViolations(page, "model detail, pulling");
    await shoot(page, "model-pull", { gallery: true });

    // The search page beneath shows the same pull.
    await back(page, "Get a model");
    await page.locator(".screen:not([hidden])").getByText("40% — 811 MB of 2.0 GB").waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });
});
