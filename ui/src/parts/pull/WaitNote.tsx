// Why "Get" waits: a runner takes one model at a time, and this one is busy with another.
import type { JSX } from "preact";
import { useStore } from "../../store/root";

export function WaitNote({ runtime }: { runtime: string }): JSX.Element | null {
  const pull = useStore().models.pullFor(runtime);
  if (!pull || pull.done) return null;
  return (
    <p class="card-line wait-note" role="status">
      One download at a time: “Get” works again once <span class="mono">{pull.model}</span> is in or
      cancelled.
    </p>
  );
}
