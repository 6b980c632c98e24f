import { describe, expect, it } from "vitest";
import { topLevelScreen, type TopLevelInput } from "./topLevel";

// A loaded, paired machine with an AI, past its splash: the panel.
const calm: TopLevelInput = {
  splashShown: false,
  pendingLink: false,
  code: false,
  paired: true,
  pairingPaired: false,
  approvalRequest: false,
  approvedReturn: false,
  returnAfterPairing: false,
  flightClaimed: null,
  signInFlight: false,
  statusLoaded: true,
  activityLoaded: true,
  firstRunDone: false,
  firstRunChoice: false,
  signedIn: true,
  hasApps: true,
  runtimesEmpty: false,
  workerMissing: false,
};

describe("which top-level screen claims the window", () => {
  it.each<[string, Partial<TopLevelInput>, string]>([
    ["nothing special", {}, "panel"],
    ["the splash", { splashShown: true }, "splash"],
    ["a link ends the splash", { splashShown: true, pendingLink: true }, "link"],
    ["a request ends the splash", { splashShown: true, approvalRequest: true }, "approval"],
    ["a link outranks a request", { pendingLink: true, approvalRequest: true }, "link"],
    ["a link gives way to a code", { pendingLink: true, code: true, paired: false }, "code"],
    ["the Allowed return", { approvedReturn: true }, "allowed"],
    [
      "a newer request outranks the return",
      { approvedReturn: true, approvalRequest: true },
      "approval",
    ],
    ["the paired return", { returnAfterPairing: true }, "paired"],
    ["a claimed flight, code or not", { flightClaimed: true, code: true }, "connecting"],
    ["an unclaimed flight before its code", { flightClaimed: false }, "connecting"],
    ["an unclaimed flight's code", { flightClaimed: false, code: true, paired: false }, "code"],
    ["a sign-in", { signInFlight: true }, "sign-in"],
    ["a second app's code on a paired machine", { code: true }, "code"],
    ["a code whose pairing has ended", { code: true, pairingPaired: true }, "panel"],
    ["no AI left on a paired machine", { runtimesEmpty: true }, "first-run-found"],
    ["no AI, first run over", { runtimesEmpty: true, firstRunDone: true }, "panel"],
    ["no AI in a copy without its worker", { runtimesEmpty: true, workerMissing: true }, "panel"],
  ])("%s", (_, change, screen) => {
    expect(topLevelScreen({ ...calm, ...change })).toBe(screen);
  });

  const fresh: Partial<TopLevelInput> = { paired: false, signedIn: false, hasApps: false };
  it.each<[string, Partial<TopLevelInput>, string]>([
    ["a fresh machine", fresh, "first-run"],
    ["before the activity has loaded", { ...fresh, activityLoaded: false }, "panel"],
    ["with a code", { ...fresh, code: true }, "code"],
    ["after the first run", { ...fresh, firstRunDone: true }, "panel"],
    ["a copy without its worker", { ...fresh, workerMissing: true }, "panel"],
    [
      "apps, chosen while signed out",
      { ...fresh, hasApps: true, firstRunChoice: true },
      "first-run",
    ],
    [
      "apps, signed in since",
      { ...fresh, hasApps: true, firstRunChoice: true, signedIn: true },
      "panel",
    ],
    ["apps, not chosen", { ...fresh, hasApps: true, firstRunChoice: false }, "panel"],
  ])("first run: %s", (_, change, screen) => {
    expect(topLevelScreen({ ...calm, ...change })).toBe(screen);
  });
});
