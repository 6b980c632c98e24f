// A scripted stand-in for the program's core: answers the page's commands from a status record
// it keeps, sends events, and records every call. Used by `npm run dev` to design screens in a
// browser, by the page's own tests, and by the browser tests. Never part of the embedded build.
// It answers every command of the contract: the type checker refuses one left out.
import type { KeloBridge, Unlisten } from "../src/bridge";
import type {
  ActivityReply,
  CommandArgs,
  CommandName,
  CommandReply,
  EventName,
  Events,
  ModelCard,
  Memory,
  ModelOption,
  ModelOptionsReply,
  Policy,
  PolicyChange,
  RunnerDisk,
  SearchItem,
  Status,
} from "../src/contract";
import { activityScenarios } from "./activityScenarios";
import { copy, scenarios, suggestions } from "./scenarios";

export interface ScriptedCoreOptions {
  // The status record; null makes `status` and `refresh` fail.
  status?: Status | null;
  activity?: ActivityReply | null;
  updateWaiting?: string | null;
  // Commands that fail, with their failure sentence.
  failures?: Partial<Record<CommandName, string>>;
  // Milliseconds before a command answers.
  delays?: Partial<Record<CommandName, number>>;
  // What the hub answers, by query and by model id.
  searches?: Record<string, SearchItem[]>;
  options?: Record<string, BuildsOf>;
  cards?: Record<string, ModelCard>;
  // This computer's memory for models, as `model_options` reports it.
  memory?: Memory | null;
  // The room where a runner on this computer keeps its models, given when builds are asked for
  // a runner.
  disk?: RunnerDisk | null;
  // The folder the folder chooser picks; null: the person cancels it.
  pickedRoot?: string | null;
  // Whether Kelo starts at login.
  startAtLogin?: boolean;
  // The person's home folder, as `home_folder` answers it.
  home?: string;
}

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

// A model's builds as the hub gives them; the room on disk is the core's own to add.
export type BuildsOf = Omit<ModelOptionsReply, "disk">;

type Handlers = { [K in CommandName]: (args: CommandArgs<K>) => CommandReply<K> };

function applyChange(policy: Policy, change: PolicyChange): Policy {
  switch (change.kind) {
    case "tools": {
      const without = (list: string[]) => list.filter((tool) => !change.tools.includes(tool));
      const next = {
        ...policy,
        allowTools: without(policy.allowTools),
        askTools: without(policy.askTools),
        denyTools: without(policy.denyTools),
      };
      const key = ({ allow: "allowTools", ask: "askTools", deny: "denyTools" } as const)[change.to];
      next[key] = [...next[key], ...change.tools];
      return next;
    }
    case "concurrency":
      return { ...policy, maxConcurrency: change.value };
    case "root":
      return { ...policy, roots: [change.path] };
    case "defaultModel": {
      const models = { ...(policy.defaultModels ?? {}) };
      if (change.model === "") delete models[change.runtime];
      else models[change.runtime] = change.model;
      return { ...policy, defaultModels: models };
    }
    case "preferRuntime":
      return { ...policy, preferRuntime: change.runtime === "" ? null : change.runtime };
    case "browser":
      return { ...policy, browser: change.on };
  }
}

export class ScriptedCore implements KeloBridge {
  status: Status | null;
  activity: ActivityReply | null;
  updateWaiting: string | null;
  failures: Partial<Record<CommandName, string>>;
  delays: Partial<Record<CommandName, number>>;
  searches: Record<string, SearchItem[]>;
  options: Record<string, BuildsOf>;
  cards: Record<string, ModelCard>;
  pickedRoot: string | null;
  startAtLogin: boolean;
  home: string;
  memory: Memory | null;
  disk: RunnerDisk | null;
  readonly calls: Call[] = [];
  // The models whose pulls have started and not yet sent their final record.
  readonly pulling = new Set<string>();
  drags = 0;
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  // Who waits for the page to listen for an event, by event.
  private readonly awaitingListener = new Map<string, (() => void)[]>();
  // Commands held until released by a test, by name.
  private readonly held = new Map<string, (() => void)[]>();
  private readonly holding = new Set<string>();

