// Machines and links for the pairing and first-run screens.
import type { LinkRecord, Status } from "../src/contract";
import { copy, scenarios } from "./scenarios";

const ready = scenarios.ready!;

export const pairingStatuses = {
  // Never paired, never signed in, no apps, no AI.
  fresh: {
    ...copy(ready),
    paired: false,
    connected: false,
    app: null,
    apps: [],
    serving: [],
    runtimes: [],
    unusable: [],
    owner: { signedIn: false },
    lastLine: null,
  },
  // Signed in to the service but not paired, with one AI.
  signedIn: {
    ...copy(ready),
    paired: false,
    connected: false,
    app: null,
    apps: [],
    serving: [],
    owner: { signedIn: true },
  },
  // Paired, with every agent gone.
  pairedNoAi: { ...copy(ready), runtimes: [], unusable: [] },
  // Local models wanted, Ollama signed out, Claude Code signed in.
  localSignedOut: {
    ...copy(ready),
    runtimes: [
      { id: "ollama", displayName: "Ollama", costClass: "user-hardware", authenticated: false },
      {
        id: "claude-code",
        displayName: "Claude Code",
        costClass: "subscription",
        authenticated: true,
      },
    ],
  },
} satisfies Record<string, Status>;

export const links = {
  withNonce: {
    url: "  https://broker.example/pair  ",
    nonce: "n-123",
    want: null,
    identity: { app: { id: "app-sketch", name: "Sketch Pad" } },
  },
  anonymous: { url: "https://broker.example/pair", nonce: null, want: null, identity: null },
  wantsLocal: {
    url: "https://broker.example/pair",
    nonce: "n-9",
    want: "local",
    identity: { app: { id: "app-sketch", name: "Sketch Pad" } },
  },
} satisfies Record<string, LinkRecord>;
