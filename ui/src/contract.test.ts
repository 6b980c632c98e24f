// The contract holds the page to the core's names: a misspelt command, a missing or unknown
// argument key, or a wrong payload field does not type-check. Each `@ts-expect-error` fails the
// type check (part of `npm test`) the day its error disappears.
import { expect, it } from "vitest";
import { scenarios } from "../dev/scenarios";
import type { Core } from "./contract";
import { statusKeys } from "./contract";

export function misuses(core: Core): void {
  // @ts-expect-error: no command is called this
  void core.invoke("refresh_status");
  // @ts-expect-error: `pair` needs its broker address
  void core.invoke("pair", { nonce: "n" });
  // @ts-expect-error: `decline_pairing` needs the nonce too
  void core.invoke("decline_pairing", { broker: "https://broker.example" });
  // @ts-expect-error: the key is `appId`
  void core.invoke("unpair_app", { app: "a" });
  // @ts-expect-error: a decision is "allow" or "deny"
  void core.invoke("answer_approval", { approvalId: "a", decision: "yes" });
  // @ts-expect-error: an answer names its arrival by the request's token, a text
  void core.invoke("answer_approval", { approvalId: "a", decision: "allow", token: 5 });
  // @ts-expect-error: the home folder is asked for without arguments
  void core.invoke("home_folder", { user: "mallory" });
  // @ts-expect-error: an unknown change kind
  void core.invoke("set_policy", { change: { kind: "tool", tools: [], to: "allow" } });
  // @ts-expect-error: no event is called this
  core.listen("kelo://approvals", () => {});
  core.listen("kelo://approval-gone", (id) => {
    // @ts-expect-error: the payload is the bare id
    void id.approvalId;
  });
  core.listen("kelo://status", (status) => {
    // @ts-expect-error: the status record has no `pairing` member
    void status.pairing;
  });
  void core.invoke("status").then((status) => {
    // @ts-expect-error: `runtimes` is never null
    status.runtimes = null;
  });
}

it("lists the status record's sixteen keys in the order the core writes them", () => {
  expect(statusKeys).toHaveLength(16);
  expect(Object.keys(scenarios.ready!)).toEqual([...statusKeys]);
});