  constructor(options: ScriptedCoreOptions = {}) {
    this.status = options.status === undefined ? copy(scenarios.ready!) : copy(options.status);
    this.activity =
      options.activity === undefined ? { entries: [], total: 0, lastByApp: {} } : options.activity;
    this.updateWaiting = options.updateWaiting ?? null;
    this.failures = options.failures ?? {};
    this.delays = options.delays ?? {};
    this.searches = options.searches ?? {};
    this.options = options.options ?? {};
    this.cards = options.cards ?? {};
    this.pickedRoot = options.pickedRoot ?? null;
    this.startAtLogin = options.startAtLogin ?? false;
    this.home = options.home ?? "/home/sam";
    // 16 GiB, of which 12 GiB may go to models.
    this.memory =
      options.memory === undefined ? { total: 2 ** 34, usable: 12 * 2 ** 30 } : options.memory;
    this.disk =
      options.disk === undefined
        ? { folder: "/home/sam/.ollama/models", free: 183_400_000_000 }
        : options.disk;
  }

  // A runner name's one build, as the core answers it: its tag, and the size and fit of a
  // recommended model.
  private runnerOption(id: string): BuildsOf {
    const size = suggestions.find((item) => item.id === id)?.size ?? null;
    const tag = id.includes(":") ? id.split(":")[1]! : "latest";
    const option: ModelOption = { id, label: tag, size, recommended: true, fit: null };
    if (this.memory && size !== null) {
      const usable = this.memory.usable;
      option.fit = size > usable ? "too big" : size * 1.2 <= usable ? "fits" : "tight";
    }
    return { memory: this.memory, options: [option] };
  }

  listen(event: string, callback: (payload: unknown) => void): Unlisten {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    const entry = (payload: unknown) => callback(payload);
    set.add(entry);
    for (const ready of this.awaitingListener.get(event) ?? []) ready();
    this.awaitingListener.delete(event);
    return () => {
      set!.delete(entry);
    };
  }

