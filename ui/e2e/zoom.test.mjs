// The panel at larger text sizes: the same 400 × 740 window is 267 × 493 CSS pixels at 150 % and
// 200 × 370 at 200 %. At each, a walk through Home, a consent dialog, Settings and the model
// search checks that nothing runs off the side, that nothing but a name is cut, that the bottom
// navigation stays on screen and that every control can be reached by keyboard and scrolled into
// view. At 200 % a row's menu opened near the foot stays in the window and closes on scrolling.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  armed,
  buildAll,
  emit,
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

// Each text size as the window's CSS pixels; the gallery shows Home at 200 %.
const sizes = [
  { label: "150 %", viewport: { width: 267, height: 493 } },
  { label: "200 %", viewport: { width: 200, height: 370 }, gallery: "panel-home-200" },
];

// What does not fit the window as it stands: elements past its right edge, texts cut with an
// ellipsis (a row's name may be), and a bottom navigation off screen.
function misfits(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const height = document.documentElement.clientHeight;
    const shown = (element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && element.checkVisibility();
    };
    const name = (element) =>
      `${element.tagName.toLowerCase()}.${[...element.classList].join(".")} "${element.textContent.trim().slice(0, 30)}"`;
    const found = [];
    if (document.documentElement.scrollWidth > width) found.push("the page scrolls sideways");
    for (const element of document.querySelectorAll("body *")) {
      if (!shown(element) || element.children.length > 0 || !element.textContent.trim()) continue;
      const box = element.getBoundingClientRect();
      if (box.right > width + 1) found.push(`past the right edge: ${name(element)}`);
      const style = getComputedStyle(element);
      const cut = style.textOverflow === "ellipsis" && element.scrollWidth > element.clientWidth;
      if (cut && !element.closest(".row-name")) found.push(`cut: ${name(element)}`);
    }
    const nav = document.querySelector("[data-bottom-nav]");
    if (nav && shown(nav)) {
      const box = nav.getBoundingClientRect();
      if (box.bottom > height + 1 || box.right > width + 1) found.push("the bottom navigation");
      for (const button of nav.querySelectorAll("button")) {
        if (button.scrollWidth > button.clientWidth + 1) found.push(`cut: ${name(button)}`);
      }
    }
    return found;
  });
}

// Tabs through every control of the view; each must come into the window when it takes focus.
async function everyControlReachable(page, what, limit = 60) {
  await page.evaluate(() => document.activeElement?.blur());
  const seen = new Set();
  for (let i = 0; i < limit; i += 1) {
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => {
      const element = document.activeElement;
      if (!element || element === document.body) return null;
      const box = element.getBoundingClientRect();
      const key = `${element.tagName}/${element.getAttribute("aria-label") ?? element.textContent.trim()}/${Math.round(box.top + (document.querySelector("[data-scroll-body]")?.scrollTop ?? 0))}`;
      const inside =
        box.top >= -1 &&
        box.left >= -1 &&
        box.bottom <= document.documentElement.clientHeight + 1 &&
        box.right <= document.documentElement.clientWidth + 1;
      return {
        key,
        inside,
        label: element.getAttribute("aria-label") ?? element.textContent.trim(),
      };
    });
    if (!focused || seen.has(focused.key)) break;
    seen.add(focused.key);
    assert.ok(focused.inside, `${what}: "${focused.label}" stays out of the window with focus`);
  }
  assert.ok(seen.size > 1, `${what}: the keyboard reaches its controls`);
}

const checkAt = (size) => async (page, what) => {
  assert.deepEqual(await misfits(page), [], `${what} at ${size.label}`);
  await noViolations(page, `${what} at ${size.label}`);
};

for (const size of sizes) {
  describe(`at ${size.label} text size`, () => {
    const check = checkAt(size);

    it("walks Home, Settings and the model search", async () => {
      const { page, context, problems } = await openPage(browser, server, "?ais=ais", {
        viewport: size.viewport,
        reducedMotion: "reduce",
      });
      await enterPanel(page);
      await page.locator("#status-ai-panel").getByText("Ollama").waitFor();
      await check(page, "Home");
      if (size.gallery) await shoot(page, size.gallery, { gallery: true });
      await everyControlReachable(page, "Home");

      await page.getByRole("button", { name: "Settings" }).click();
      for (const tab of ["Account", "Permissions", "Machine"]) {
        await page
          .getByRole("tablist", { name: "Settings" })
          .getByRole("tab", { name: tab })
          .click();
        await check(page, `Settings, ${tab}`);
        await everyControlReachable(page, `Settings, ${tab}`);
      }

      await page.getByRole("button", { name: "Home" }).click();
      await openModelSearch(page);
      await check(page, "model search");
      await everyControlReachable(page, "model search");
      assert.deepEqual(problems, []);
      await context.close();
    });

    it("shows a consent dialog whole", async () => {
      const { page, context, problems } = await openPage(browser, server, "", {
        viewport: size.viewport,
        reducedMotion: "reduce",
      });
      await emit(page, "kelo://approval", {
        approvalId: "a-long",
        runId: "r-2",
        tool: "Bash",
        input: {
          command:
            "rsync -av --delete /home/sam/projects/site/ deploy@staging.internal:/srv/www/site/",
        },
        cwd: "/home/sam/projects/site",
        kind: "tool",
        app: "Sketch Pad",
        token: "1b2c3d4e5f60718293a4b5c6d7e8f901",
        insideCwd: null,
      });
      await page.getByRole("dialog").waitFor();
      // The answers take the keyboard once armed, as they take a press.
      await armed(page);
      await check(page, "consent dialog");
      await everyControlReachable(page, "consent dialog");
      assert.deepEqual(problems, []);
      await context.close();
    });
  });
}

describe("a row's menu at 200 % text size", () => {
  it("opens inside the window near the foot and closes when the column scrolls", async () => {
    const { page, context, problems } = await openPage(browser, server, "?settings=severalApps", {
      viewport: sizes.find((size) => size.label === "200 %").viewport,
      reducedMotion: "reduce",
    });
    await enterPanel(page);
    await page.getByRole("tab", { name: "Apps" }).click();
    const button = page.getByRole("button", { name: "More for Ledger" });
    // The last row sits at the foot of what shows, just above the bottom navigation.
    await button.evaluate((node) => node.closest(".row").scrollIntoView({ block: "end" }));
    await button.click();
    const menu = page.getByRole("menu", { name: "More for Ledger" });
    await menu.waitFor();
    await shoot(page, "row-menu-200");
    const place = await menu.evaluate((node) => {
      const box = node.getBoundingClientRect();
      const nav = document.querySelector("[data-bottom-nav]").getBoundingClientRect();
      const { clientWidth, clientHeight } = document.documentElement;
      return {
        inside:
          box.top >= 0 && box.left >= 0 && box.bottom <= clientHeight && box.right <= clientWidth,
        clearOfNav: box.bottom <= nav.top || box.top >= nav.bottom,
      };
    });
    assert.deepEqual(place, { inside: true, clearOfNav: true });
    await page.mouse.wheel(0, -120);
    await menu.waitFor({ state: "detached" });
    assert.deepEqual(problems, []);
    await context.close();
  });
});
