// Status records and hub answers for the AI and model screens.
import type { ModelCard, ModelOption, SearchItem, Status } from "../src/contract";
import { scenarios } from "./scenarios";
import type { BuildsOf } from "./scriptedCore";

const base = scenarios.ready!;

const ollama: Status["runtimes"][number] = {
  id: "ollama",
  displayName: "Ollama",
  version: null,
  costClass: "user-hardware",
  authenticated: true,
  models: ["llama3.1:8b", "qwen2.5-coder:7b", "phi-3:mini"],
  choosesModel: true,
  modelInfo: [
    { name: "llama3.1:8b", parameters: "8.0B", quantization: "Q4_K_M", size: 4_920_000_000 },
    { name: "qwen2.5-coder:7b", parameters: "7.6B", quantization: "Q4_K_M", size: 4_680_000_000 },
  ],
  endpoint: "http://127.0.0.1:11434/v1",
};

const claude: Status["runtimes"][number] = {
  id: "claude-code",
  displayName: "Claude Code",
  version: "2.0.14",
  costClass: "user-subscription",
  authenticated: true,
  plan: "Claude Max",
};

export const aiScenarios: Record<string, Status> = {
  // Claude Code and Ollama here and signed in; Codex installed but signed out.
  ais: {
    ...base,
    runtimes: [base.runtimes[0]!, claude, ollama],
    unusable: [{ id: "codex", displayName: "Codex CLI", authHint: "Run `codex login` to sign in" }],
    policy: { ...base.policy!, defaultModels: { ollama: "llama3.1:8b" }, preferRuntime: null },
  },
  // Nothing installed: the AIs tab offers the supported agents.
  "no-ais": { ...base, runtimes: [base.runtimes[0]!], unusable: [] },
};

export const hubSearches: Record<string, SearchItem[]> = {
  llama: [
    {
      id: "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF",
      name: "Llama-3.2-3B-Instruct-GGUF",
      owner: "bartowski",
      downloads: 1_234_567,
      likes: 210,
      suggested: false,
      blurb: null,
      kind: null,
      size: null,
    },
    {
      id: "hf.co/unsloth/Meta-Llama-3.1-8B-Instruct-GGUF",
      name: "Meta-Llama-3.1-8B-Instruct-GGUF",
      owner: "unsloth",
      downloads: 12_345_678,
      likes: 540,
      suggested: false,
      blurb: null,
      kind: null,
      size: null,
    },
    {
      id: "hf.co/someone/tiny-7b-GGUF",
      name: "tiny-7b-GGUF",
      owner: "someone",
      downloads: 4_321,
      likes: 3,
      suggested: false,
      blurb: null,
      kind: null,
      size: null,
    },
  ],
};

export const hubOptions: Record<string, BuildsOf> = {
  "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF": {
    memory: null,
    options: [
      {
        id: "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q4_K_M",
        label: "Q4_K_M",
        size: 2_019_377_696,
        recommended: true,
        fit: null,
      },
      {
        id: "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF:Q8_0",
        label: "Q8_0",
        size: 3_421_898_912,
        recommended: false,
        fit: null,
      },
    ],
  },
};

// A large model on a 16 GiB computer: the recommended build is too big, a smaller one fits.
const big = "hf.co/bartowski/Qwen2.5-Coder-32B-Instruct-GGUF";
const bigBuild = (label: string, size: number, fit: ModelOption["fit"], recommended = false) => ({
  id: `${big}:${label}`,
  label,
  size,
  recommended,
  fit,
});
hubOptions[big] = {
  memory: { total: 17_179_869_184, usable: 12_884_901_888 },
  options: [
    bigBuild("IQ2_XS", 9_960_000_000, "fits"),
    bigBuild("Q2_K", 12_310_000_000, "tight"),
    bigBuild("Q3_K_M", 15_940_000_000, "too big"),
    bigBuild("Q4_K_M", 19_850_000_000, "too big", true),
    bigBuild("Q8_0", 34_820_000_000, "too big"),
  ],
};

export const hubCards: Record<string, ModelCard> = {
  "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF": {
    repo: "bartowski/Llama-3.2-3B-Instruct-GGUF",
    url: "https://huggingface.co/bartowski/Llama-3.2-3B-Instruct-GGUF",
    architecture: "llama",
    params: "3.2B",
    context: 131072,
    license: "llama3.2",
    base: "meta-llama/Llama-3.2-3B-Instruct",
    downloads: 1_234_567,
    likes: 210,
    updated: "2024-09-25T18:00:00.000Z",
    gated: false,
    readme: [
      { kind: "head", text: "Llamacpp imatrix Quantizations of Llama-3.2-3B-Instruct" },
      { kind: "text", text: "Original model: meta-llama/Llama-3.2-3B-Instruct." },
      { kind: "item", text: "Q4_K_M: good quality, recommended." },
    ],
  },
};
