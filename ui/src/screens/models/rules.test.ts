import { describe, expect, it } from "vitest";
import type { ModelOption } from "../../contract";
import { compactCount, resultSubLine, roomWarning, searchView, suggestedOption } from "./rules";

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
    size: null,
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

describe("the build to take", () => {
  const option = (
    label: string,
    size: number | null,
    fit: ModelOption["fit"],
    recommended = false,
  ) => ({ id: `r:${label}`, label, size, recommended, fit }) as ModelOption;
  it.each<[string, ModelOption[], string | null, string | null]>([
    ["nothing offered", [], null, null],
    [
      "the recommended one fits",
      [option("Q4_K_M", 4, "fits", true), option("Q8_0", 8, "fits")],
      "r:Q4_K_M",
      null,
    ],
    ["no memory known", [option("Q4_K_M", 4, null, true)], "r:Q4_K_M", null],
    [
      "too big: the largest that fits",
      [
        option("Q2_K", 2, "fits"),
        option("Q3_K_M", 3, "fits"),
        option("Q4_K_M", 4, "too big", true),
        option("Q3_K_S", 5, "tight"),
      ],
      "r:Q3_K_M",
      "Q4_K_M is too big for this computer's memory, so Q3_K_M is the one to take.",
    ],
    [
      "tight: a smaller one that fits",
      [option("Q4_K_M", 4, "tight", true), option("Q2_K", 2, "fits")],
      "r:Q2_K",
      "Q4_K_M is a tight fit for this computer's memory, so Q2_K is the one to take.",
    ],
    [
      "nothing fits: the recommended one stays",
      [option("Q4_K_M", 4, "too big", true), option("Q2_K", 2, "tight")],
      "r:Q4_K_M",
      null,
    ],
  ])("%s", (_name, options, id, why) => expect(suggestedOption(options)).toEqual({ id, why }));
});

describe("room on disk for a build", () => {
  const disk = { folder: "/home/sam/.ollama/models", free: 4_000_000_000 };
  it.each([
    ["a build that fits", 3_900_000_000, disk, null],
    ["a build exactly the room left", 4_000_000_000, disk, null],
    [
      "a build larger than the room",
      4_000_000_001,
      disk,
      "Not enough room: only 4.0 GB free on disk",
    ],
    ["a full disk", 1, { ...disk, free: 0 }, "Not enough room: the disk is full"],
    ["a build of unknown size", null, disk, null],
    ["a runner whose disk is unknown", 9e12, null, null],
  ])("%s", (_, size, room, words) => expect(roomWarning(size, room)).toBe(words));
});
