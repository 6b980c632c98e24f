// Machines for the Settings tabs and the Apps tab: signed in or out, an operator or not, with
// rules or without, one app or several.
import type { Status } from "../src/contract";
import { copy, scenarios } from "./scenarios";

const ready = scenarios.ready!;

// Three apps: Notes served in two environments, Sketch Pad served, Ledger paired long ago and no
// longer connected.
const severalApps: Pick<Status, "app" | "apps" | "serving"> = {
  app: null,
  apps: [
    {
      id: "app-notes",
      name: "Notes",
      pairedAt: "2026-11-02T09:12:00Z",
      revivev: "https://notes.example/kelo",
    },
    {
      id: "app-sketch",
      name: "Sketch Pad",
      pairedAt: "2026-12-01T16:40:00Z",
      revivev: "https://sketch.example/kelo",
    },
    { id: "app-ledger", name: "Ledger", pairedAt: "2026-06-20T08:00:00Z", revivev: null },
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
    {
      id: "app-notes",
      name: "Notes",
      environment: "development",
      broker: "https://broker.example",
      refused: false,
      live: true,
    },
    {
      id: "app-sketch",
      name: "Sketch Pad",
      environment: "production",
      broker: "https://broker.example",
      refused: false,
      live: true,
    },
  ],
};

export const settingsScenarios = {
  // Signed in since spring, not an operator; the usual rules and one app.
  signedIn: {
    ...copy(ready),
    owner: { signedIn: true, machineId: "m-1", since: "2026-03-14T10:00:00Z", operator: false },
  },
  // An operator with several apps, Chrome allowed and rules that name a tool outside the groups.
  operator: {
    ...copy(ready),
    ...copy(severalApps),
    owner: { signedIn: true, machineId: "m-1", since: "2026-03-14T10:00:00Z", operator: true },
    machine: { hostname: "studio", platform: "darwin", arch: "arm64", memory: null },
    policy: {
      ...copy(ready.policy!),
      askTools: ["Bash", "Write", "Edit", "WebFetch", "browser_click"],
      denyTools: ["Task"],
      maxConcurrency: 5,
      browser: true,
    },
  },
  // Never signed in; the usual rules.
  signedOut: { ...copy(ready), owner: { signedIn: false } },
  // Never signed in, an operator, with no rules reported yet.
  signedOutNoPolicy: {
    ...copy(ready),
    owner: { signedIn: false, operator: true },
    policy: null,
    version: null,
  },
  // Signed in but paired with nothing now; one app paired long ago, two roots, and a machine
  // that does not say what it is.
  unpaired: {
    ...copy(ready),
    paired: false,
    connected: false,
    app: null,
    apps: [{ id: "app-ledger", name: "Ledger", pairedAt: "2026-06-20T08:00:00Z", revivev: null }],
    serving: [],
    owner: { signedIn: true, operator: false },
    machine: { hostname: "", platform: "", arch: "", memory: null },
    policy: { ...copy(ready.policy!), roots: ["/home/sam/Projects", "/srv/shared"] },
  },
  // Several apps, not an operator.
  severalApps: { ...copy(ready), ...copy(severalApps) },
} satisfies Record<string, Status>;
