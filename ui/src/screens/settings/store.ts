// Settings' page-wide state: the machine's disconnect sheet and the environments display.
import { signal } from "@preact/signals";
import type { Shared } from "../../store/shared";
import type { PairingStore } from "../pairing/store";

export function createSettingsStore(shared: Shared, pairing: PairingStore) {
  // The machine-wide disconnect sheet, with the element that opened it.
  const confirmingDisconnect = signal<{ opener: HTMLElement | null } | null>(null);

  const confirmDisconnect = async () => {
    shared.setLiveStatus("Disconnecting this computer.");
    if (await shared.runMachineCommand("disconnect")) {
      confirmingDisconnect.value = null;
      pairing.reset();
    }
  };

  return { confirmingDisconnect, confirmDisconnect };
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;
