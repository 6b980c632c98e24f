import { describe, expect, it } from "vitest";
import {
  appSheetWords,
  disconnectSub,
  hardwareWords,
  numberWords,
  runLimitChoices,
  runLimitTitle,
  sinceDate,
} from "./rules";

describe("run limit", () => {
  it.each([
    [0, "nothing", "Nothing at a time"],
    [1, "one task", "One task at a time"],
    [5, "five tasks", "Five tasks at a time"],
    [6, "6 tasks", "6 tasks at a time"],
    [64, "64 tasks", "64 tasks at a time"],
  ])("%i reads %s", (n, words, title) => {
    expect(numberWords(n)).toBe(words);
    expect(runLimitTitle(n)).toBe(title);
  });

  it.each([
    [5, ["5", "1", "2", "3", "4", "6", "8"]],
    [6, ["1", "2", "3", "4", "6", "8"]],
    [12, ["12", "1", "2", "3", "4", "6", "8"]],
  ])("offers the choices for a current %i", (current, values) => {
    const choices = runLimitChoices(current);
    expect(choices.map((c) => c.value)).toEqual(values);
    expect(choices.map((c) => c.word)).toEqual(values);
  });

  it("gives each choice its sentence", () => {
    expect(runLimitChoices(5).map((c) => c.sentence)).toEqual([
      "five tasks at a time",
      "one task at a time",
      "two tasks at a time",
      "three tasks at a time",
      "four tasks at a time",
      "6 tasks at a time",
      "8 tasks at a time",
    ]);
  });
});

describe("hardware words", () => {
  it.each([
    ["darwin", "arm64", "Apple silicon Mac"],
    ["macos", "aarch64", "Apple silicon Mac"],
    ["darwin", "x86_64", "Mac"],
    ["win32", "x86_64", "Windows PC"],
    ["windows", "aarch64", "Windows PC"],
    ["linux", "aarch64", "Linux machine"],
    ["freebsd", "", "Linux machine"],
    ["", "x86_64", ""],
  ])("%s on %s reads %s", (platform, arch, words) => {
    expect(hardwareWords(platform, arch)).toBe(words);
  });
});

describe("disconnect row", () => {
  it.each<[boolean, number, string]>([
    [true, 1, "Ends the one pairing here."],
    [true, 3, "Ends all 3 pairings here, at once."],
    [true, 0, "Ends every pairing here, at once."],
    [false, 2, "Nothing is paired here."],
    [false, 0, "Nothing is paired here."],
  ])("paired %s with %i current apps", (paired, n, sub) => {
    expect(disconnectSub(paired, n)).toBe(sub);
  });
});

describe("since date", () => {
  it.each([
    ["2026-03-04T10:00:00Z", "en-GB", "4 Mar 2026"],
    ["2026-03-04T10:00:00Z", "en-US", "Mar 4, 2026"],
    ["2026-03-04T10:00:00Z", "de-DE", "4. März 2026"],
    ["not a date", "en-GB", null],
  ])("%s in %s", (value, locale, shown) => {
    expect(sinceDate(value, locale)).toBe(shown);
  });
});

describe("app sheet words", () => {
  it.each<[boolean, string | null, string, string]>([
    [true, null, "Delete Notes from this computer?", "Delete"],
    [false, "development", "Stop serving Notes (development)?", "Disconnect"],
    [false, null, "Stop serving Notes?", "Disconnect"],
  ])("erase %s, environment %s", (erase, environment, title, verb) => {
    const words = appSheetWords("Notes", erase, environment);
    expect([words.title, words.verb]).toEqual([title, verb]);
  });

  it("names the environment in its detail", () => {
    expect(appSheetWords("Notes", false, "staging").detail).toBe(
      "Only the staging key to this computer is deleted. Its other side keeps serving, and pairing again starts on its own site.",
    );
  });
});
