// Everything the page and the core say to each other: the records the core sends, every command
// with its argument object and its reply, and every event with its payload. `invoke` and `listen`
// are typed over these maps, and the scripted core implements the same maps, so a misspelt command,
// a missing argument key or a wrong payload field fails the type check.
//
// The types say what the core sends; the page still reads every payload defensively, since a
// record's optional members may be absent or null and unknown keys are ignored.

// ---- The status record: sixteen keys, in the order the core writes them ----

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
  refused: boolean | null;
  live: boolean | null;
}

export interface Memory {
  total: number;
  usable: number;
}

export interface Machine {
  hostname: string | null;
  platform: string;
  arch: string;
  memory: Memory | null;
}

export interface ModelInfo {
  name: string;
  size?: number | null;
  parameters?: string | null;
  quantization?: string | null;
  context?: number | null;
  family?: string | null;
}

export interface Runtime {
  id: string;
  displayName: string;
  version?: string | null;
  costClass: string;
  authenticated?: boolean | null;
  plan?: string | null;
  models?: string[];
  choosesModel?: boolean;
  modelInfo?: ModelInfo[];
  endpoint?: string | null;
}

export interface Unusable {
  id: string;
  displayName: string;
  authHint?: string | null;
}

export interface Policy {
  path: string;
  roots: string[];
  allowTools: string[];
  askTools: string[];
  denyTools: string[];
  maxConcurrency: number;
  defaultModels?: Record<string, string>;
  preferRuntime?: string | null;
  browser?: boolean;
  permissionMode?: string | null;
  approver?: string | null;
}

export interface Service {
  state: string;
  unitPath?: string | null;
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
  policy: Policy | null;
  service: Service | null;
  lastLine: string | null;
  owner: Owner | null;
  paused: boolean;
}

// The sixteen keys in the core's order; a test holds the core's record to this list.
export const statusKeys = [
  "running",
  "paired",
  "connected",
  "broker",
  "version",
  "app",
  "apps",
  "serving",
  "machine",
  "runtimes",
  "unusable",
  "policy",
  "service",
  "lastLine",
  "owner",
  "paused",
] as const satisfies readonly (keyof Status)[];

// ---- Pairing, links and sign-in ----

export interface PairingState {
  code: string | null;
  url: string | null;
  paired: boolean;
  error: string | null;
}

// The app behind a link as the worker describes it; passed through as the worker wrote it.
export interface AppIdentity {
  id?: string | null;
  name?: string | null;
  icon?: string | null;
}

export interface LinkRecord {
  url: string;
  nonce: string | null;
  want: string | null;
  identity: { app: AppIdentity | null; [key: string]: unknown } | null;
}

// Every line the sign-in writes is passed through; the page reads these members.
export interface SignInProgress {
  url?: string | null;
  userCode?: string | null;
  signedIn?: boolean | null;
  error?: string | null;
  done?: boolean | null;
}

// ---- Approvals ----

// "tool": one call; "grant": a folder to work in; "pick": a folder the person chooses.
export type ApprovalKind = "grant" | "tool" | "pick";

export interface ApprovalRequest {
  approvalId: string;
  runId: string;
  tool: string;
  input: unknown;
  cwd: string;
  kind: ApprovalKind;
  app: string;
  // Made by the core for this arrival (a replacement under the same id gets another); the
  // answer names it, so it can settle nothing else.
  token: string;
  // Whether a file tool's target, resolved for real (links followed), lies inside the real
  // `cwd`; null when that is not known or the tool is not a file tool.
  insideCwd: boolean | null;
}

export type Decision = "allow" | "deny";

// ---- Rules changes ----

export type ToolBucket = "allow" | "ask" | "deny";

export type PolicyChange =
  | { kind: "tools"; tools: string[]; to: ToolBucket }
  | { kind: "concurrency"; value: number }
  | { kind: "root"; path: string }
  | { kind: "defaultModel"; runtime: string; model: string }
  | { kind: "preferRuntime"; runtime: string }
  | { kind: "browser"; on: boolean };

// ---- Activity ----

export interface ActivityEntry {
  at: string;
  kind: string;
  runId: string | null;
  appId: string | null;
  app: string | null;
  runtime: string | null;
  task: string | null;
  ok: boolean | null;
  error: string | null;
  summary: string;
  tool: string | null;
  detail: string | null;
  decision: string | null;
  reason: string | null;
  cwd: string | null;
  via: string | null;
}

export interface ActivityReply {
  entries: ActivityEntry[];
  total: number;
  lastByApp: Record<string, string>;
}

// ---- Local models ----

// How a build sits in the memory this computer has for models (docs/models.md).
export type Fit = "fits" | "tight" | "too big";

export interface ModelOption {
  id: string;
  label: string;
  size: number | null;
  recommended: boolean;
  fit: Fit | null;
}

