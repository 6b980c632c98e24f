// The page's root: makes the page's store, wires it to the core and shows the one top-level
// screen that claims the window.
import type { JSX } from "preact";
import { useEffect, useMemo } from "preact/hooks";
import { connectCore } from "../bridge";
import type { Core } from "../contract";
import { trackFocusMode } from "../controls/focusMode";
import { createRootStore, StoreContext, type RootStore } from "../store/root";
import { AllowedScreen, ApprovalDialog } from "../screens/approval/ApprovalDialog";
import { Panel } from "./Panel";
import { FirstRun } from "../screens/pairing/FirstRun";
import {
  CodeScreen,
  ConnectingScreen,
  LinkScreen,
  PairedScreen,
} from "../screens/pairing/LinkScreens";
import { SignInScreen } from "../screens/pairing/SignIn";
import { Splash } from "./Splash";
import { topLevelInput, topLevelScreen, type TopLevelScreen } from "./topLevel";
import { installWindowDrag } from "./windowDrag";

function TopLevel({ screen, store }: { screen: TopLevelScreen; store: RootStore }): JSX.Element {
  switch (screen) {
    case "splash":
      return <Splash />;
    case "panel":
      return <Panel startOnApps={store.pairing.openOnApps.peek()} />;
    case "link":
      return <LinkScreen />;
    case "allowed":
      return <AllowedScreen />;
    case "approval":
      return <ApprovalDialog />;
    case "paired":
      return <PairedScreen />;
    case "connecting":
      return <ConnectingScreen />;
    case "first-run":
      return <FirstRun />;
    case "first-run-found":
      return <FirstRun lone />;
    case "sign-in":
      return <SignInScreen />;
    case "code":
      return <CodeScreen />;
  }
}

function Screens({ store }: { store: RootStore }): JSX.Element {
  const screen = topLevelScreen(topLevelInput(store));
  const splashOnScreen = screen === "splash";
  useEffect(() => {
    store.core.invoke("tint", { hex: splashOnScreen ? "#0a0a0c" : null }).catch(() => {});
  }, [splashOnScreen]);
  return <TopLevel screen={screen} store={store} />;
}

export function App({ core }: { core?: Core }): JSX.Element {
  const store = useMemo(() => createRootStore(core ?? connectCore()), []);
  useEffect(() => store.start(), []);
  useEffect(() => trackFocusMode(), []);
  useEffect(() => installWindowDrag(() => store.core.startDragging()), []);
  return (
    <StoreContext.Provider value={store}>
      <Screens store={store} />
    </StoreContext.Provider>
  );
}
