import { describe, expect, it } from "vitest";
import type { AppListItem } from "../../parts/appList";
import {
  appMenuItems,
  appStrip,
  appSub,
  dayWord,
  environmentLabel,
  isReached,
  lastUsedLine,
} from "./rules";

const item = (change: Partial<AppListItem> = {}): AppListItem => ({
  id: "a",
  name: "Notes",
  current: true,
  when: "2026-03-04T10:00:00Z",
  icon: null,
  revivev: null,
  live: null,
  refused: false,
  pairings: [],
  ...change,
});

describe("environment labels", () => {
  it.each<[(string | null)[], string | null]>([
    [[], null],
    [[null, ""], null],
    [["production", "production"], null],
    [["development"], "Development"],
    [["production", "development"], "Production · Development"],
    [
      ["development", "staging", "production", "preview"],
      "Staging · Preview · Production · Development",
    ],
  ])("%j reads %s", (pairings, label) => {
    expect(environmentLabel(item({ pairings }))).toBe(label);
  });

  it("shows the label only while the environments display is on", () => {
    const two = item({ pairings: ["production", "development"] });
    expect(appSub(two, true, "en-GB")).toBe("Production · Development");
    expect(appSub(two, false, "en-GB")).toBe("Paired 4 Mar");
    expect(appSub(item({ when: null }), false, "en-GB")).toBe("");
  });
});

describe("row state and menu", () => {
  it.each<[boolean | null, string, boolean]>([
    [true, "warn", true],
    [null, "ok", true],
    [null, "warn", false],
    [false, "ok", false],
  ])("live %s with tone %s is reached: %s", (live, tone, reached) => {
    expect(isReached(item({ live }), tone)).toBe(reached);
  });

  const labels = (i: AppListItem, tone = "ok", env = false) =>
    appMenuItems(i, tone, env).map((m) => m.label);

  it.each<[string, AppListItem, string, boolean, string[]]>([
    [
      "current, reached",
      item({ revivev: "https://notes.example" }),
      "ok",
      false,
      ["Open", "Its own site", "Disconnect", "Delete from this computer"],
    ],
    [
      "current and refused, not reached",
      item({ revivev: "https://notes.example", refused: true }),
      "warn",
      false,
      [
        "Open",
        "Reconnect",
        "Pair again",
        "Its own site",
        "Disconnect",
        "Delete from this computer",
      ],
    ],
    [
      "no longer connected, without an address",
      item({ current: false }),
      "warn",
      false,
      ["Open", "Delete from this computer"],
    ],
    [
      "two environments shown",
      item({ pairings: ["production", "development"] }),
      "ok",
      true,
      ["Open", "Disconnect production", "Disconnect development", "Delete from this computer"],
    ],
    [
      "two environments, display off",
      item({ pairings: ["production", "development"] }),
      "ok",
      false,
      ["Open", "Disconnect", "Delete from this computer"],
    ],
  ])("%s", (_, i, tone, env, expected) => {
    expect(labels(i, tone, env)).toEqual(expected);
  });

  it("marks only Delete as dangerous", () => {
    expect(
      appMenuItems(item(), "ok", false)
        .filter((m) => m.danger)
        .map((m) => m.id),
    ).toEqual(["delete"]);
  });
});

describe("dates on the app page", () => {
  const now = new Date(2026, 2, 10, 15, 0);
  it.each([
    [new Date(2026, 2, 10, 0, 5), "Today"],
    [new Date(2026, 2, 9, 23, 59), "Yesterday"],
    [new Date(2026, 2, 8, 12, 0), "8 Mar"],
  ])("%s reads %s", (date, word) => {
    expect(dayWord(date, now, "en-GB")).toBe(word);
  });

  it("fills the strip and the activity line", () => {
    const used = new Date(2026, 2, 9, 7, 5).toISOString();
    expect(appStrip(item({ when: "2025-12-31T12:00:00Z" }), used, now, "en-GB")).toEqual([
      { caption: "Status", value: "Reviveved", line: "right now" },
      { caption: "Paired", value: "31 Dec", line: "2025" },
      { caption: "Last used", value: "Yesterday", line: "at 07:05" },
    ]);
    expect(appStrip(item({ current: false, when: null }), null, now, "en-GB")).toEqual([
      { caption: "Status", value: "Not connected", line: "no key on this computer" },
      { caption: "Paired", value: "Never", line: "not yet" },
      { caption: "Last used", value: "Never", line: "on this computer" },
    ]);
    expect(lastUsedLine(used, now, "en-GB")).toBe("Yesterday at 07:05");
    expect(lastUsedLine(undefined, now)).toBe("None yet");
  });
});
