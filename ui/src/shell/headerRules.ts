// The status header's rules: the worker detail line, the hero's one action, the machine menu
// and the strip.
import type { Status } from "../contract";
import type { AppListItem } from "../parts/appList";
import { isShownAi, type StatusSummary } from "../store/summary";

// The last worker line worth showing when something is wrong, or nothing.
export function workerDetail(status: Status | null, summary: StatusSummary): string | null {
  if (summary.tone === "ok" || summary.fix || !status?.lastLine) return null;
  const line = status.lastLine.trim();
  if (!line.startsWith("[kelo]")) return null;
  const rest = line.slice("[kelo]".length).trim();
  if (rest === "" || rest.endsWith(":") || rest.endsWith("—") || rest.endsWith("-")) return null;
  return rest;
}

export type HeroAction =
  | { kind: "open_url"; label: string; url: string }
  | { kind: "sign_in"; label: string; runtime: string }
  | { kind: "reconnect"; label: string };

export function heroAction(status: Status | null, summary: StatusSummary): HeroAction | null {
  if (status && !status.paired) {
    const withAddress = (status.apps ?? []).filter((app) => app.revivev);
    const last = withAddress[withAddress.length - 1];
    return last
      ? { kind: "open_url", label: `Pair again with ${last.name}`, url: last.revivev! }
      : null;
  }
  if (summary.fix)
    return { kind: "sign_in", label: summary.fix.label, runtime: summary.fix.runtime };
  if (summary.tone !== "ok" && status) {
    const label = status.running ? "Reconnect now" : status.paused ? "Resume" : "Start now";
    return { kind: "reconnect", label };
  }
  return null;
}

export interface MachineMenuItem {
  id: "pause" | "resume" | "restart" | "disconnect";
  label: string;
  disabled: boolean;
  danger?: boolean;
}

export function machineMenuItems(status: Status | null, busy: boolean): MachineMenuItem[] {
  const paired = status?.paired === true;
  const running = status?.running === true;
  return [
    running
      ? { id: "pause", label: "Pause", disabled: busy || !paired }
      : { id: "resume", label: "Resume", disabled: busy || !paired },
    { id: "restart", label: "Restart", disabled: busy || !paired || !running },
    { id: "disconnect", label: "Disconnect", disabled: busy || !paired, danger: true },
  ];
}

export interface StripCell {
  caption: string;
  value: string;
  line: string;
}

export function stripCells(status: Status | null, apps: AppListItem[]): StripCell[] {
  const ais = (status?.runtimes ?? []).filter(isShownAi).length;
  const signedOut = (status?.unusable ?? []).length;
  const aiCount = ais + signedOut;
  const firstCurrent = apps.find((app) => app.current);
  return [
    {
      caption: "AI here",
      value: String(aiCount),
      line: signedOut > 0 ? `${signedOut} signed out` : aiCount > 0 ? "ready to use" : "none found",
    },
    {
      caption: "Apps",
      value: String(apps.length),
      line: firstCurrent ? firstCurrent.name : apps.length > 0 ? "none connected" : "none paired",
    },
  ];
}
