import { act, fireEvent, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { links, pairingStatuses } from "../../../dev/pairingScenarios";
import { copy, scenarios } from "../../../dev/scenarios";
import { ScriptedCore } from "../../../dev/scriptedCore";
import type { LinkRecord, Status } from "../../contract";
import { armingMs } from "../../parts/arming";
import { advance, mountPage } from "../../testing/page";
import { claimMismatch } from "./links";

const ready = scenarios.ready!;

describe("a link's claim against the paired apps", () => {
  // This computer serves Notes (app-notes), paired through broker.example.
  it.each([
    [
      "the paired app's name from its own broker",
      { name: "Notes" },
      "https://broker.example/p",
      null,
    ],
    [
      "its name from another broker",
      { name: "Notes" },
      "https://evil.example/connect",
      "broker.example",
    ],
    [
      "its name in other letter case",
      { name: " notes " },
      "https://evil.example/c",
      "broker.example",
    ],
    [
      "its id under another name",
      { id: "app-notes", name: "Nice" },
      "https://evil.example/c",
      "broker.example",
    ],
    [
      "its name from the broker's host on another port",
      { name: "Notes" },
      "https://broker.example:444/",
      "broker.example",
    ],
    [
      "an app it does not serve",
      { id: "app-x", name: "Sketch Pad" },
      "https://evil.example/c",
      null,
    ],
    ["no name and no id", {}, "https://evil.example/c", null],
  ])("%s", (_, app, address, pairedHost) => {
    const found = claimMismatch(copy(ready), app, address);
    expect(found?.pairedHost ?? null).toBe(pairedHost);
    if (found) expect(found.name).toBe("Notes");
  });

  it("takes the app's broker from what it is served through, else the computer's", () => {
    const status: Status = {
      ...copy(ready),
      serving: [{ ...ready.serving[0]!, broker: "https://eu.broker.example" }],
    };
    expect(claimMismatch(status, { name: "Notes" }, "https://eu.broker.example/p")).toBeNull();
    expect(
      claimMismatch({ ...status, serving: [] }, { name: "Notes" }, "https://eu.broker.example/p"),
    ).toEqual({ name: "Notes", pairedHost: "broker.example" });
  });
});

describe("the link screen", () => {
  let core: ScriptedCore;
  afterEach(() => vi.useRealTimers());

  async function start(status: Status = copy(ready)) {
    core = new ScriptedCore({ status });
    await mountPage(core);
  }
  const send = async (link: LinkRecord) => {
    act(() => core.emit("kelo-link", link));
    await advance(0);
  };
  const button = (name: string | RegExp) =>
    screen.getByRole("button", { name }) as HTMLButtonElement;
  const press = async (name: string | RegExp) => {
    fireEvent.click(button(name));
    await advance(0);
  };
  const host = () => document.querySelector(".link-host .mono")!.textContent;
  const pairs = () => core.callsOf("pair").map((c) => c.args);
  const declines = () => core.callsOf("decline_pairing").map((c) => c.args);

  // Another broker's link, its own nonce, the same claimed name.
  const other: LinkRecord = {
    url: "https://evil.example/connect",
    nonce: "n-B",
    want: null,
    identity: { app: { id: "app-sketch", name: "Sketch Pad" } },
  };

  it("takes no press until the link has been in view for the arming time", async () => {
    await start();
    await send(links.withNonce);
    expect(button("Authorize").disabled).toBe(true);
    expect(document.querySelector(".dialog-buttons.arming")).not.toBeNull();
    await press("Authorize");
    await press("Not now");
    expect([pairs(), declines()]).toEqual([[], []]);
    await advance(armingMs);
    expect(button("Authorize").disabled).toBe(false);
    await press("Authorize");
    expect(pairs()).toEqual([{ broker: "https://broker.example/pair", nonce: "n-123" }]);
  });

  it("keeps the link on screen when another arrives, which waits and shows next", async () => {
    await start();
    await send(links.withNonce);
    await advance(armingMs);
    await send(other);
    // The same heading, the same broker: nothing was switched under the press.
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(
      "Sketch Pad wants to use the AI on this computer",
    );
    expect(host()).toBe("broker.example");
    expect(document.querySelector(".link-count")!.textContent).toBe("2 waiting");
    // What it shows changed (the count came), so it arms again.
    expect(button("Authorize").disabled).toBe(true);
    await advance(armingMs);
    await press("Authorize");
    expect(pairs()).toEqual([{ broker: "https://broker.example/pair", nonce: "n-123" }]);
    // The one that waited comes into view, armed afresh.
    expect(host()).toBe("evil.example");
    expect(document.querySelector(".link-count")).toBeNull();
    expect(button("Authorize").disabled).toBe(true);
    await press("Authorize");
    expect(pairs()).toHaveLength(1);
    await advance(armingMs);
    await press("Not now");
    expect(declines()).toEqual([{ broker: "https://evil.example/connect", nonce: "n-B" }]);
  });

  it("takes the same link again as the one already waiting", async () => {
    await start();
    await send(links.withNonce);
    await send(links.withNonce);
    expect(document.querySelector(".link-count")).toBeNull();
  });

  it("arms again when the panel is raised and when what it shows changes", async () => {
    await start(copy(pairingStatuses.localSignedOut));
    await send(links.wantsLocal);
    await advance(armingMs);
    act(() => core.emit("kelo://raised", null));
    await advance(0);
    expect(button(/^Authorize/).disabled).toBe(true);
    await advance(armingMs);
    expect(button(/^Authorize/).disabled).toBe(false);
    // Ollama signs in: the card and the button say something else now.
    const status = copy(pairingStatuses.localSignedOut);
    status.runtimes[0]!.authenticated = true;
    act(() => core.emit("kelo://status", status));
    await advance(0);
    expect(screen.getByText("Local models is ready")).toBeTruthy();
    expect(button("Authorize").disabled).toBe(true);
  });

  it("says the name and icon are the broker's, and flags a paired app's name from another", async () => {
    await start();
    await send({ ...other, identity: { app: { id: "x", name: "Notes" } } });
    expect(document.querySelector(".link-claim")!.textContent).toBe(
      "Name and icon as evil.example gives them",
    );
    expect(document.querySelector(".link-mismatch")!.textContent).toBe(
      "Notes was paired through broker.example, not evil.example.",
    );
    await advance(armingMs);
    await press("Not now");
    await send({ ...links.withNonce, identity: { app: { id: "app-notes", name: "Notes" } } });
    expect(document.querySelector(".link-mismatch")).toBeNull();
  });

  it("declines every waiting link when the panel is dismissed", async () => {
    await start();
    await send(links.withNonce);
    await send(other);
    await send(links.anonymous);
    act(() => core.emit("kelo-dismissed", null));
    await advance(0);
    expect(declines()).toEqual([
      { broker: "  https://broker.example/pair  ", nonce: "n-123" },
      { broker: "https://evil.example/connect", nonce: "n-B" },
    ]);
    expect(screen.queryByRole("button", { name: "Not now" })).toBeNull();
  });
});
