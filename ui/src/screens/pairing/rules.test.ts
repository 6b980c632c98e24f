import { describe, expect, it } from "vitest";
import { copy, scenarios } from "../../../dev/scenarios";
import type { Runtime, Status } from "../../contract";
import {
  alsoServing,
  authorizeLabel,
  brokerHost,
  claudeCodeInstallAddress,
  firstRunSteps,
  foundList,
  substitutesPhrase,
  wantsCard,
} from "./rules";
import { catalogue } from "../../parts/aiEntries";

const rt = (id: string, displayName: string, authenticated?: boolean | null): Runtime => ({
  id,
  displayName,
  costClass: "subscription",
  authenticated,
});

const claude = rt("claude-code", "Claude Code", true);
const codex = rt("codex", "Codex CLI", true);

describe("wants card", () => {
  it.each([
    ["no want", null, [claude], null],
    ["an unknown want", "gemini", [claude], null],
    [
      "ready",
      "claude",
      [claude, codex],
      { state: "ready", logo: "claude-code", subs: ["Codex CLI"] },
    ],
    ["missing", "chatgpt", [claude], { state: "missing", logo: "chatgpt", subs: ["Claude Code"] }],
    [
      "signed out with a signed-in substitute",
      "local",
      [rt("ollama", "Ollama", false), claude],
      { state: "signed-out", logo: "ollama", subs: ["Claude Code"] },
    ],
    [
      "one expected signed out, one signed in: ready",
      "local",
      [rt("ollama", "Ollama", false), rt("openai-api", "OpenAI API", true)],
      { state: "ready", logo: "ollama", subs: [] },
    ],
    [
      "an expected runtime of unknown sign-in: ready",
      "local",
      [rt("openai-api", "OpenAI API", null), rt("ollama", "Ollama", false)],
      { state: "ready", logo: "openai-api", subs: [] },
    ],
    [
      "signed-out others are no substitutes, unknown ones are",
      "claude",
      [rt("codex", "Codex CLI", false), rt("shell", "Shell", undefined)],
      { state: "missing", logo: "claude", subs: ["Shell"] },
    ],
  ])("%s", (_, want, runtimes, expected) => {
    const card = wantsCard(want, runtimes);
    if (expected === null) return expect(card).toBeNull();
    expect({
      state: card!.state,
      logo: card!.logo,
      subs: card!.substitutes.map((s) => s.displayName),
    }).toEqual(expected);
  });

  it("carries the table's label and hint", () => {
    expect(wantsCard("claude", [])).toMatchObject({
      label: "Claude Code",
      hint: `Install it from ${claudeCodeInstallAddress}, then run \`claude\` once and sign in.`,
    });
    expect(wantsCard("local", [])!.hint).toBe(
      "Install Ollama, then `ollama pull` a model before pairing.",
    );
    expect(wantsCard("chatgpt", [])!.label).toBe("Codex");
  });
});

describe("substitutes phrase", () => {
  it.each([
    [[], ""],
    [["Codex CLI"], "Codex CLI"],
    [["Claude Code", "Codex CLI"], "Claude Code and codex CLI"],
    [["Claude Code", "Codex CLI", "Ollama"], "Claude Code, codex CLI and Ollama"],
    [["Ollama", "Claude Code", "OpenAI API", "Shell"], "Ollama, claude Code, openAI API and Shell"],
  ])("%j reads %j", (names, phrase) => {
    expect(substitutesPhrase(names)).toBe(phrase);
  });
});

describe("authorize button", () => {
  const signedOut = wantsCard("local", [rt("ollama", "Ollama", false), claude]);
  it.each([
    ["busy", true, signedOut, "Authorizing…"],
    ["no card", false, null, "Authorize"],
    ["ready card", false, wantsCard("claude", [claude, codex]), "Authorize"],
    ["not ready, with a substitute", false, signedOut, "Authorize with Claude Code"],
    ["not ready, no substitute", false, wantsCard("claude", []), "Authorize"],
  ])("%s", (_, busy, card, label) => {
    expect(authorizeLabel(busy, card)).toBe(label);
  });
});

describe("first run", () => {
  it.each([
    [true, false, ["account"]],
    [true, true, ["account"]],
    [false, true, ["what", "found", "pair"]],
    [false, false, ["account", "found", "pair"]],
  ])("has apps %s, signed in %s: %j", (hasApps, signedIn, steps) => {
    expect(firstRunSteps(hasApps, signedIn)).toEqual(steps);
  });

  const status = (change: Partial<Status>): Status => ({ ...copy(scenarios.ready!), ...change });

  it.each([
    ["no status yet", null, "unknown"],
    ["no runtimes list", status({ runtimes: undefined as unknown as Runtime[] }), "unknown"],
    ["runtimes here", status({ runtimes: [claude], unusable: [] }), "agents"],
    [
      "only unusable agents",
      status({ runtimes: [], unusable: [{ id: "codex", displayName: "Codex CLI" }] }),
      "agents",
    ],
    ["nothing here", status({ runtimes: [], unusable: [] }), "suggest"],
  ])("found list with %s", (_, record, kind) => {
    expect(foundList(record).kind).toBe(kind);
  });

  it("suggests the catalogue's served agents with pages, and falls back to the note", () => {
    const empty = status({ runtimes: [], unusable: [] });
    const list = foundList(empty);
    // The panel's own entries, so "Get" opens the same page as on the AIs tab.
    const served = catalogue.filter((agent) =>
      ["claude-code", "codex", "ollama"].includes(agent.id),
    );
    expect(list).toEqual({ kind: "suggest", items: served });
    const withoutPages = catalogue.map((agent) => ({ ...agent, url: null }));
    expect(foundList(empty, withoutPages).kind).toBe("none");
  });

  it.each([
    ["serving another app", { paired: true }, { id: "other" }, "Notes"],
    ["the same app", { paired: true }, { id: "app-notes" }, null],
    ["not paired", { paired: false }, { id: "other" }, null],
    ["an unknown asker", { paired: true }, null, "Notes"],
  ])("already serving: %s", (_, change, asking, name) => {
    expect(alsoServing(status(change), asking)).toBe(name);
  });
});

describe("where a link connects", () => {
  it.each([
    ["https://broker.example/pair", "broker.example"],
    ["  https://broker.example:8443/pair?x=1  ", "broker.example:8443"],
    ["https://user:secret@evil.example/notes.example", "evil.example"],
    ["https://n\u043Etes.example/pair", "xn--ntes-55d.example"],
    ["http://127.0.0.1:9000/", "http://127.0.0.1:9000"],
    ["not an address", "not an address"],
    ["", "(no address)"],
  ])("%j shows %j", (address, shown) => {
    expect(brokerHost(address)).toBe(shown);
  });
});
