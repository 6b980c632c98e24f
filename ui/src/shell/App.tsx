// The page's root: starts the wiring to the core and shows the one top-level screen that claims
// the window.
import type { JSX } from "preact";
import { useEffect } from "preact/hooks";
import { invoke } from "../bridge";
import { trackFocusMode } from "../controls/focusMode";
import { splashShown } from "../state/root";
import { startPage } from "../state/start";
import { topLevelScreen } from "../state/topLevel";
import { Panel } from "./Panel";
import { Splash } from "./Splash";
import { installWindowDrag } from "./windowDrag";

export function App(): JSX.Element {
  useEffect(() => startPage(), []);
  useEffect(() => trackFocusMode(), []);
  useEffect(() => installWindowDrag(), []);

  const screen = topLevelScreen({ splashShown: splashShown.value });
  const splashOnScreen = screen === "splash";
  useEffect(() => {
    invoke("tint", { hex: splashOnScreen ? "#0a0a0c" : null }).catch(() => {});
  }, [splashOnScreen]);

  return screen === "splash" ? <Splash /> : <Panel />;
}