// Where a runner on this computer keeps its models and the bytes still free on that disk.
export interface RunnerDisk {
  folder: string;
  free: number;
}

export interface ModelOptionsReply {
  memory: Memory | null;
  // Only when the builds were asked for a runner on this computer.
  disk: RunnerDisk | null;
  options: ModelOption[];
}

export interface SearchItem {
  id: string;
  name: string;
  owner: string;
  downloads: number;
  likes: number;
  suggested: boolean;
  blurb: string | null;
  kind: string | null;
  // Bytes it downloads, when known.
  size: number | null;
}

export interface CardEntry {
  kind: "head" | "item" | "text";
  text: string;
}

export interface ModelCard {
  repo: string;
  url: string;
  architecture: string | null;
  params: string | null;
  context: number | null;
  license: string | null;
  base: string | null;
  downloads: number;
  likes: number;
  updated: string | null;
  gated: boolean;
  readme: CardEntry[];
}

export type PullProgress =
  | {
      model: string;
      status: string;
      total: number | null;
      completed: number | null;
      done: false;
    }
  | { model: string; done: true; error: string | null };

// ---- The command surface ----

type None = Record<string, never>;

export interface Commands {
  status: { args: None; reply: Status };
  refresh: { args: None; reply: Status };
  activity: { args: None; reply: ActivityReply };
  pair: { args: { broker: string; nonce?: string | null }; reply: null };
  decline_pairing: { args: { broker: string; nonce: string }; reply: null };
  reconnect: { args: None; reply: null };
  pause: { args: None; reply: null };
  sign_in_kelo: { args: None; reply: null };
  cancel_sign_in: { args: None; reply: null };
  disconnect: { args: None; reply: null };
  unpair_app: { args: { appId: string; environment?: string | null }; reply: null };
  forget_app: { args: { appId: string; environment?: string | null }; reply: null };
  dev_reset: { args: None; reply: never };
  dev_restore: { args: None; reply: never };
  dev_can_restore: { args: None; reply: boolean };
  open_url: { args: { url: string }; reply: null };
  sign_in: { args: { runtime: string }; reply: null };
  install_cli: { args: { runtime: string }; reply: null };
  open_chrome_debugging: { args: None; reply: null };
  search_models: { args: { query: string }; reply: SearchItem[] };
  model_options: { args: { id: string; runtime?: string }; reply: ModelOptionsReply };
  model_card: { args: { id: string }; reply: ModelCard };
  pull_model: { args: { runtime: string; model: string }; reply: null };
  // Ends the running pull of `model`; its final `kelo://pull` record has the error "Cancelled.".
  cancel_pull: { args: { model: string }; reply: null };
  // Has the runner of `runtime` delete `model`, through its own delete interface.
  remove_model: { args: { runtime: string; model: string }; reply: null };
  set_policy: { args: { change: PolicyChange }; reply: null };
  pick_root: { args: None; reply: null };
  // The person's own home folder (the user Kelo runs as), without a trailing separator.
  home_folder: { args: None; reply: string };
  answer_approval: {
    args: {
      approvalId: string;
      decision: Decision;
      remember?: boolean | null;
      token?: string | null;
    };
    reply: null;
  };
  tint: { args: { hex?: string | null }; reply: null };
  go_back: { args: None; reply: null };
  detach: { args: None; reply: null };
  update_waiting: { args: None; reply: string | null };
  restart_to_update: { args: None; reply: never };
  // Whether Kelo starts when the person logs in; the setter answers the state it left.
  start_at_login: { args: None; reply: boolean };
  set_start_at_login: { args: { on: boolean }; reply: boolean };
  // A desktop notification for the request on screen, in the dialog's own words, shown when the
  // panel is not in front a moment later; withdrawn once the request leaves the page.
  notify_request: { args: { approvalId: string; title: string; body: string }; reply: null };
  withdraw_notification: { args: { approvalId: string }; reply: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]["args"];
export type CommandReply<K extends CommandName> = Commands[K]["reply"];

// A command without arguments may be called without an argument object.
export type ArgsParam<K extends CommandName> =
  CommandArgs<K> extends None ? [args?: None] : [args: CommandArgs<K>];

export interface Events {
  "kelo://status": Status;
  "kelo://pairing": PairingState;
  "kelo://approval": ApprovalRequest;
  "kelo://approval-gone": string;
  "kelo://signin": SignInProgress;
  "kelo://pull": PullProgress;
  "kelo://update-ready": string;
  "kelo-link": LinkRecord;
  "kelo-dismissed": null;
  // The panel came forward or took the focus.
  "kelo://raised": null;
}

export type EventName = keyof Events;

// The typed face of the bridge that every store and screen uses.
export interface Core {
  invoke<K extends CommandName>(name: K, ...args: ArgsParam<K>): Promise<CommandReply<K>>;
  listen<K extends EventName>(event: K, callback: (payload: Events[K]) => void): () => void;
  startDragging(): void;
}
