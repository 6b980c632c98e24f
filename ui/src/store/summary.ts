// What the status record means for the person: the headline, its reason, the tone and the
// expression of the status header; and the state word of one agent.
import type { Runtime, Status } from "../contract";

export type Tone = "ok" | "warn" | "off";

export type ExpressionKind =
  "ready" | "serving" | "paused" | "thinking" | "connecting" | "attention" | "gone" | "snap";

export interface StatusSummary {
  tone: Tone;
  text: string;
  reason: string;
  expression: ExpressionKind;
  fix?: { runtime: string; label: string };
}

// The runtime that stands for the machine's own shell is never shown as an AI.
export const isShownAi = (runtime: { id: string }) => runtime.id !== "shell";

export function statusSummary(status: Status | null): StatusSummary {
  if (!status) {
    return {
      tone: "off",
      text: "Starting up",
      reason: "Checking what this machine can do.",
      expression: "thinking",
    };
  }
  // A copy installed without its worker can run nothing, paired or not: the header says so
  // rather than "Ready", and the core's sentence under it says what is missing.
  if (workerRuntimeMissing(status)) {
    return {
      tone: "warn",
      text: "Needs you",
      reason: "This copy of Kelo is missing a part it needs, so nothing can run on this computer.",
      expression: "attention",
    };
  }
  if (status.paused) {
    return {
      tone: "off",
      text: "Paused",
      reason: "You stopped this machine. Nothing runs here until you resume, and nothing was lost.",
      expression: "paused",
    };
  }
  if (!status.paired) {
    return {
      tone: "ok",
      text: "Ready",
      reason: "Ready for an app to connect.",
      expression: "ready",
    };
  }
  const unusable = status.unusable ?? [];
  if (status.connected && status.running && unusable.length > 0) {
    const first = unusable[0]!;
    const fallback = (status.runtimes ?? []).find((r) => isShownAi(r) && r.authenticated === true);
    const reason = fallback
      ? `${first.displayName} is signed out. Apps that ask for it get ${fallback.displayName} meanwhile.`
      : `${first.displayName} is signed out, and it is the only AI this machine has.`;
    return {
      tone: "warn",
      text: "Needs you",
      reason,
      expression: "attention",
      fix: { runtime: first.id, label: `Sign in to ${first.displayName}` },
    };
  }
  if (status.connected && status.running) {
    return {
      tone: "ok",
      text: "Ready",
      reason: "Apps can use the AI on this machine while it is awake.",
      expression: "ready",
    };
  }
  if (status.running) {
    return {
      tone: "warn",
      text: "Can't be reached",
      reason: "Apps can't send anything here at the moment. Trying again every few seconds.",
      expression: "connecting",
    };
  }
  return {
    tone: "off",
    text: "Restarting",
    reason: "It stopped unexpectedly and starts itself again in a moment. Nothing was lost.",
    expression: "thinking",
  };
}

export interface AgentStateWord {
  tone: "ok" | "warn" | "dim";
  text: string;
}

export function agentStateWord(runtime: Pick<Runtime, "authenticated">): AgentStateWord {
  if (runtime.authenticated === true) return { tone: "ok", text: "Ready" };
  if (runtime.authenticated === false) return { tone: "warn", text: "Needs signing in" };
  return { tone: "dim", text: "Not sure" };
}

// The core's sentences for a copy whose worker runtime is missing, as its last line carries them.
const workerMissingSentences = [
  "The bundled Node runtime is missing. Reinstall Kelo.",
  "The worker script is missing from this build. Reinstall Kelo.",
];

export function workerRuntimeMissing(status: Status | null): boolean {
  const line = status?.lastLine?.trim() ?? "";
  return workerMissingSentences.some((sentence) => line === `[kelo] ${sentence}`);
}
