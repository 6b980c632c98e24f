// Settings and the Apps tab in Chromium against the scripted core: each Settings tab signed in and
// out, for an operator or not, with rules and without; a picker driven by the keyboard alone; the
// machine's disconnect sheet and an app's sheet; the Apps tab and an app's page. Each view free of
// accessibility violations, with a screenshot.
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

const calls = (page, name) =>
  page.evaluate((n) => window.__KELO_CORE__.callsOf(n).map((c) => c.args), name);

// The page on a machine of dev/settingsScenarios.ts, past the splash; `init` sets up the scripted
// core further before the page starts.
async function openOn(scenario, init) {
  const opened = await openPage(
    browser,
    server,
    `?settings=${scenario}`,
    init ? { reducedMotion: "reduce", init: init.run, arg: init.arg } : { reducedMotion: "reduce" },
  );
  await enterPanel(opened.page);
  return opened;
}

async function openSettingsTab(page, tab) {
  await page
    .getByRole("navigation", { name: "Sections" })
    .getByRole("button", { name: "Settings" })
    .click();
  await page.getByRole("tablist", { name: "Settings" }).getByRole("tab", { name: tab }).click();
  return page.getByRole("tabpanel", { name: tab });
}

const rowNames = (scope) => scope.locator(".row-name").allTextContents();
const subs = (scope) => scope.locator(".row-sub").allTextContents();

const machineNote =
  "You set these, here. They are the machine's, not any one app's or any one AI's — and nothing over the internet can widen them. An app can only ask for less.";

