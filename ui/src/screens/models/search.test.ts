import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { Core, SearchItem } from "../../contract";
import { createModelSearch } from "./search";

// A core whose searches answer when the test says, in any order.
function deferredCore() {
  const asked: {
    query: string;
    answer: (items: SearchItem[]) => void;
    fail: (e: string) => void;
  }[] = [];
  const core = {
    invoke: (_name: string, args: { query: string }) =>
      new Promise((answer, fail) => asked.push({ query: args.query, answer, fail })),
  } as unknown as Core;
  return { core, asked };
}

const item = (id: string): SearchItem => ({
  id,
  name: id,
  owner: "o",
  downloads: 0,
  likes: 0,
  suggested: false,
  blurb: null,
  kind: null,
  size: null,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("sends one search 300 ms after the last of quick changes, and an empty one at once", async () => {
  const { core, asked } = deferredCore();
  const search = createModelSearch(core);
  search.change("l");
  vi.advanceTimersByTime(100);
  search.change("ll");
  vi.advanceTimersByTime(100);
  search.change(" lla ");
  vi.advanceTimersByTime(299);
  expect(asked).toEqual([]);
  vi.advanceTimersByTime(1);
  expect(asked.map((a) => a.query)).toEqual(["lla"]);
  expect(search.looking.value).toBe(true);

  search.change("   ");
  expect(asked.map((a) => a.query)).toEqual(["lla", ""]);
  search.dispose();
});

it("uses only the latest search's answer, error and end", async () => {
  const { core, asked } = deferredCore();
  const search = createModelSearch(core);
  search.change("old");
  vi.advanceTimersByTime(300);
  search.change("new");
  vi.advanceTimersByTime(300);
  asked[1]!.answer([item("new")]);
  await vi.runAllTimersAsync();
  expect(search.results.value.map((r) => r.id)).toEqual(["new"]);
  expect(search.looking.value).toBe(false);

  asked[0]!.answer([item("old")]);
  await vi.runAllTimersAsync();
  expect(search.results.value.map((r) => r.id)).toEqual(["new"]);

  // A failure keeps the results and is cleared by the next answer; a stale failure is dropped.
  search.change("x");
  vi.advanceTimersByTime(300);
  search.change("y");
  vi.advanceTimersByTime(300);
  asked[3]!.fail("That isn't something to search for.");
  await vi.runAllTimersAsync();
  expect(search.error.value).toBe("That isn't something to search for.");
  expect(search.results.value.map((r) => r.id)).toEqual(["new"]);
  asked[2]!.fail("stale");
  await vi.runAllTimersAsync();
  expect(search.error.value).toBe("That isn't something to search for.");
  search.change("z");
  vi.advanceTimersByTime(300);
  asked[4]!.answer([]);
  await vi.runAllTimersAsync();
  expect(search.error.value).toBeNull();
});
