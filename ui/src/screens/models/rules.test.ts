import { describe, expect, it } from "vitest";
import { compactCount, resultSubLine, searchView } from "./rules";

it.each([
  [-1, "0"],
  [Number.NaN, "0"],
  ["12", "0"],
  [0, "0"],
  [999, "999"],
  [4_321, "4k"],
  [999_499, "999k"],
  [1_234_567, "1.2M"],
  [9_960_000, "10.0M"],
  [12_345_678, "12M"],
  [131_072, "131k"],
])("compact count of %j is %s", (value, text) => expect(compactCount(value)).toBe(text));

describe("what the search page shows", () => {
  const result = (id: string, kind: string | null, suggested = false) => ({
    id,
    name: id,
    owner: "o",
    downloads: 0,
    likes: 0,
    suggested,
    blurb: null,
    kind,
  });
  const results = [
    result("a", "coding", true),
    result("b", "chat", true),
    result("c", "coding", true),
    result("d", "chat", true),
    result("e", "coding"),
  ];
  it.each<[string, string, string | null, string[], string[], string[], string]>([
    ["suggestions", "", null, ["a", "b", "c"], ["coding", "chat"], ["d", "e"], "More to try"],
    ["a kind chosen", "", "chat", [], ["coding", "chat"], ["b", "d"], "chat"],
    [
      "typed text ignores the kind",
      "x",
      "chat",
      [],
      [],
      ["a", "b", "c", "d", "e"],
      "On Hugging Face",
    ],
  ])("%s", (_name, text, kind, shelf, chips, rows, head) => {
    const view = searchView(results, text, kind);
    expect([
      view.shelf.map((r) => r.id),
      view.chips,
      view.rows.map((r) => r.id),
      view.head,
    ]).toEqual([shelf, chips, rows, head]);
  });
  it("titles a list without a shelf", () => {
    expect(searchView([result("x", null)], "", null)).toMatchObject({
      head: "Worth trying",
      chips: [],
    });
  });
  it.each([
    [{ ...result("a", null), blurb: "Small." }, "Small."],
    [{ ...result("a", null), downloads: 1_234_567 }, "o · 1.2M pulls"],
    [result("a", null), "o"],
  ])("sub-line %#", (item, line) => expect(resultSubLine(item)).toBe(line));
});
