import { describe, expect, it } from "vitest";
import { aiScenarios } from "../../dev/aisScenarios";
import { copy } from "../../dev/scenarios";
import type { Status } from "../contract";
import { aiEntries, catalogue } from "./aiEntries";

const status = (change: Partial<Status>): Status => ({ ...copy(aiScenarios.ais!), ...change });

describe("AI entries", () => {
  it("lists runtimes, then unusable agents, then the catalogue's remaining agents in order", () => {
    const { installed, notHere } = aiEntries(aiScenarios.ais!);
    expect(installed.map((e) => [e.id, e.installed, e.authenticated])).toEqual([
      ["claude-code", true, true],
      ["ollama", true, true],
      ["codex", true, false],
    ]);
    expect(notHere.map((e) => e.id)).toEqual(["opencode", "cursor-agent", "grok", "antigravity"]);
    expect(notHere.every((e) => !e.installed && e.authenticated === null)).toBe(true);

    const ollama = installed[1]!;
    expect(ollama).toMatchObject({
      name: "Ollama",
      costClass: "user-hardware",
      choosesModel: true,
      defaultModel: "llama3.1:8b",
      endpoint: "http://127.0.0.1:11434/v1",
      known: catalogue[2],
    });
    expect(ollama.details["qwen2.5-coder:7b"]!.parameters).toBe("7.6B");

    const codex = installed[2]!;
    expect(codex).toMatchObject({
      name: "Codex CLI",
      authHint: "Run `codex login` to sign in",
      version: null,
      costClass: null,
      plan: null,
      models: [],
      defaultModel: null,
    });
  });

  it("keeps an unknown runtime without a catalogue entry and leaves out the shell", () => {
    const record = status({
      runtimes: [
        { id: "shell", displayName: "Shell", costClass: "free" },
        { id: "lmstudio", displayName: "LM Studio", costClass: "user-hardware" },
      ],
      unusable: [],
      policy: null,
    });
    const { installed, notHere } = aiEntries(record);
    expect(installed.map((e) => [e.id, e.known, e.authenticated, e.choosesModel])).toEqual([
      ["lmstudio", null, null, false],
    ]);
    expect(notHere).toHaveLength(catalogue.length);
    expect(aiEntries(null).installed).toEqual([]);
  });
});
