import { act, fireEvent, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { links, pairingStatuses } from "../../../dev/pairingScenarios";
import { scenarios } from "../../../dev/scenarios";
import { ScriptedCore, type ScriptedCoreOptions } from "../../../dev/scriptedCore";
import type { Events, Status } from "../../contract";
import { armingMs } from "../../parts/arming";
import { advance, mountPage } from "../../testing/page";

let core: ScriptedCore;

async function start(options: ScriptedCoreOptions = {}, { leaveSplash = false } = {}) {
  core = new ScriptedCore(options);
  await mountPage(core);
  if (leaveSplash) {
    await advance(2000);
    fireEvent.click(document.querySelector(".splash-go")!);
    await advance(600);
  }
}

afterEach(() => {
  vi.useRealTimers();
});

// A link is read before it is answered: its answers are armed by the time the test presses.
async function emit<K extends keyof Events>(event: K, payload: Events[K]) {
  act(() => core.emit(event, payload));
  await advance(event === "kelo-link" ? armingMs : 0);
}

const press = async (name: string | RegExp) => {
  fireEvent.click(screen.getByRole("button", { name }));
  await advance(0);
};

const heading = () => screen.getByRole("heading", { level: 1 }).textContent;
const args = (name: Parameters<ScriptedCore["callsOf"]>[0]) =>
  core.callsOf(name).map((c) => c.args);

describe("connect link", () => {
  it("declines a nonce link left alone for 120 seconds, and the panel returns", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo-link", links.withNonce);
    expect(heading()).toBe("Sketch Pad wants to use the AI on this computer");
    expect(document.querySelector(".dialog-lede")!.textContent).toBe(
      "Your accounts stay on this computer. Sketch Pad never sees them.",
    );
    // Under the name the link claims, the host it really connects to.
    expect(document.querySelector(".link-host")!.textContent).toBe("Connects to broker.example");
    await advance(119_000);
    expect(args("decline_pairing")).toEqual([]);
    await advance(1_000);
    expect(args("decline_pairing")).toEqual([
      { broker: "  https://broker.example/pair  ", nonce: "n-123" },
    ]);
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  });

  it.each([
    ["Not now without a nonce calls nothing", links.anonymous, "press", []],
    ["dismissing the window declines a nonce link", links.withNonce, "dismiss", ["n-123"]],
  ])("%s", async (_, link, how, nonces) => {
    await start();
    await emit("kelo-link", link);
    if (how === "press") await press("Not now");
    else await emit("kelo-dismissed", null);
    expect(args("decline_pairing").map((a) => a.nonce)).toEqual(nonces);
    expect(screen.queryByRole("button", { name: "Not now" })).toBeNull();
  });

  it("a link without an app asks as An app", async () => {
    await start();
    await emit("kelo-link", links.anonymous);
    expect(heading()).toBe("An app wants to connect");
    expect(document.querySelector(".app-mark")!.textContent).toBe("A");
    expect(document.querySelector(".link-host .mono")!.textContent).toBe("broker.example");
    expect(
      screen.getByText(
        "We could not confirm who is asking. Only continue if you just asked for this.",
      ),
    ).toBeTruthy();
    expect(document.querySelector(".also-serving")!.textContent).toBe(
      "Already serving Notes. This computer will serve both.",
    );
  });

  it("names the AI that serves instead of a signed-out wanted one", async () => {
    await start({ status: pairingStatuses.localSignedOut });
    await emit("kelo-link", links.wantsLocal);
    expect(screen.getByText("Local models is here, but signed out")).toBeTruthy();
    expect(screen.getByText("Claude Code will serve instead.")).toBeTruthy();
    expect(
      screen.getByText(
        "To use it instead: Install Ollama, then `ollama pull` a model before pairing.",
      ),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Authorize with Claude Code" })).toBeTruthy();
  });

  it("without a nonce: connecting, then the code, then Reviveved, then the panel on Apps", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo-link", { ...links.withNonce, nonce: null });
    await press("Authorize");
    expect(args("pair")).toEqual([{ broker: "https://broker.example/pair" }]);
    expect(heading()).toBe("Reviveving to Sketch Pad…");
    expect(screen.getByText("Approved. Getting a code for you…")).toBeTruthy();
    await emit("kelo://pairing", {
      code: "WXYZ-1234",
      url: "https://broker.example/a",
      paired: false,
      error: null,
    });
    expect(heading()).toBe("Approve this code");
    expect(screen.getByText("WXYZ-1234")).toBeTruthy();
    fireEvent.click(screen.getByRole("link", { name: "https://broker.example/a" }));
    await advance(0);
    expect(args("open_url")).toEqual([{ url: "https://broker.example/a" }]);
    await emit("kelo://pairing", { code: null, url: null, paired: true, error: null });
    expect(heading()).toBe("Reviveved to Sketch Pad");
    expect(document.activeElement).toBe(
      screen.getByRole("button", { name: "Go back to Sketch Pad" }),
    );
    await press("Go back to Sketch Pad");
    expect(core.callsOf("go_back")).toHaveLength(1);
    expect(screen.getByRole("tab", { name: "Apps" }).getAttribute("aria-selected")).toBe("true");
  });

  it("with a nonce: never the code screen, and the flight gives way after 25 seconds", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo-link", links.withNonce);
    await press("Authorize");
    expect(args("pair")).toEqual([{ broker: "https://broker.example/pair", nonce: "n-123" }]);
    expect(screen.getByText("Approved. This finishes on its own.")).toBeTruthy();
    await emit("kelo://pairing", { code: "AAAA", url: null, paired: false, error: null });
    expect(heading()).toBe("Reviveving to Sketch Pad…");
    await advance(24_000);
    expect(heading()).toBe("Reviveving to Sketch Pad…");
    await advance(1_000);
    expect(heading()).toBe("Approve this code");
  });

  it("the code screen copies the code, opens its address, and Cancel ends the login run", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo-link", { ...links.withNonce, nonce: null });
    await press("Authorize");
    expect(screen.getByRole("button", { name: "Cancel" })).toBeTruthy();
    await emit("kelo://pairing", {
      code: "WXYZ-1234",
      url: "https://broker.example/a",
      paired: false,
      error: null,
    });
    expect(screen.getByRole("button", { name: "Copy WXYZ-1234" })).toBeTruthy();
    await press("Open in browser");
    expect(args("open_url")).toEqual([{ url: "https://broker.example/a" }]);
    await press("Cancel");
    // The worker starts again as it served before, which ends the login run.
    expect(core.callsOf("reconnect")).toHaveLength(1);
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  });

  it.each([
    [
      "paired, by starting the worker again as it served",
      pairingStatuses.localSignedOut,
      "reconnect",
    ],
    [
      "not paired, where nothing can start, by stopping the worker",
      pairingStatuses.signedIn,
      "pause",
    ],
  ] as const)("Cancel ends a login run still going on a computer %s", async (_, status, ends) => {
    await start({ status }, { leaveSplash: true });
    await emit("kelo-link", links.withNonce);
    await press("Authorize");
    expect(heading()).toBe("Reviveving to Sketch Pad…");
    await press("Cancel");
    const calls = core.calls.map((c) => c.name).filter((n) => n === "reconnect" || n === "pause");
    expect(calls).toEqual([ends]);
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
  });

  it("after a pairing error offers Try again, without the spent nonce, and Close", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo-link", links.withNonce);
    await press("Authorize");
    const expired = "The code expired. Open the connect link again.";
    await emit("kelo://pairing", { code: null, url: null, paired: false, error: expired });
    expect(heading()).toBe("Not connected to Sketch Pad");
    expect(screen.getByRole("alert").textContent).toBe(expired);
    // It waits for the person rather than giving way after 25 seconds.
    await advance(30_000);
    await press("Try again");
    expect(args("pair")).toEqual([
      { broker: "https://broker.example/pair", nonce: "n-123" },
      { broker: "https://broker.example/pair" },
    ]);
    expect(heading()).toBe("Reviveving to Sketch Pad…");
    await emit("kelo://pairing", { code: null, url: null, paired: false, error: expired });
    await press("Close");
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
    expect(core.callsOf("reconnect")).toHaveLength(0);
  });

  it("draws the names a link brings as sent, so a hidden character cannot reorder a line", async () => {
    const serving = { ...scenarios.ready!.app!, name: "Notes\u2067" };
    await start({ status: { ...scenarios.ready!, app: serving } }, { leaveSplash: true });
    const app = { id: "app-x", name: "Sketch\u202EdaP" };
    await emit("kelo-link", { ...links.withNonce, identity: { app } });
    const seen: string[] = [];
    const read = (element: Element) => {
      // Every hidden character is boxed and named; none reaches the text unboxed.
      expect(element.textContent).not.toMatch(/[\u202A-\u202E\u2066-\u2069]/);
      expect(element.querySelector("bdi .ft-esc")).not.toBeNull();
      seen.push(element.textContent!);
    };
    read(document.querySelector(".also-serving")!);
    await press("Authorize");
    read(screen.getByRole("heading", { level: 1 }));
    await emit("kelo://pairing", { code: null, url: null, paired: false, error: "Expired." });
    read(screen.getByRole("heading", { level: 1 }));
    await press("Try again");
    await emit("kelo://pairing", { code: null, url: null, paired: true, error: null });
    read(screen.getByRole("heading", { level: 1 }));
    read(document.activeElement!);
    expect(seen).toEqual([
      "Already serving NotesU+2067. This computer will serve both.",
      "Reviveving to SketchU+202EdaP…",
      "Not connected to SketchU+202EdaP",
      "Reviveved to SketchU+202EdaP",
      "Go back to SketchU+202EdaP",
    ]);
  });

  it("a failing pair drops the flight and shows its sentence", async () => {
    await start({ failures: { pair: "The broker refused the link." } }, { leaveSplash: true });
    await emit("kelo-link", links.withNonce);
    await press("Authorize");
    expect(screen.getByRole("alert").textContent).toBe("The broker refused the link.");
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  });

  it("the Reviveved screen leaves when the window is hidden", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo-link", links.withNonce);
    await press("Authorize");
    await emit("kelo://pairing", { code: null, url: null, paired: true, error: null });
    expect(heading()).toBe("Reviveved to Sketch Pad");
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await advance(0);
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    expect(screen.queryByText("Reviveved to Sketch Pad")).toBeNull();
  });
});

