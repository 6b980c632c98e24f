// What the link screen derives about the app a link names: the name and the icon are the
// broker's claim, and a claim that matches an app this computer already serves is held against
// the broker that app was paired through.
import type { AppIdentity, Status } from "../../contract";
import { hostOf } from "../../parts/hosts";

export interface ClaimMismatch {
  // The paired app's name, as this computer knows it.
  name: string;
  // The broker it was paired through.
  pairedHost: string;
}

const trimmed = (value: unknown) => (typeof value === "string" ? value.trim() : "");

// A paired app whose id, or whose name (letter case aside), the link claims, when that app was
// paired through a broker on another host than the link's; null when there is none, or when
// neither host can be told.
export function claimMismatch(
  status: Status | null,
  app: AppIdentity | null,
  address: string,
): ClaimMismatch | null {
  const id = trimmed(app?.id);
  const name = trimmed(app?.name).toLowerCase();
  if (!status || (id === "" && name === "")) return null;
  const linkHost = hostOf(address);
  if (linkHost === null) return null;
  const paired = [...(status.apps ?? []), ...(status.app ? [status.app] : [])];
  for (const known of paired) {
    const sameId = id !== "" && known.id === id;
    const sameName = name !== "" && trimmed(known.name).toLowerCase() === name;
    if (!sameId && !sameName) continue;
    const serving = (status.serving ?? []).find((s) => s.id === known.id);
    const pairedHost = hostOf(serving?.broker ?? status.broker);
    if (pairedHost !== null && pairedHost !== linkHost) {
      return { name: trimmed(known.name) || known.id, pairedHost };
    }
  }
  return null;
}
