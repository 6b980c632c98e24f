// The records the core sends, as the page reads them. Keys the page does not know are kept but
// ignored; optional members may be absent or null.

export interface App {
  id: string;
  name: string;
  icon?: string | null;
  pairedAt?: string | null;
  revivev?: string | null;
}

export interface Serving {
  id?: string | null;
  name?: string | null;
  environment?: string | null;
  broker: string;
  refused?: boolean | null;
  live?: boolean | null;
}

export interface Runtime {
  id: string;
  displayName: string;
  version?: string | null;
  costClass?: string;
  authenticated?: boolean | null;
  plan?: string | null;
  models?: string[];
  choosesModel?: boolean;
  endpoint?: string | null;
}

export interface Unusable {
  id: string;
  displayName: string;
  authHint?: string | null;
}

export interface Machine {
  hostname?: string | null;
  platform: string;
  arch: string;
  memory?: { total: number; usable: number } | null;
}

export interface Owner {
  signedIn: boolean;
  machineId?: string | null;
  since?: string | null;
  operator?: boolean;
}

export interface Status {
  running: boolean;
  paired: boolean;
  connected: boolean;
  broker: string | null;
  version: string | null;
  app: App | null;
  apps: App[];
  serving: Serving[];
  machine: Machine;
  runtimes: Runtime[];
  unusable: Unusable[];
  policy: Record<string, unknown> | null;
  service: { state: string; unitPath?: string | null } | null;
  lastLine: string | null;
  owner: Owner | null;
  paused: boolean;
}

export interface PairingState {
  code: string | null;
  url: string | null;
  paired: boolean;
  error: string | null;
}

export interface ActivityEntry {
  at?: string;
  kind?: string;
  runId?: string;
  appId?: string;
  [key: string]: unknown;
}

export interface ActivityReply {
  entries?: ActivityEntry[];
  total?: number;
  lastByApp?: Record<string, string>;
}

export interface PullProgress {
  done?: boolean;
  error?: string | null;
  [key: string]: unknown;
}

export interface SignInProgress {
  done?: boolean;
  [key: string]: unknown;
}
