// What the first run and the AIs tab say when this computer has no AI, not even one to suggest.
import type { JSX } from "preact";

export function NoneFound(props: { class: string }): JSX.Element {
  return (
    <p class={props.class}>
      None found yet. Install Claude Code or Codex and sign in, or run Ollama, and this machine can
      start helping.
    </p>
  );
}
