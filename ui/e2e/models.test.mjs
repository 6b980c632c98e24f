// The model screens in Chromium against the scripted core: a build list with each build's fit,
// a pull with its pace and time left, and what a runner stores, free of accessibility
// violations, with a screenshot of each.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  buildAll,
  enterPanel,
  launch,
  noViolations,
  openOllama,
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

// The sub-lines cut with "…": one that warns or carries a condition must be read whole.
const cutSubs = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".row-sub")]
      .filter((sub) => sub.checkVisibility() && sub.scrollWidth > sub.clientWidth)
      .map((sub) => sub.textContent),
  );

const shown = (page) => page.locator(".screen:not([hidden]), .tab-panel:not([hidden])").last();

// Opens Ollama's page from Home.
async function ollamaPage(page) {
  await enterPanel(page);
  await openOllama(page);
}

describe("model screens", () => {
  it("lists what Ollama stores, with the total, and asks before removing one", async () => {
    const { page, context, problems } = await openPage(browser, server, "?ais=ais");
    await ollamaPage(page);
    await page.getByRole("button", { name: "Models", exact: true }).click();
    const stored = page.locator(".group", { hasText: "Stored on this computer" });
    await stored.getByText("9.6 GB in all").waitFor();
    await noViolations(page, "stored models");
    await shoot(page, "ai-page-stored-models", { gallery: true });

    await stored.getByRole("button", { name: /Remove\s*qwen2.5-coder:7b/ }).click();
    await page.getByRole("alertdialog", { name: "Remove qwen2.5-coder:7b?" }).waitFor();
    await noViolations(page, "remove sheet");
    await page.getByRole("button", { name: "Remove", exact: true }).click();
    await stored.getByText("4.9 GB in all").waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("shows each build's fit, the room on disk, and suggests the largest that fits", async () => {
    const { page, context, problems } = await openPage(browser, server, "?ais=ais");
    await ollamaPage(page);
    await page.getByRole("button", { name: "Models", exact: true }).click();
    await page.getByRole("button", { name: "Get more" }).click();
    await page.getByText("Featured models").waitFor();
    await page.getByRole("searchbox", { name: "Search for a model" }).fill("llama");
    await page.getByText("unsloth · 12M pulls").waitFor();
    // The big model is reached through its own search answer.
    await page.evaluate(() => {
      const core = window.__KELO_CORE__;
      core.disk = { folder: "/home/sam/.ollama/models", free: 14_200_000_000 };
      core.searches.qwen = [
        {
          id: "hf.co/bartowski/Qwen2.5-Coder-32B-Instruct-GGUF",
          name: "Qwen2.5-Coder-32B-Instruct-GGUF",
          owner: "bartowski",
          downloads: 412_000,
          likes: 90,
          suggested: false,
          blurb: null,
          kind: null,
          size: null,
        },
      ];
    });
    await page.getByRole("searchbox", { name: "Search for a model" }).fill("qwen");
    await shown(page).getByText("Qwen2.5-Coder-32B-Instruct-GGUF").click();
    await page.getByText("Q4_K_M is too big for this computer's memory").waitFor();
    await page.getByText("14 GB is free on disk where Ollama keeps its models.").waitFor();
    // The builds larger than the room left say so; the ones that fit on disk do not.
    const noRoom = shown(page).locator(".row", { hasText: "Not enough room: only 14 GB free" });
    assert.deepEqual(await noRoom.locator(".row-name").allTextContents(), [
      "Q3_K_M",
      "Q4_K_M",
      "Q8_0",
    ]);
    assert.deepEqual(await cutSubs(page), [], "builds with their fit: sub-lines cut");
    await noViolations(page, "builds with their fit");
    await shoot(page, "model-builds-fit", { gallery: true });
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("shows a pull whole, with its pace and time left, and cancels it", async () => {
    const { page, context, problems } = await openPage(browser, server, "?ais=ais");
    await page.clock.install();
    await ollamaPage(page);
    await page.getByRole("button", { name: "Models", exact: true }).click();
    await page.getByRole("button", { name: "Get more" }).click();
    await page.getByRole("button", { name: /^Get\s*qwen2.5-coder:3b/ }).click();
    const card = shown(page).locator(".pull-card");
    await card.getByText("Starting…").waitFor();
    const emit = (status, total, completed) =>
      page.evaluate(
        ([s, t, c]) => window.__KELO_CORE__.pullProgress("qwen2.5-coder:3b", s, t, c),
        [status, total, completed],
      );
    await emit("pulling manifest", null, null);
    await emit("pulling 6a0746a1ec1a", 1_880_000_000, 400_000_000);
    await emit("pulling 66b9ea09bd5b", 20_000_000, 20_000_000);
    await page.clock.fastForward(2000);
    await emit("pulling 6a0746a1ec1a", 1_880_000_000, 460_000_000);
    await card.getByText("25% — 480 MB of 1.9 GB").waitFor();
    await card.locator(".pull-pace").waitFor();
    // About 30 MB/s over the two seconds let pass (the exact figures are the unit tests').
    assert.match(await card.locator(".pull-pace").textContent(), /^\d+ MB\/s · \d+ s left$/);
    await noViolations(page, "a pull with pace");
    await shoot(page, "model-pull-pace", { gallery: true });

    // Home carries a line for it.
    await page.locator("[data-back-button]", { hasText: "Ollama" }).click();
    await page.locator("[data-back-button]", { hasText: "Home" }).click();
    await page.getByRole("button", { name: /Getting qwen2.5-coder:3b · 25%/ }).waitFor();
    await page.getByRole("button", { name: /Getting qwen2.5-coder:3b/ }).click();
    await page.getByRole("button", { name: /Cancel\s*getting qwen2.5-coder:3b/ }).click();
    await shown(page).getByText("Stopped getting").waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("leaves a bar that cannot say how far empty when motion is reduced", async () => {
    const { page, context } = await openPage(browser, server, "?ais=ais", {
      reducedMotion: "reduce",
    });
    await ollamaPage(page);
    await page.getByRole("button", { name: "Models", exact: true }).click();
    await page.getByRole("button", { name: "Get more" }).click();
    await page.getByRole("button", { name: /^Get\s*qwen2.5-coder:3b/ }).click();
    const bar = shown(page).locator(".pull-card .progress-bar");
    await shown(page).locator(".pull-card").getByText("Starting…").waitFor();
    assert.equal(await bar.evaluate((node) => getComputedStyle(node).display), "none");
    await context.close();
  });
});
