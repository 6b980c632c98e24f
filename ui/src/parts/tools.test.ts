import { describe, expect, it } from "vitest";
import { iconKindOfWord } from "./tools";

describe("icon kinds", () => {
  it.each([
    ["Pushed", "shell"],
    ["Saved", "shell"],
    ["Removed", "shell"],
    ["Made", "shell"],
    ["Updated", "shell"],
    ["Opened", "shell"],
    ["Looked", "file"],
    ["WebFetch", "web"],
    ["Edit", "edit"],
    ["Ran", "file"],
  ])("the activity word %s draws %s", (word, kind) => {
    expect(iconKindOfWord(word)).toBe(kind);
  });
});
