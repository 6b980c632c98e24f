// One runner's pull: the model, how far it is as a whole, its pace and time left, and "Cancel";
// once it has stopped, that it stopped, or why it failed with "Try again".
import type { JSX } from "preact";
import { Card, ProgressBar } from "../../controls/Blocks";
import { Button } from "../../controls/Buttons";
import { useStore } from "../../store/root";
import { cancelledText, pullWords } from "./progress";
import "./pull.css";

export function PullCard({ runtime }: { runtime: string }): JSX.Element | null {
  const { models, busy } = useStore();
  const pull = models.pullFor(runtime);
  if (!pull) return null;
  if (pull.done) {
    if (pull.error === cancelledText) {
      return (
        <p class="pull-stopped" role="status">
          Stopped getting <span class="mono">{pull.model}</span>.
        </p>
      );
    }
    return (
      <div class="pull-failed" role="alert">
        <p class="error-line pull-error">
          Couldn't get <span class="mono">{pull.model}</span>: {pull.error}
        </p>
        <Button
          kind="inline"
          disabled={busy.value}
          onPress={() => void models.startPull(runtime, pull.model)}
        >
          Try again
        </Button>
      </div>
    );
  }
  const words = pullWords(pull);
  return (
    <div class="pull-card">
      <Card>
        <div class="pull-body">
          <div class="pull-top">
            <span class="mono pull-model">{pull.model}</span>
            <Button kind="inline" onPress={() => void models.cancelPull(runtime)}>
              Cancel<span class="visually-hidden"> getting {pull.model}</span>
            </Button>
          </div>
          <span class="pull-line">{words.line}</span>
          <ProgressBar percent={words.percent} label={`Downloading ${pull.model}`} />
          {words.pace && <span class="pull-line pull-pace">{words.pace}</span>}
        </div>
      </Card>
    </div>
  );
}
