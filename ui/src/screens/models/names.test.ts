import { expect, it } from "vitest";
import { hasModel } from "./names";

it.each<[string, string[], string, boolean]>([
  ["the same name", ["llama3.1:8b"], "llama3.1:8b", true],
  ["another tag", ["llama3.1:8b"], "llama3.1:70b", false],
  ["untagged is latest", ["llama3.1:latest"], "llama3.1", true],
  ["latest is untagged", ["llama3.1"], "llama3.1:latest", true],
  ["untagged is not 8b", ["llama3.1:8b"], "llama3.1", false],
  [
    "case",
    ["hf.co/Bartowski/Llama-3.2-3B-Instruct-GGUF:Q4_K_M"],
    "hf.co/bartowski/llama-3.2-3b-instruct-gguf:q4_k_m",
    true,
  ],
  [
    "the hub's long host name",
    ["huggingface.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q4_K_M"],
    "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q4_K_M",
    true,
  ],
  [
    "a repository with any of its builds",
    ["hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q8_0"],
    "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF",
    true,
  ],
  [
    "a repository whose name only begins the same",
    ["hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF-v2:Q8_0"],
    "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF",
    false,
  ],
  [
    "another build of the repository",
    ["hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q8_0"],
    "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q4_K_M",
    false,
  ],
  ["nothing had", [], "llama3.1:8b", false],
])("%s", (_name, have, id, had) => expect(hasModel(have, id)).toBe(had));
