// Home's small line for each pull that runs: the model and how far, opening its runner's page.
import type { JSX } from "preact";
import { ProgressBar } from "../../controls/Blocks";
import { useStore } from "../../store/root";
import { pullWords } from "./progress";
import "./pull.css";

export function PullsLine({ onOpen }: { onOpen: (runtime: string) => void }): JSX.Element | null {
  const running = useStore().models.running.value;
  if (running.length === 0) return null;
  return (
    <div class="pulls-line">
      {running.map((pull) => {
        const words = pullWords(pull);
        return (
          <button
            key={pull.runtime}
            type="button"
            class="pulls-line-row"
            onClick={() => onOpen(pull.runtime)}
          >
            <span class="pulls-line-text">
              Getting <span class="mono">{pull.model}</span> · {words.line}
              {words.pace && ` · ${words.pace}`}
            </span>
            <ProgressBar percent={words.percent} label={`Downloading ${pull.model}`} />
          </button>
        );
      })}
    </div>
  );
}
