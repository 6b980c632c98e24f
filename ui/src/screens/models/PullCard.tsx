// The pull the page started: its model, a line and a bar while it runs; its error after it
// failed.
import type { JSX } from "preact";
import { Card, ProgressBar } from "../../controls/Blocks";
import { useStore } from "../../store/root";
import { pullLine } from "./rules";

export function PullCard({ capAt100 }: { capAt100: boolean }): JSX.Element | null {
  const pull = useStore().models.pull.value;
  if (!pull) return null;
  if (pull.done) {
    return pull.error ? <p class="error-line pull-error">{pull.error}</p> : null;
  }
  const { line, percent } = pullLine(pull, capAt100);
  return (
    <div class="pull-card">
      <Card>
        <div class="pull-body">
          <span class="mono pull-model">{pull.model}</span>
          <span class="pull-line">{line}</span>
          <ProgressBar percent={percent} label={`Downloading ${pull.model}`} />
        </div>
      </Card>
    </div>
  );
}
