import { cleanup } from "@testing-library/preact";
import { afterEach } from "vitest";
import { resetBusy } from "./src/state/busy";
import { resetRoot } from "./src/state/root";

afterEach(() => {
  cleanup();
  resetRoot();
  resetBusy();
  delete window.__KELO__;
  document.body.className = "";
});
