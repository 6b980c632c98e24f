import { cleanup } from "@testing-library/preact";
import { afterAll, afterEach } from "vitest";

afterEach(() => {
  cleanup();
  delete window.__KELO__;
  document.body.className = "";
});

// Unmounting schedules Preact's after-paint work on a short timer; let it run while the
// document still exists.
afterAll(() => new Promise<void>((done) => setTimeout(done, 100)));
