// "Remove {model}?": the confirm sheet before a runner deletes a model it has.
import type { JSX } from "preact";
import { ConfirmSheet } from "../../controls/ConfirmSheet";
import { decimalSize } from "../../parts/sizes";
import { useStore } from "../../store/root";

export function RemoveSheet(): JSX.Element | null {
  const { models, busy } = useStore();
  const sheet = models.removeSheet.value;
  if (!sheet) return null;
  const size = decimalSize(sheet.size);
  return (
    <ConfirmSheet
      key={`remove/${sheet.runtime}/${sheet.model}`}
      title={`Remove ${sheet.model}?`}
      detail={`${sheet.runner} deletes it from this computer${size ? `, freeing ${size}` : ""}. Runs that name it won't find it until you get it again.`}
      verb="Remove"
      working="Removing…"
      keep="Keep it"
      opener={sheet.opener}
      busy={busy.value}
      onKeep={() => {
        models.removeSheet.value = null;
      }}
      onConfirm={() => void models.removeModel()}
    />
  );
}
