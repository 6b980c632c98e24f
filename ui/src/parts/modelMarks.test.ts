import { describe, expect, it } from "vitest";
import { modelMark, parameterCount } from "./modelMarks";

describe("model names", () => {
  it.each([
    ["llama3.1:8b", "8B"],
    ["hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF", "3B"],
    ["qwen2.5-coder:1.5b", "1.5B"],
    ["mixtral 8x7 b", "7B"],
    ["tiny-7b-GGUF", "7B"],
    ["model-8bit", null],
    ["mistral:latest", null],
  ])("parameter count of %s is %s", (name, count) => expect(parameterCount(name)).toBe(count));

  it.each([
    ["phi-3:mini", { family: "phi" }],
    ["Phi3.5", { family: "phi" }],
    ["phi", { text: "GG" }],
    ["codellama:13b", { family: "llama" }],
    ["hf.co/unsloth/Meta-Llama-3.1-8B", { family: "llama" }],
    ["gpt-oss:20b", { family: "gpt-oss" }],
    ["QwQ-32B", { family: "qwen" }],
    ["deepseek-r1:7b", { family: "deepseek" }],
    ["codegemma:2b", { family: "gemma" }],
    ["devstral:24b", { family: "mistral" }],
    // A family name inside a word is not a match.
    ["ollama-helper:7b", { text: "7B" }],
    // The first family in the order wins.
    ["qwen-llama-merge", { family: "qwen" }],
    ["tinyllama-merge", { text: "GG" }],
    ["starcoder2", { text: "GG" }],
  ])("mark of %s", (name, mark) => expect(modelMark(name)).toEqual(mark));
});
