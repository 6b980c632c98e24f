// The mark of a model from its name: its family's, else its parameter count.
// "8B" from "llama3.1:8b": the first number followed, after optional spaces, by a "b" that ends
// a word.
export function parameterCount(name: string): string | null {
  const match = /(\d+(?:\.\d+)?)\s*b(?![a-z0-9])/i.exec(name);
  return match ? `${match[1]}B` : null;
}

export type Family = "qwen" | "llama" | "deepseek" | "gemma" | "mistral" | "phi" | "gpt-oss";

// Tried in this order; the first that matches at the start of a word wins.
const families: [Family, RegExp][] = [
  ["qwen", /qwen|qwq/],
  ["llama", /llama|codellama/],
  ["deepseek", /deepseek/],
  ["gemma", /gemma|codegemma/],
  ["mistral", /mixtral|mistral|ministral|magistral|devstral|codestral/],
  ["phi", /phi-?\d/],
  ["gpt-oss", /gpt-oss/],
].map(([family, pattern]) => [
  family as Family,
  new RegExp(`(?:^|[^a-z0-9])(?:${(pattern as RegExp).source})`, "i"),
]);

export type ModelMark = { family: Family } | { text: string };

export function modelMark(name: string): ModelMark {
  for (const [family, pattern] of families) if (pattern.test(name)) return { family };
  return { text: parameterCount(name) ?? "GG" };
}
