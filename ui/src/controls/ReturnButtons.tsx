// The two buttons of a screen that has just finished something for an app: stay in the panel, or
// go back to the app. The second is the primary one and takes focus when the screen opens.
import type { JSX } from "preact";
import { useRef } from "preact/hooks";
import { useFocusOnMount } from "./focusOnMount";

export function ReturnButtons(props: {
  app: string;
  onLeave: (goBack: boolean) => void;
}): JSX.Element {
  const primary = useRef<HTMLButtonElement>(null);
  useFocusOnMount(primary);
  return (
    <div class="dialog-buttons side">
      <button type="button" class="dlg-btn" onClick={() => props.onLeave(false)}>
        Stay here
      </button>
      <button
        type="button"
        class="dlg-btn dlg-btn-primary"
        ref={primary}
        onClick={() => props.onLeave(true)}
      >
        Go back to {props.app}
      </button>
    </div>
  );
}
