// The page's values and actions without its wiring: the shared values and one store per feature,
// each given what it needs of the others.
import type { Core } from "../contract";
import { createActivityStore } from "../screens/activity/store";
import { createApprovalStore } from "../screens/approval/store";
import { createModelsStore } from "../screens/models/store";
import { createPairingStore } from "../screens/pairing/store";
import { createSettingsStore } from "../screens/settings/store";
import { createShared } from "./shared";

export function createStores(core: Core) {
  const activity = createActivityStore(core);
  const shared = createShared(core, activity.load);
  const pairing = createPairingStore(core, shared, activity.loaded, activity.total);
  const approvals = createApprovalStore(core, shared, activity);
  const settings = createSettingsStore(shared, pairing);
  const models = createModelsStore(core, shared);
  return { ...shared, activity, pairing, approvals, settings, models };
}

export type Stores = ReturnType<typeof createStores>;
