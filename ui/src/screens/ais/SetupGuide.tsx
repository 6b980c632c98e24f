// The three-step guide that installs an agent and signs it in. The step shown is chosen when
// the page opens and then only by the person (the page holds it); the done marks and texts
// follow the status.
import type { JSX } from "preact";
import { Button, CopyButton } from "../../controls/Buttons";
import { Icon } from "../../controls/Icon";
import { useStore } from "../../store/root";
import { AiIcon } from "../../parts/aiIcons";
import { guideSteps, type GuideStep } from "./rules";
import { type AiEntry } from "../../parts/aiEntries";

// The step shown and its setter, as `useState` gives them.
export type GuideStepState = [number, (step: number | ((at: number) => number)) => void];

export function SetupGuide(props: { entry: AiEntry; step: GuideStepState }): JSX.Element {
  const { entry } = props;
  const store = useStore();
  const steps = guideSteps(entry);
  const [at, setAt] = props.step;
  const step = steps[at]!;
  const busy = store.busy.value;
  const last = at === steps.length - 1;
  const next = () => setAt((i) => Math.min(i + 1, steps.length - 1));

  const run = async (action: NonNullable<GuideStep["action"]>) => {
    if (action.kind === "open") {
      if (entry.known?.url) await store.openPage(entry.known.url);
      next();
      return;
    }
    const command = action.kind === "install" ? "install_cli" : "sign_in";
    if (await store.runMachineCommand(command, { runtime: entry.id })) {
      store.refreshOnReturn();
      next();
    }
  };

  return (
    <div class="guide">
      <ol class="guide-track">
        {steps.map((s, i) => (
          <li key={s.word} class={s.done ? "guide-node guide-done" : "guide-node"}>
            <button
              type="button"
              aria-current={i === at ? "step" : undefined}
              aria-label={`Step ${i + 1}, ${s.word}${s.done ? ", done" : ""}`}
              onClick={() => setAt(i)}
            >
              <span class="guide-dot" aria-hidden="true">
                {s.done ? <Icon name="check" size={12} /> : i + 1}
              </span>
              <span aria-hidden="true">{s.word}</span>
            </button>
          </li>
        ))}
      </ol>
      <div class="guide-body">
        <h3 class="guide-title">{step.title}</h3>
        {step.command && (
          <div class="command">
            <code class="mono">{step.command}</code>
            <CopyButton text={step.command} />
          </div>
        )}
        {step.note && <p class="guide-note">{step.note}</p>}
        <div class="guide-buttons">
          {step.action ? (
            <Button kind="primary" disabled={busy} onPress={() => void run(step.action!)}>
              <AiIcon name={step.action.kind === "open" ? "globe" : "terminal"} />
              {step.action.label}
            </Button>
          ) : (
            !last && (
              <Button kind="primary" onPress={next}>
                Next
              </Button>
            )
          )}
          <Button kind="plain" disabled={busy} onPress={() => void store.refresh()}>
            {busy ? "Checking…" : "Check again"}
          </Button>
        </div>
      </div>
    </div>
  );
}
