// The two buttons of a screen that has just finished something for an app: stay in the panel, or
// go back to the app. The second is the primary one and takes focus when the screen opens. The
// app's name came from outside and is drawn as sent; without one it is "the app".
import type { JSX } from "preact";
import { useRef } from "preact/hooks";
import { FaithfulText } from "../parts/FaithfulText";
import { useFocusOnMount } from "./focusOnMount";

export function ReturnButtons(props: {
  // The app's name, or "" when it gave none.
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
        Go back to {props.app === "" ? "the app" : <FaithfulText value={props.app} inline />}
      </button>
    </div>
  );
}