  // Resolves once the page listens for `event` (at once if it already does), so an event sent
  // just after the page loaded is never sent before anyone hears it.
  whenListening(event: EventName): Promise<void> {
    if (this.listenerCount(event) > 0) return Promise.resolve();
    return new Promise((ready) => {
      const waiting = this.awaitingListener.get(event) ?? [];
      waiting.push(ready);
      this.awaitingListener.set(event, waiting);
    });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  emit<K extends EventName>(event: K, payload: Events[K]): void {
    for (const callback of [...(this.listeners.get(event) ?? [])]) callback(copy(payload));
  }

  // Sends a payload the contract does not allow, as a confused or hostile sender might.
  emitUnchecked(event: EventName, payload: unknown): void {
    for (const callback of [...(this.listeners.get(event) ?? [])]) callback(copy(payload));
  }

  startDragging(): void {
    this.drags += 1;
  }

  // Sends a pull's progress as the runner streams it.
  pullProgress(
    model: string,
    status: string,
    total: number | null,
    completed: number | null,
  ): void {
    this.emit("kelo://pull", { model, status, total, completed, done: false });
  }

  // Sends a pull's one final record.
  finishPull(model: string, error: string | null = null): void {
    this.pulling.delete(model);
    this.emit("kelo://pull", { model, done: true, error });
  }

  // Makes `name` wait until release(name) is called.
  hold(name: CommandName): void {
    this.holding.add(name);
  }

  release(name: CommandName): void {
    this.holding.delete(name);
    for (const resume of this.held.get(name) ?? []) resume();
    this.held.delete(name);
  }

  callsOf(name: CommandName): Call[] {
    return this.calls.filter((call) => call.name === name);
  }

  async invoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ name, args: copy(args) });
    if (!(name in this.handlers)) throw `Command ${name} not found`;
    const command = name as CommandName;
    if (command === "restart_to_update") return new Promise(() => {});
    const delay = this.delays[command];
    if (delay) await new Promise((resume) => setTimeout(resume, delay));
    if (this.holding.has(command)) {
      await new Promise<void>((resume) => {
        const waiting = this.held.get(command) ?? [];
        waiting.push(resume);
        this.held.set(command, waiting);
      });
    }
    const failure = this.failures[command];
    if (failure !== undefined) throw failure;
    const handler = this.handlers[command] as (args: unknown) => unknown;
    return copy(handler(args));
  }

  private publish(change: Partial<Status>): void {
    if (!this.status) return;
    this.status = { ...this.status, ...change };
    this.emit("kelo://status", this.status);
  }

  private record(): Status {
    if (!this.status) throw "could not read the status";
    return this.status;
  }

  private dropApp(appId: string): null {
    const status = this.record();
    this.publish({
      apps: status.apps.filter((app) => app.id !== appId),
      serving: status.serving.filter((s) => s.id !== appId),
      app: status.app?.id === appId ? null : status.app,
    });
    return null;
  }

  private changePolicy(change: PolicyChange): null {
    const status = this.record();
    if (!status.policy) throw "This machine has no rules file yet.";
    this.publish({ policy: applyChange(status.policy, change) });
    return null;
  }

  private readonly handlers: Handlers = {
    status: () => this.record(),
    refresh: () => this.record(),
    activity: () => {
      if (!this.activity) throw "could not read the activity";
      return this.activity;
    },
    pair: () => null,
    decline_pairing: () => null,
    reconnect: () => {
      this.publish({ running: true, connected: true, paused: false });
      return null;
    },
    pause: () => {
      this.publish({ running: false, connected: false, paused: true });
      return null;
    },
    sign_in_kelo: () => null,
    cancel_sign_in: () => null,
    disconnect: () => {
      this.publish({ paired: false, connected: false, app: null, serving: [] });
      return null;
    },
    unpair_app: ({ appId }) => this.dropApp(appId),
    forget_app: ({ appId }) => this.dropApp(appId),
    dev_reset: () => {
      throw "Not in a release build.";
    },
    dev_restore: () => {
      throw "Not in a release build.";
    },
    dev_can_restore: () => false,
    open_url: () => null,
    sign_in: () => null,
    install_cli: () => null,
    open_chrome_debugging: () => {
      throw "Open chrome://inspect/#remote-debugging in Chrome to turn it on.";
    },
    search_models: ({ query }) => {
      const q = query.trim();
      return q === "" ? suggestions : (this.searches[q] ?? []);
    },
    model_options: ({ id, runtime }) => ({
      ...(this.options[id] ??
        (id.startsWith("hf.co/") ? { memory: this.memory, options: [] } : this.runnerOption(id))),
      disk: runtime === undefined ? null : this.disk,
    }),
    model_card: ({ id }) => {
      const card = this.cards[id];
      if (!card) throw "Couldn't read that model's card.";
      return card;
    },
    pull_model: ({ model }) => {
      if (this.pulling.has(model)) throw "That model is already downloading.";
      this.pulling.add(model);
      return null;
    },
    remove_model: ({ runtime, model }) => {
      const status = this.record();
      const entry = status.runtimes.find((r) => r.id === runtime);
      if (!entry?.endpoint) throw "That runtime isn't on this machine.";
      if (!(entry.models ?? []).includes(model))
        throw `${entry.displayName} doesn't have ${model}.`;
      this.publish({
        runtimes: status.runtimes.map((r) =>
          r !== entry
            ? r
            : {
                ...r,
                models: (r.models ?? []).filter((name) => name !== model),
                modelInfo: (r.modelInfo ?? []).filter((info) => info.name !== model),
              },
        ),
      });
      return null;
    },
    cancel_pull: ({ model }) => {
      if (!this.pulling.has(model)) throw "That model isn't downloading.";
      this.finishPull(model, "Cancelled.");
      return null;
    },
    set_policy: ({ change }) => this.changePolicy(change),
    pick_root: () =>
      this.pickedRoot === null ? null : this.changePolicy({ kind: "root", path: this.pickedRoot }),
    home_folder: () => this.home,
    answer_approval: () => null,
    tint: () => null,
    go_back: () => null,
    detach: () => null,
    update_waiting: () => this.updateWaiting,
    restart_to_update: () => {
      throw "restarts before answering";
    },
    start_at_login: () => this.startAtLogin,
    set_start_at_login: ({ on }) => (this.startAtLogin = on),
    notify_request: () => null,
    withdraw_notification: () => null,
  };
}

// Installs a scripted core as window.__KELO__, its state chosen by the address's
// "?scenario=" (see dev/scenarios.ts) and "?update=" and "?activity=" parameters ("?activity=" is
// a total, or the name of an answer in dev/activityScenarios.ts).
export function installScriptedCore(options?: ScriptedCoreOptions): ScriptedCore {
  const query = new URLSearchParams(location.search);
  const name = query.get("scenario") ?? "ready";
  const activity = query.get("activity") ?? "0";
  const total = Number(activity);
  const core = new ScriptedCore(
    options ?? {
      status: name in scenarios ? scenarios[name]! : scenarios.ready!,
      activity: Object.hasOwn(activityScenarios, activity)
        ? activityScenarios[activity]!()
        : { entries: [], total: Number.isFinite(total) ? total : 0, lastByApp: {} },
      updateWaiting: query.get("update"),
    },
  );
  window.__KELO__ = core;
  (window as unknown as { __KELO_CORE__: ScriptedCore }).__KELO_CORE__ = core;
  return core;
}
