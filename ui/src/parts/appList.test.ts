import { describe, expect, it } from "vitest";
import { copy, scenarios } from "../../dev/scenarios";
import type { Status } from "../contract";
import { buildAppList } from "./appList";

const make = (change: Partial<Status>): Status => ({ ...copy(scenarios.ready!), ...change });

describe("app list", () => {
  it("takes the latest paired app as current when nothing is served", () => {
    const list = buildAppList(
      make({
        app: null,
        serving: [],
        apps: [
          { id: "old", name: "Old", pairedAt: "2026-01-01" },
          { id: "new", name: "New", pairedAt: "2026-06-01" },
        ],
      }),
    );
    expect(list.map((a) => [a.name, a.current])).toEqual([
      ["New", true],
      ["Old", false],
    ]);
  });

  it("lists a served connection that no paired app names", () => {
    const list = buildAppList(
      make({
        apps: [],
        app: null,
        serving: [
          { id: "x", name: null, broker: "b", live: true, refused: false },
          {
            id: "x",
            name: null,
            broker: "b",
            environment: "development",
            live: null,
            refused: true,
          },
        ],
      }),
    );
    expect(list).toEqual([
      expect.objectContaining({
        id: "x",
        name: "An app",
        current: true,
        live: true,
        refused: false,
        pairings: [null, "development"],
      }),
    ]);
  });

  it("has nothing current while not paired and serving nothing", () => {
    expect(buildAppList(scenarios.unpaired!).some((a) => a.current)).toBe(false);
  });
});
