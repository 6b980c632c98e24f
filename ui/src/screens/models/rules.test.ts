import { describe, expect, it } from "vitest";
import type { PullProgress } from "../../contract";
import { compactCount, pullLine, resultSubLine, searchView } from "./rules";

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

describe("the pull line", () => {
  const progress = (over: Partial<Extract<PullProgress, { done: false }>>): PullProgress => ({
    model: "llama3.1:8b",
    status: "pulling manifest",
    total: null,
    completed: null,
    done: false,
    ...over,
  });
  it.each<[string, PullProgress, boolean, string, number | null]>([
    [
      "a share of both sizes",
      progress({ completed: 500_000_000, total: 4_200_000_000 }),
      false,
      "12% — 500 MB of 4.2 GB",
      12,
    ],
    ["no totals: the status", progress({}), false, "pulling manifest", null],
    ["no status either", progress({ status: "" }), false, "Starting…", null],
    ["a zero total", progress({ completed: 0, total: 0 }), false, "pulling manifest", null],
    [
      "over the total on the search page",
      progress({ completed: 5e9, total: 4e9 }),
      true,
      "100% — 5.0 GB of 4.0 GB",
      100,
    ],
    [
      "over the total on the detail page",
      progress({ completed: 5e9, total: 4e9 }),
      false,
      "125% — 5.0 GB of 4.0 GB",
      125,
    ],
    ["nothing yet", progress({ completed: 0, total: 2e9 }), false, "0% — 0 MB of 2.0 GB", 0],
  ])("%s", (_name, pull, cap, line, percent) =>
    expect(pullLine(pull, cap)).toEqual({ line, percent }),
  );
});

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
