// Status records for designing screens and for the page's tests: each names a state of the
// machine the panel must show well.
import type { SearchItem, Status } from "../src/contract";

const base: Status = {
  running: true,
  paired: true,
  connected: true,
  broker: "https://broker.example",
  version: "1.4.2",
  app: { id: "app-notes", name: "Notes", pairedAt: "2026-11-02T09:12:00Z", revivev: null },
  apps: [
    {
      id: "app-notes",
      name: "Notes",
      pairedAt: "2026-11-02T09:12:00Z",
      revivev: "https://notes.example/kelo",
    },
  ],
  serving: [
    {
      id: "app-notes",
      name: "Notes",
      environment: "production",
      broker: "https://broker.example",
      refused: false,
      live: true,
    },
  ],
  machine: { hostname: "studio", platform: "linux", arch: "x86_64", memory: null },
  runtimes: [
    { id: "shell", displayName: "Shell", costClass: "free", authenticated: true },
    {
      id: "claude",
      displayName: "Claude Code",
      costClass: "subscription",
      authenticated: true,
      plan: "Pro",
    },
    { id: "ollama", displayName: "Ollama", costClass: "local", authenticated: null },
  ],
  unusable: [],
  policy: {
    path: "/home/sam/.kelo/policy.json",
    roots: ["/home/sam/Projects"],
    allowTools: ["Read", "Glob", "Grep"],
    askTools: ["Bash", "Write", "Edit", "WebFetch"],
    denyTools: [],
    maxConcurrency: 2,
    defaultModels: {},
    preferRuntime: null,
    browser: false,
    permissionMode: "ask",
    approver: "desktop",
  },
  service: { state: "running" },
  lastLine: "[kelo] connected to the broker",
  owner: { signedIn: true, machineId: "m-1", operator: false },
  paused: false,
};

export const scenarios: Record<string, Status | null> = {
  ready: base,
  "needs-you": {
    ...base,
    runtimes: [base.runtimes[0]!, base.runtimes[2]!],
    unusable: [
      { id: "codex", displayName: "Codex", authHint: "Run `codex login`" },
      { id: "claude", displayName: "Claude Code" },
    ],
  },
  paused: {
    ...base,
    running: false,
    connected: false,
    paused: true,
    serving: [],
    lastLine: "[kelo] paused by you",
  },
  unreachable: {
    ...base,
    connected: false,
    lastLine: "[kelo] broker unreachable: connection refused",
  },
  restarting: {
    ...base,
    running: false,
    connected: false,
    serving: [],
    lastLine: "[kelo] worker exited (exit code: 1)",
  },
  unpaired: {
    ...base,
    paired: false,
    connected: false,
    app: null,
    serving: [],
    apps: [
      { id: "app-a", name: "Sketch Pad", revivev: "https://sketch.example/kelo" },
      { id: "app-b", name: "Notes", revivev: "https://notes.example/kelo" },
    ],
    lastLine: null,
  },
  // The first status call fails: the header stays on "Starting up".
  "no-status": null,
};

export function copy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

// What the core answers an empty model search: the six recommended models, in table order.
const recommended: [string, string, string, string, number][] = [
  [
    "llama3.1:8b",
    "llama3.1",
    "Handles most work and calls tools properly. The one to start with.",
    "General",
    4_900_000_000,
  ],
  [
    "qwen2.5-coder:7b",
    "qwen2.5-coder",
    "Better than a general model at code, and just as reliable at tools.",
    "Code",
    4_700_000_000,
  ],
  [
    "qwen2.5-coder:3b",
    "qwen2.5-coder",
    "Small enough for anything. Expect it to narrate tool calls sometimes.",
    "Small",
    1_900_000_000,
  ],
  [
    "qwen2.5-coder:32b",
    "qwen2.5-coder",
    "The same coding model, four times the size. Slower, and noticeably better.",
    "Code",
    20_000_000_000,
  ],
  [
    "mistral-nemo:12b",
    "mistral-nemo",
    "Long context and dependable tool calls, at a size most laptops hold.",
    "General",
    7_100_000_000,
  ],
  [
    "gemma3:12b",
    "gemma3",
    "Google's open model. Strong at prose, weaker at tools.",
    "General",
    8_100_000_000,
  ],
];

export const suggestions: SearchItem[] = recommended.map(([id, family, blurb, kind, size]) => ({
  id,
  name: id,
  owner: family,
  downloads: 0,
  likes: 0,
  suggested: true,
  blurb,
  kind,
  size,
}));
