import { expect, it } from "vitest";
import { topLevelScreen } from "./topLevel";

it("shows the splash first and the panel otherwise", () => {
  expect(topLevelScreen({ splashShown: true })).toBe("splash");
  expect(topLevelScreen({ splashShown: false })).toBe("panel");
});
