// A scripted stand-in for the program's core: answers the page's commands from a status record
// it keeps, sends events, and records every call. Used by `npm run dev` to design screens in a
// browser, by the page's own tests, and by the browser tests. Never part of the embedded build.
import type { KeloBridge, Unlisten } from "../src/bridge";
import type { ActivityReply, Status } from "../src/types";
import { copy, scenarios } from "./scenarios";

export interface ScriptedCoreOptions {
  // The status record; null makes `status` and `refresh` fail.
  status?: Status | null;
  activity?: ActivityReply | null;
  updateWaiting?: string | null;
  // Commands that fail, with their failure sentence.
  failures?: Record<string, string>;
  // Milliseconds before a command answers.
  delays?: Record<string, number>;
}

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

export class ScriptedCore implements KeloBridge {
  status: Status | null;
  activity: ActivityReply | null;
  updateWaiting: string | null;
  failures: Record<string, string>;
  delays: Record<string, number>;
  readonly calls: Call[] = [];
  drags = 0;
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  // Commands held until released by a test, by name.
  private readonly held = new Map<string, (() => void)[]>();
  private readonly holding = new Set<string>();

  constructor(options: ScriptedCoreOptions = {}) {
    this.status = options.status === undefined ? copy(scenarios.ready!) : copy(options.status);
    this.activity = options.activity === undefined ? { entries: [], total: 0 } : options.activity;
    this.updateWaiting = options.updateWaiting ?? null;
    this.failures = options.failures ?? {};
    this.delays = options.delays ?? {};
  }

  listen(event: string, callback: (payload: unknown) => void): Unlisten {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    const entry = (payload: unknown) => callback(payload);
    set.add(entry);
    return () => {
      set!.delete(entry);
    };
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  emit(event: string, payload: unknown): void {
    for (const callback of [...(this.listeners.get(event) ?? [])]) callback(copy(payload));
  }

  startDragging(): void {
    this.drags += 1;
  }

  // Makes `name` wait until release(name) is called.
  hold(name: string): void {
    this.holding.add(name);
  }

  release(name: string): void {
    this.holding.delete(name);
    for (const resume of this.held.get(name) ?? []) resume();
    this.held.delete(name);
  }

  callsOf(name: string): Call[] {
    return this.calls.filter((call) => call.name === name);
  }

  async invoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ name, args: copy(args) });
    if (name === "restart_to_update") return new Promise(() => {});
    const delay = this.delays[name];
    if (delay) await new Promise((resume) => setTimeout(resume, delay));
    if (this.holding.has(name)) {
      await new Promise<void>((resume) => {
        const waiting = this.held.get(name) ?? [];
        waiting.push(resume);
        this.held.set(name, waiting);
      });
    }
    const failure = this.failures[name];
    if (failure !== undefined) throw failure;
    return copy(this.answer(name, args));
  }

  private publish(change: Partial<Status>): void {
    if (!this.status) return;
    this.status = { ...this.status, ...change };
    this.emit("kelo://status", this.status);
  }

  private answer(name: string, _args: Record<string, unknown>): unknown {
    switch (name) {
      case "status":
      case "refresh":
        if (!this.status) throw "could not read the status";
        return this.status;
      case "activity":
        if (!this.activity) throw "could not read the activity";
        return this.activity;
      case "update_waiting":
        return this.updateWaiting;
      case "tint":
      case "go_back":
      case "detach":
      case "open_url":
      case "sign_in":
      case "install_cli":
        return null;
      case "pause":
        this.publish({ running: false, connected: false, paused: true });
        return null;
      case "reconnect":
        this.publish({ running: true, connected: true, paused: false });
        return null;
      case "disconnect":
        this.publish({ paired: false, connected: false, app: null, serving: [] });
        return null;
      default:
        throw `Command ${name} not found`;
    }
  }
}

// Installs a scripted core as window.__KELO__, its state chosen by the address's
// "?scenario=" (see dev/scenarios.ts) and "?update=" and "?activity=" parameters.
export function installScriptedCore(options?: ScriptedCoreOptions): ScriptedCore {
  const query = new URLSearchParams(location.search);
  const name = query.get("scenario") ?? "ready";
  const total = Number(query.get("activity") ?? "0");
  const core = new ScriptedCore(
    options ?? {
      status: name in scenarios ? scenarios[name]! : scenarios.ready!,
      activity: { entries: [], total: Number.isFinite(total) ? total : 0 },
      updateWaiting: query.get("update"),
    },
  );
  window.__KELO__ = core;
  (window as unknown as { __KELO_CORE__: ScriptedCore }).__KELO_CORE__ = core;
  return core;
}