describe("service sign-in", () => {
  it("opens the page at once, shows the code, keeps an error until Cancel", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo://signin", { url: "https://kelo.app/device", userCode: "KQ-42" });
    expect(args("open_url")).toEqual([{ url: "https://kelo.app/device" }]);
    expect(heading()).toBe("Continue in your browser");
    expect(screen.getByText("KQ-42")).toBeTruthy();
    expect(screen.getByText(/Waiting for you to sign in/)).toBeTruthy();
    await press("Open browser");
    expect(args("open_url")).toHaveLength(2);
    await emit("kelo://signin", { error: "The code expired.", done: true });
    expect(heading()).toBe("Continue in your browser");
    expect(screen.queryByText(/Waiting for you to sign in/)).toBeNull();
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toContain("The code expired.");
    await press("Cancel");
    expect(core.callsOf("cancel_sign_in")).toHaveLength(1);
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  });
});

describe("first run", () => {
  const fresh = (change: Partial<Status> = {}) => ({
    status: { ...pairingStatuses.fresh, ...change },
  });

  it("a fresh machine: Link this computer?, Not now, then Looking for AIs with Check again", async () => {
    await start(fresh(), { leaveSplash: true });
    expect(heading()).toBe("Link this computer?");
    expect(screen.getByRole("button", { name: "Step 1 of 3" }).getAttribute("aria-current")).toBe(
      "step",
    );
    await press("Not now");
    expect(heading()).toBe("Looking for AIs");
    await advance(1400);
    expect(screen.getByRole("button", { name: "Continue" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("list", { name: "Looking for AIs" }).textContent).toContain(
      "Free · runs on your computer",
    );
    const refreshes = core.callsOf("refresh").length;
    await press("Check again");
    expect(core.callsOf("refresh").length).toBe(refreshes + 1);
    // No AI yet, and still a way on besides the step dots.
    await press("Skip for now");
    expect(heading()).toBe("Pair your first app");
    await press("Open Kelo");
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  });

  it("signing in during the first run confirms, then looks for AIs", async () => {
    await start(fresh(), { leaveSplash: true });
    await press("Continue");
    expect(core.callsOf("sign_in_kelo")).toHaveLength(1);
    await emit("kelo://signin", { url: "https://kelo.app/device" });
    expect(heading()).toBe("Continue in your browser");
    expect(screen.getByRole("button", { name: "Carry on without an account" })).toBeTruthy();
    await emit("kelo://signin", { signedIn: true });
    await emit("kelo://status", { ...pairingStatuses.fresh, owner: { signedIn: true } });
    expect(heading()).toBe("You’re signed in");
    expect(screen.getByText("studio")).toBeTruthy();
    await press("Continue");
    expect(heading()).toBe("Looking for AIs");
    expect(screen.getByRole("button", { name: "Step 2 of 3" }).getAttribute("aria-current")).toBe(
      "step",
    );
  });

  it("a signed-in machine starts at Kelo Revivev and lists its AIs", async () => {
    await start({ status: pairingStatuses.signedIn }, { leaveSplash: true });
    expect(heading()).toBe("Kelo Revivev");
    expect(screen.getByText("Signed in to Kelo")).toBeTruthy();
    await press("Get started");
    expect(core.callsOf("sign_in_kelo")).toHaveLength(0);
    await advance(1400);
    expect(screen.getByRole("list", { name: "Looking for AIs" }).textContent).toContain(
      "Claude CodeReady",
    );
    await press("Continue");
    expect(heading()).toBe("Pair your first app");
  });

  it("a machine with past activity shows only the account step; Not now ends the first run", async () => {
    await start(
      {
        ...fresh({ runtimes: pairingStatuses.signedIn.runtimes }),
        activity: { entries: [], total: 3, lastByApp: {} },
      },
      { leaveSplash: true },
    );
    expect(heading()).toBe("Link this computer?");
    expect(screen.queryByRole("group", { name: "First run" })).toBeNull();
    await press("Not now");
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  });

  it("a paired machine with no AI may leave the lone found step with Not now", async () => {
    await start({ status: pairingStatuses.pairedNoAi }, { leaveSplash: true });
    expect(heading()).toBe("Looking for AIs");
    await advance(1400);
    expect(screen.queryByRole("group", { name: "First run" })).toBeNull();
    await press("Not now");
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  });
});

describe("the found step's timing", () => {
  afterEach(() => {
    delete (window as { matchMedia?: unknown }).matchMedia;
  });

  it.each([
    ["with motion, 1,400 ms after the list is known", false, 1400],
    ["with reduced motion, at once", true, 0],
  ])("the title slides up %s", async (_, reduced, after) => {
    await start({ status: pairingStatuses.fresh }, { leaveSplash: true });
    window.matchMedia = ((query: string) => ({
      matches: reduced && query.includes("reduce"),
      media: query,
      addEventListener() {},
      removeEventListener() {},
    })) as unknown as typeof window.matchMedia;
    await press("Not now");
    expect(heading()).toBe("Looking for AIs");
    const found = () => document.querySelector(".fr-found")!;
    if (after > 0) {
      await advance(after - 1);
      expect(found().classList.contains("raised")).toBe(false);
    }
    await advance(1);
    expect(found().classList.contains("raised")).toBe(true);
  });
});

describe("keyboard and screen readers", () => {
  const focused = () => {
    const element = document.activeElement as HTMLElement | null;
    return element && `${element.tagName.toLowerCase()} ${element.textContent}`;
  };

  // Each screen that takes the window puts the focus on its heading, or on its primary button
  // where the heading only confirms.
  it("moves the focus to each pairing screen that takes the window", async () => {
    await start({}, { leaveSplash: true });
    await emit("kelo-link", { ...links.withNonce, nonce: null });
    expect(focused()).toBe("h1 Sketch Pad wants to use the AI on this computer");
    await press("Authorize");
    expect(focused()).toBe("h1 Reviveving to Sketch Pad…");
    await emit("kelo://pairing", { code: "WXYZ-1", url: null, paired: false, error: null });
    expect(focused()).toBe("h1 Approve this code");
    await emit("kelo://pairing", { code: null, url: null, paired: true, error: null });
    expect(focused()).toBe("button Go back to Sketch Pad");
    await press("Stay here");
    await emit("kelo://signin", { url: "https://kelo.app/device", userCode: "KQ-1" });
    expect(focused()).toBe("h1 Continue in your browser");
  });

  it("moves the focus along the first run's steps", async () => {
    await start({ status: pairingStatuses.fresh }, { leaveSplash: true });
    expect(focused()).toBe("h1 Link this computer?");
    await press("Not now");
    expect(focused()).toBe("h1 Looking for AIs");
    await press("Step 3 of 3");
    expect(focused()).toBe("h1 Pair your first app");
  });

  it("an app's icon that does not load leaves the app's letter", async () => {
    await start();
    await emit("kelo-link", {
      ...links.withNonce,
      identity: { app: { id: "app-sketch", name: "Sketch Pad", icon: "https://x.example/i.png" } },
    });
    const mark = document.querySelector(".app-mark")!;
    const image = mark.querySelector("img")!;
    expect(image.getAttribute("src")).toBe("https://x.example/i.png");
    fireEvent.error(image);
    await advance(0);
    expect(mark.querySelector("img")).toBeNull();
    expect(mark.textContent).toBe("S");
  });
});