describe("settings tabs", () => {
  // Each machine with what each of its three tabs must show.
  const machines = [
    {
      scenario: "signedIn",
      account: async (panel) => {
        await panel.getByRole("heading", { name: "Signed in to Kelo" }).waitFor();
        // The date is written the way the person's locale writes it.
        const since = await panel.evaluate(() =>
          new Intl.DateTimeFormat(undefined, {
            day: "numeric",
            month: "short",
            year: "numeric",
          }).format(new Date("2026-03-14T10:00:00Z")),
        );
        assert.equal(
          await panel.locator(".account-line").textContent(),
          `Kelo account · since ${since}`,
        );
        assert.equal(await panel.getByRole("button", { name: /Manage account/ }).count(), 1);
        assert.equal(await panel.getByText("Developer").count(), 0);
        assert.equal(await panel.getByRole("switch", { name: "Show environments" }).count(), 0);
      },
      rules: async (panel) => {
        assert.deepEqual(
          await panel
            .locator(".picker-button")
            .evaluateAll((b) => b.map((x) => x.getAttribute("aria-label"))),
          [
            "Read and search files: Always",
            "Change files: Ask first",
            "Run commands: Ask first",
            "Use the web: Ask first",
          ],
        );
        assert.equal(await panel.locator(".mono").textContent(), "~/Projects");
        assert.equal(await panel.getByRole("button", { name: "Change…" }).count(), 1);
        assert.equal(await panel.getByText(machineNote).count(), 1);
        assert.equal(
          await panel
            .getByRole("switch", { name: "Let agents use my Chrome" })
            .getAttribute("aria-checked"),
          "false",
        );
        assert.equal(await panel.getByText("Chrome remote debugging").count(), 0);
      },
      machine: async (panel) => {
        assert.equal(
          await panel.getByRole("button", { name: "How many runs at a time: 2" }).count(),
          1,
        );
        assert.ok((await rowNames(panel)).includes("Two tasks at a time"));
        assert.ok((await subs(panel)).includes("Ends the one pairing here."));
        assert.equal(
          await panel.getByRole("button", { name: /Disconnect this computer/ }).isEnabled(),
          true,
        );
      },
    },
    {
      scenario: "operator",
      account: async (panel) => {
        await panel.getByRole("heading", { name: "Signed in to Kelo" }).waitFor();
        await panel.getByRole("heading", { name: "Developer" }).waitFor();
        assert.equal(
          await panel
            .getByRole("switch", { name: "Show environments" })
            .getAttribute("aria-checked"),
          "false",
        );
      },
      rules: async (panel) => {
        // A tool no group holds has a row of its own; Task belongs to the Machine tab.
        assert.deepEqual(
          await panel
            .locator(".picker-button")
            .evaluateAll((b) => b.map((x) => x.getAttribute("aria-label"))),
          [
            "Read and search files: Always",
            "Change files: Ask first",
            "Run commands: Ask first",
            "Use the web: Ask first",
            "browser_click: Ask first",
          ],
        );
        assert.equal(
          await panel
            .getByRole("switch", { name: "Let agents use my Chrome" })
            .getAttribute("aria-checked"),
          "true",
        );
        assert.equal(await panel.getByText("Chrome remote debugging").count(), 1);
      },
      machine: async (panel) => {
        assert.ok((await rowNames(panel)).includes("Five tasks at a time"));
        assert.equal(
          await panel.getByRole("button", { name: "Work on its own: Never" }).count(),
          1,
        );
        assert.ok((await subs(panel)).includes("Ends all 2 pairings here, at once."));
        assert.equal(await panel.getByText("Apple silicon Mac").count(), 1);
      },
    },
    {
      scenario: "signedOut",
      account: async (panel) => {
        await panel.getByRole("button", { name: /Sign in/ }).waitFor();
        assert.equal(await panel.getByText("with your Kelo account").count(), 1);
        assert.equal(await panel.getByRole("heading", { name: "Developer" }).count(), 0);
      },
      rules: async (panel) => {
        assert.equal(await panel.locator(".picker-button").count(), 4);
        assert.equal(await panel.getByText(machineNote).count(), 1);
      },
      machine: async (panel) => {
        assert.ok((await rowNames(panel)).includes("Two tasks at a time"));
      },
    },
    {
      scenario: "signedOutNoPolicy",
      account: async (panel) => {
        await panel.getByRole("button", { name: /Sign in/ }).waitFor();
        await panel.getByRole("heading", { name: "Developer" }).waitFor();
      },
      rules: async (panel) => {
        await panel.getByText("Nothing at all.").waitFor();
        assert.equal(await panel.getByText("Your Chrome").count(), 0);
        assert.equal(await panel.getByText(machineNote).count(), 0);
      },
      machine: async (panel) => {
        assert.equal(await panel.locator(".picker-button").count(), 0);
        assert.equal(await panel.getByText("Worker").count(), 0);
        assert.equal(await panel.getByText("Linux machine").count(), 1);
      },
    },
    {
      scenario: "unpaired",
      account: async (panel) => {
        await panel.getByRole("heading", { name: "Signed in to Kelo" }).waitFor();
        assert.equal(await panel.locator(".account-line").textContent(), "Kelo account");
        assert.equal(await panel.getByRole("heading", { name: "Developer" }).count(), 0);
      },
      rules: async (panel) => {
        assert.equal(await panel.locator(".mono").textContent(), "~/Projects");
        assert.match(await panel.locator(".mono").locator("..").textContent(), /~\/Projects \+1$/);
        assert.equal(await panel.getByRole("button", { name: "Change…" }).count(), 0);
      },
      machine: async (panel) => {
        assert.equal(await panel.getByText("This computer", { exact: true }).count(), 1);
        assert.equal(await panel.getByText("Hardware").count(), 0);
        assert.ok((await subs(panel)).includes("Nothing is paired here."));
        assert.equal(
          await panel.getByRole("button", { name: /Disconnect this computer/ }).isDisabled(),
          true,
        );
      },
    },
  ];

  for (const { scenario, account, rules, machine } of machines) {
    it(`shows each tab on the ${scenario} machine`, async () => {
      const { page, context, problems } = await openOn(scenario);
      for (const [tab, check, shot] of [
        ["Account", account, "account"],
        ["Permissions", rules, "permissions"],
        ["Machine", machine, "machine"],
      ]) {
        const panel = await openSettingsTab(page, tab);
        await check(panel);
        await noViolations(page, `${scenario} ${tab}`);
        // A sub-line that carries a condition or a warning is read whole, never cut.
        const cut = await page.evaluate(() =>
          [...document.querySelectorAll(".row-sub")]
            .filter((sub) => sub.checkVisibility() && sub.scrollWidth > sub.clientWidth)
            .map((sub) => sub.textContent),
        );
        assert.deepEqual(cut, [], `${scenario} ${tab}: sub-lines cut`);
        await shoot(page, `settings-${shot}-${scenario}`, {
          gallery: ["signedIn", "signedOutNoPolicy"].includes(scenario) || shot === "account",
        });
      }
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

describe("settings controls", () => {
  it("changes a rule with the keyboard alone", async () => {
    const { page, context, problems } = await openOn("signedIn");
    await openSettingsTab(page, "Permissions");
    const picker = page.getByRole("button", { name: "Read and search files: Always" });
    await picker.focus();
    await page.keyboard.press("Enter");
    const list = page.getByRole("listbox", { name: "Read and search files" });
    await list.waitFor();
    // The list opens on the current choice.
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Always allowed");
    await noViolations(page, "open picker");
    await shoot(page, "settings-picker-open", { gallery: true });
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Read and search files: Never" }).waitFor();
    // Only the group's tools the list that decided it holds are moved.
    assert.deepEqual(await calls(page, "set_policy"), [
      { change: { kind: "tools", tools: ["Read", "Glob", "Grep"], to: "deny" } },
    ]);
    assert.equal(
      await page.evaluate(() => document.activeElement?.getAttribute("aria-label")),
      "Read and search files: Never",
    );

    // The run limit, the same way.
    await openSettingsTab(page, "Machine");
    await page.getByRole("button", { name: "How many runs at a time: 2" }).focus();
    await page.keyboard.press("Space");
    await page.getByRole("listbox", { name: "How many runs at a time" }).waitFor();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "How many runs at a time: 8" }).waitFor();
    assert.deepEqual((await calls(page, "set_policy")).at(-1), {
      change: { kind: "concurrency", value: 8 },
    });
    assert.ok(
      (await rowNames(page.getByRole("tabpanel", { name: "Machine" }))).includes(
        "8 tasks at a time",
      ),
    );
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("keeps the rule of the record when a change fails, and says why", async () => {
    const { page, context, problems } = await openOn("signedIn", {
      run: () => {
        window.__KELO_CORE__.failures.set_policy = "Couldn't save the rules: disk full";
        window.__KELO_CORE__.pickedRoot = "/home/sam/Elsewhere";
      },
    });
    const panel = await openSettingsTab(page, "Permissions");
    await panel.getByRole("button", { name: "Run commands: Ask first" }).click();
    await panel.getByRole("option", { name: /Never allowed/ }).click();
    await page.getByText("Couldn't save the rules: disk full").waitFor();
    assert.equal(await panel.getByRole("button", { name: "Run commands: Ask first" }).count(), 1);
    assert.equal(await panel.getByRole("button", { name: "Run commands: Never" }).count(), 0);
    // The folder chooser goes through its own command and its answer is shown from the record.
    await panel.getByRole("button", { name: "Change…" }).click();
    await panel.locator(".mono", { hasText: "~/Elsewhere" }).waitFor();
    assert.deepEqual(await calls(page, "pick_root"), [{}]);
    // Chrome's guidance lands on the error line.
    const chrome = panel.getByRole("switch", { name: "Let agents use my Chrome" });
    await chrome.click();
    await page.getByText("Couldn't save the rules: disk full").waitFor();
    assert.equal(await chrome.getAttribute("aria-checked"), "false");
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("asks before disconnecting this computer, and stays open when it fails", async () => {
    const { page, context, problems } = await openOn("signedIn", {
      run: () => {
        window.__KELO_CORE__.failures.disconnect = "could not clear the pairing: read-only";
      },
    });
    const panel = await openSettingsTab(page, "Machine");
    const row = panel.getByRole("button", { name: /Disconnect this computer/ });
    await row.click();
    const sheet = page.getByRole("alertdialog", { name: "Disconnect this computer?" });
    await sheet.waitFor();
    await noViolations(page, "disconnect sheet");
    await shoot(page, "settings-disconnect-sheet", { gallery: true });
    await sheet.getByRole("button", { name: "Disconnect" }).click();
    await page.getByText("could not clear the pairing: read-only").waitFor();
    assert.equal(await sheet.isVisible(), true);
    // A second try succeeds: the sheet closes and the row says nothing is paired.
    await page.evaluate(() => delete window.__KELO_CORE__.failures.disconnect);
    await sheet.getByRole("button", { name: "Disconnect" }).click();
    await sheet.waitFor({ state: "detached" });
    await panel.getByText("Nothing is paired here.").waitFor();
    assert.equal(await row.isDisabled(), true);
    assert.equal((await calls(page, "disconnect")).length, 2);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe("apps", () => {
  async function openApps(scenario, init) {
    const opened = await openOn(scenario, init);
    await opened.page.getByRole("tab", { name: "Apps" }).click();
    return opened;
  }

  it("lists the apps, current ones first, and opens one's page", async () => {
    const { page, context, problems } = await openApps("severalApps");
    const panel = page.getByRole("tabpanel", { name: "Apps" });
    await panel.getByText("Sketch Pad").waitFor();
    assert.deepEqual(await rowNames(panel), ["Sketch Pad", "Notes", "Ledger"]);
    assert.equal(await panel.getByText("No longer connected").count(), 1);
    await noViolations(page, "apps");
    await shoot(page, "apps-tab", { gallery: true });

    await panel.getByRole("button", { name: "More for Notes" }).click();
    assert.deepEqual(await page.getByRole("menuitem").allTextContents(), [
      "Open",
      "Its own site",
      "Disconnect",
      "Delete from this computer",
    ]);
    await noViolations(page, "app menu");
    await page.getByRole("menuitem", { name: "Open" }).click();
    await page.getByRole("heading", { level: 1, name: "Notes" }).waitFor();
    assert.equal(await page.getByRole("tablist", { name: "About Notes" }).count(), 1);
    await noViolations(page, "app page");
    await shoot(page, "app-page", { gallery: true });

    await page.getByRole("tab", { name: "Permissions" }).click();
    await page.getByRole("heading", { name: "What Notes may do here" }).waitFor();
    await noViolations(page, "app permissions");
    await shoot(page, "app-page-permissions");

    await page.getByRole("tab", { name: "Overview" }).click();
    await page.getByRole("button", { name: "Disconnect Notes" }).click();
    const sheet = page.getByRole("alertdialog", { name: "Stop serving Notes?" });
    await sheet.waitFor();
    await noViolations(page, "app sheet");
    await shoot(page, "app-sheet", { gallery: true });
    await sheet.getByRole("button", { name: "Disconnect" }).click();
    // The scripted core drops the app from its next record; its page goes with it.
    await page.getByRole("tabpanel", { name: "Apps" }).waitFor();
    assert.deepEqual(await calls(page, "unpair_app"), [{ appId: "app-notes" }]);
    assert.deepEqual(await rowNames(page.getByRole("tabpanel", { name: "Apps" })), [
      "Sketch Pad",
      "Ledger",
    ]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("shows environments to an operator who asked, and stops one of them", async () => {
    const { page, context, problems } = await openApps("operator", {
      run: () => window.localStorage.setItem("kelo.environments", "on"),
    });
    const panel = page.getByRole("tabpanel", { name: "Apps" });
    await panel.getByText("Production · Development").waitFor();
    await panel.getByRole("button", { name: "More for Notes" }).click();
    await page.getByRole("menuitem", { name: "Disconnect development" }).click();
    const sheet = page.getByRole("alertdialog", { name: "Stop serving Notes (development)?" });
    await sheet.waitFor();
    await noViolations(page, "environment sheet");
    await shoot(page, "app-sheet-environment");
    await sheet.getByRole("button", { name: "Disconnect" }).click();
    await sheet.waitFor({ state: "detached" });
    assert.deepEqual(await calls(page, "unpair_app"), [
      { appId: "app-notes", environment: "development" },
    ]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("closes the page of the app it deletes", async () => {
    const { page, context, problems } = await openApps("severalApps");
    await page
      .getByRole("tabpanel", { name: "Apps" })
      .getByRole("button", { name: /^Sketch Pad/ })
      .click();
    await page.getByRole("button", { name: "Delete from this computer: Sketch Pad" }).click();
    const sheet = page.getByRole("alertdialog", { name: "Delete Sketch Pad from this computer?" });
    await sheet.waitFor();
    // Keeping it calls nothing.
    await sheet.getByRole("button", { name: "Keep it" }).click();
    await sheet.waitFor({ state: "detached" });
    assert.deepEqual(await calls(page, "forget_app"), []);
    await page.getByRole("button", { name: "Delete from this computer: Sketch Pad" }).click();
    await sheet.getByRole("button", { name: "Delete" }).click();
    const list = page.getByRole("tabpanel", { name: "Apps" });
    await list.waitFor();
    assert.deepEqual(await calls(page, "forget_app"), [{ appId: "app-sketch" }]);
    assert.deepEqual(await rowNames(list), ["Notes", "Ledger"]);
    assert.deepEqual(problems, []);
    await context.close();
  });
});
