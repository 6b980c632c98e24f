// What the pairing and first-run screens derive: the wants card of a link, the phrase naming
// the AIs that would serve instead, the link's primary button, the first run's steps and its
// "found" list.
import type { Runtime, Status, Unusable } from "../../contract";
import { catalogue, type KnownAgent } from "../../parts/aiEntries";
import { vendorPages } from "../../settings";

// Where Claude Code's vendor says how to install it.
export const claudeCodeInstallAddress = vendorPages.claudeCodeInstall;

interface Want {
  label: string;
  expects: string[];
  hint: string;
}

const wants = new Map<string, Want>([
  [
    "claude",
    {
      label: "Claude Code",
      expects: ["claude-code"],
      hint: `Install it from ${claudeCodeInstallAddress}, then run \`claude\` once and sign in.`,
    },
  ],
  [
    "chatgpt",
    {
      label: "Codex",
      expects: ["codex"],
      hint: "Install Codex, then run `codex` once and sign in.",
    },
  ],
  [
    "local",
    {
      label: "Local models",
      expects: ["ollama", "openai-api"],
      hint: "Install Ollama, then `ollama pull` a model before pairing.",
    },
  ],
]);

export type WantState = "ready" | "missing" | "signed-out";

export interface WantsCard {
  state: WantState;
  label: string;
  // The runtime id whose logo stands for the wanted AI.
  logo: string;
  hint: string;
  substitutes: { id: string; displayName: string }[];
}

export function wantsCard(want: string | null, runtimes: Runtime[] | null | undefined) {
  const entry = want === null ? undefined : wants.get(want);
  if (!entry) return null;
  const list = runtimes ?? [];
  const expected = list.filter((r) => entry.expects.includes(r.id));
  const substitutes = list
    .filter((r) => !entry.expects.includes(r.id) && r.authenticated !== false)
    .map((r) => ({ id: r.id, displayName: r.displayName }));
  // Signed out only when every one of them is; one signed in (or not known to be out) is ready.
  const state: WantState =
    expected.length === 0
      ? "missing"
      : expected.every((r) => r.authenticated === false)
        ? "signed-out"
        : "ready";
  return {
    state,
    label: entry.label,
    logo: expected[0]?.id ?? want!,
    hint: entry.hint,
    substitutes,
  } satisfies WantsCard;
}

// "A", "A and b c", "A, b c and D": every name after the first that holds a space starts in
// lower case.
export function substitutesPhrase(names: string[]): string {
  const shown = names.map((name, index) =>
    index > 0 && name.includes(" ") ? name.charAt(0).toLowerCase() + name.slice(1) : name,
  );
  if (shown.length <= 1) return shown[0] ?? "";
  return `${shown.slice(0, -1).join(", ")} and ${shown.at(-1)}`;
}

export function authorizeLabel(busy: boolean, card: WantsCard | null): string {
  if (busy) return "Authorizing…";
  const substitute = card && card.state !== "ready" ? card.substitutes[0] : undefined;
  return substitute ? `Authorize with ${substitute.displayName}` : "Authorize";
}

export type Step = "what" | "account" | "found" | "pair";

export function firstRunSteps(hasApps: boolean, signedIn: boolean): Step[] {
  if (hasApps) return ["account"];
  return signedIn ? ["what", "found", "pair"] : ["account", "found", "pair"];
}

// The machine's paired app, when it serves one other than the asking app.
export function alsoServing(status: Status | null, asking: { id?: string | null } | null) {
  if (!status?.paired || !status.app) return null;
  if (asking && asking.id === status.app.id) return null;
  return status.app.name;
}

// A known agent this computer can serve, with a page to get it from.
export type Gettable = KnownAgent & { url: string };

export type FoundList =
  | { kind: "unknown" }
  | { kind: "suggest"; items: Gettable[] }
  | { kind: "none" }
  | { kind: "agents"; runtimes: Runtime[]; unusable: Unusable[] };

// The "found" step's list: placeholders until the runtimes are known; then what is here, or the
// known agents one could get (served here, with a page of their own), or a note.
export function foundList(status: Status | null, known = catalogue): FoundList {
  if (!status || !Array.isArray(status.runtimes)) return { kind: "unknown" };
  const runtimes = status.runtimes;
  const unusable = status.unusable ?? [];
  if (runtimes.length > 0 || unusable.length > 0) return { kind: "agents", runtimes, unusable };
  const items = known.filter((agent): agent is Gettable => agent.supported && agent.url !== null);
  return items.length > 0 ? { kind: "suggest", items } : { kind: "none" };
}

// Where a connect link connects: the broker's host in its ASCII form (shared with the dialog).
export { brokerHost } from "../../parts/hosts";
