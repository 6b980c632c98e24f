// What the AI screens show of each AI entry: the words, lines and choices derived from it.
import type { ModelInfo, Policy } from "../../contract";
import { text, type AiEntry } from "../../parts/aiEntries";
import { parse } from "../../parts/hosts";
import { decimalSize, isAmount } from "../../parts/sizes";
import { agentStateWord } from "../../store/summary";

export function costWord(costClass: string): string {
  switch (costClass) {
    case "user-subscription":
      return "Your plan";
    case "user-hardware":
      return "Your computer";
    case "frontier":
      return "Per token";
    default:
      return costClass;
  }
}

export const readyToUse = (entry: AiEntry): boolean =>
  entry.installed &&
  (entry.authenticated === true || (!entry.known?.signIn && !!entry.known?.signInNote));

export const hasModelsView = (entry: AiEntry): boolean =>
  entry.installed && (entry.choosesModel || entry.models.length > 1);

export function effectiveDefault(installed: AiEntry[], policy: Policy | null): AiEntry | null {
  const usable = installed.filter((e) => e.authenticated !== false);
  const preferred = policy?.preferRuntime;
  return usable.find((e) => e.id === preferred) ?? usable[0] ?? null;
}

const signInCommands: Record<string, string> = {
  "claude-code": "claude auth login",
  codex: "codex login",
};

export function signInCommand(entry: AiEntry): string | null {
  if (!entry.installed) return entry.known?.signIn ?? null;
  if (entry.authenticated !== false) return null;
  const command = signInCommands[entry.id];
  if (!command) return null;
  if (entry.authHint !== null && !entry.authHint.includes(command)) return null;
  return command;
}

// The host of a page address, without a leading "www." label.
export const hostOf = (url: string): string => parse(url)?.hostname.replace(/^www\./, "") ?? url;

// The line under an installed AI's name on the AIs tab.
export function homeSubLine(entry: AiEntry): string {
  if (entry.authHint) return entry.authHint;
  if (entry.version) return entry.version;
  if (entry.defaultModel) return entry.defaultModel;
  if (entry.choosesModel) return `${entry.models.length} models`;
  if (entry.costClass === "user-hardware") return "Local model";
  return "";
}

// ---- The AI page ----

export function pageBlurb(entry: AiEntry): string {
  if (entry.installed) {
    if (entry.authenticated === false) {
      return "Installed here, and signed out — so nothing is sent to it.";
    }
    if (entry.costClass === "user-hardware") {
      return "Runs on this computer. Nothing it answers leaves the machine.";
    }
    return "Installed and signed in. Apps you pair can be served by it.";
  }
  return entry.known?.blurb ?? "Not on this machine.";
}

export interface PageCell {
  caption: string;
  value: string;
  line: string;
  warn?: boolean;
}

export function pageStrip(entry: AiEntry): PageCell[] {
  const state = agentStateWord(entry);
  const status: PageCell = entry.installed
    ? {
        caption: "Status",
        value: state.text,
        warn: state.tone === "warn",
        line:
          entry.authenticated === false
            ? "not being used"
            : entry.authenticated === true
              ? "apps can use it"
              : "we could not tell",
      }
    : {
        caption: "Status",
        value: "Not installed",
        line: entry.known && !entry.known.supported ? "and not supported yet" : "",
      };
  const second: PageCell =
    !entry.version && entry.choosesModel && entry.models.length > 0
      ? { caption: "Models", value: String(entry.models.length), line: "on this machine" }
      : {
          caption: "Version",
          value: entry.version ?? "—",
          line: entry.version ? "installed" : entry.installed ? "not reported" : "nothing here yet",
        };
  const third: PageCell = {
    caption: entry.plan ? "Plan" : "Pays",
    value:
      entry.plan ??
      (entry.costClass ? costWord(entry.costClass) : null) ??
      entry.known?.pays ??
      "—",
    line: entry.plan
      ? "already paid for"
      : entry.costClass
        ? "for a run"
        : entry.installed
          ? "once you sign in"
          : "if you had it",
  };
  return [status, second, third];
}

