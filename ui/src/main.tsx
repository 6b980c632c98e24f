import { render } from "preact";
import "./styles/fonts.css";
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/controls.css";
import "./styles/panel.css";
import "./styles/splash.css";
import "./glyph/glyph.css";
import { App } from "./shell/App";

async function main() {
  // In development the page runs in a browser against the scripted core; the embedded build
  // never carries it.
  if (import.meta.env.DEV && !window.__KELO__) {
    const { installScriptedCore } = await import("../dev/scriptedCore");
    installScriptedCore();
  }
  render(<App />, document.getElementById("root")!);
}

void main();