export type AiView = "Set up" | "Get it" | "Overview" | "Models" | "Permissions";

// The AI page's views in order.
export function pageViews(entry: AiEntry): AiView[] {
  const views: AiView[] = [];
  if (entry.known && !readyToUse(entry)) views.push(entry.installed ? "Set up" : "Get it");
  views.push("Overview");
  if (hasModelsView(entry)) views.push("Models");
  if (entry.installed) views.push("Permissions");
  return views;
}

// The view a newly shown AI page starts on: the one chosen last, when this page has it.
export const startingView = (views: AiView[], remembered: string | undefined): AiView =>
  views.find((v) => v === remembered) ?? views[0]!;

// The bytes an AI's models take on this computer, of those whose size it reports.
export function storedTotal(entry: AiEntry): number {
  return entry.models.reduce((sum, name) => {
    const size = entry.details[name]?.size;
    return isAmount(size) && size > 0 ? sum + size : sum;
  }, 0);
}

// The sub-line of a model: what is known of its parameters, quantisation and (optionally) size.
export function modelFacts(info: ModelInfo | undefined, withSize: boolean): string {
  if (!info) return "";
  const parts = [text(info.parameters), text(info.quantization)];
  if (withSize) parts.push(text(decimalSize(info.size)));
  return parts.filter((p): p is string => p !== null).join(" · ");
}

// ---- The setup guide ----

export interface GuideStep {
  word: "Install" | "Sign in" | "Ready";
  done: boolean;
  title: string;
  command: string | null;
  note: string;
  action: { kind: "install" | "open" | "sign-in"; label: string } | null;
}

const namesOtherCommand = (hint: string, command: string): boolean =>
  [...hint.matchAll(/`([^`]+)`/g)].some((m) => m[1] !== command);

export function guideSteps(entry: AiEntry): GuideStep[] {
  const k = entry.known;
  const command = signInCommand(entry);
  const install: GuideStep = {
    word: "Install",
    done: entry.installed,
    title: entry.installed ? `${entry.name} is installed` : `Install ${entry.name}`,
    command: entry.installed ? null : (k?.install ?? null),
    note: entry.installed
      ? `Found on this machine${entry.version ? `, version ${entry.version}` : ""}.`
      : k?.install
        ? ""
        : k?.download && k.url
          ? `Downloaded from ${hostOf(k.url)} and checked before it's installed.`
          : `${entry.name} installs from its own site.`,
    action: entry.installed
      ? null
      : k?.install
        ? { kind: "install", label: "Install" }
        : k?.url
          ? { kind: "open", label: "Open the site" }
          : null,
  };
  const signedIn = entry.authenticated === true;
  const nothingToSignIn = entry.installed && !command && !k?.signIn && !!k?.signInNote;
  const signInNote = signedIn
    ? entry.plan
      ? `On ${entry.plan}.`
      : "Its own login, and this app never saw it."
    : command
      ? entry.authHint && namesOtherCommand(entry.authHint, command)
        ? entry.authHint
        : ""
      : (entry.authHint ?? k?.signInNote ?? "");
  const signIn: GuideStep = {
    word: "Sign in",
    done: signedIn || nothingToSignIn,
    title: signedIn ? `Signed in to ${entry.name}` : `Sign in to ${entry.name}`,
    command: signedIn ? null : command,
    note: signInNote,
    action: command && !signedIn ? { kind: "sign-in", label: "Sign in" } : null,
  };
  const ready = entry.installed && (signedIn || nothingToSignIn);
  const last: GuideStep = {
    word: "Ready",
    done: ready,
    title: ready ? "Ready to use" : "Then it's ready",
    command: null,
    note: ready
      ? `Apps you pair can be served by ${entry.name}.`
      : `${entry.name} appears on Home by itself, and apps you pair can be served by it.`,
    action: null,
  };
  return [install, signIn, last];
}

export const firstOpenStep = (steps: GuideStep[]): number => {
  const open = steps.findIndex((s) => !s.done);
  return open === -1 ? steps.length - 1 : open;
};
