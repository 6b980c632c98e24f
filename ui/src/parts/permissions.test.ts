import { describe, expect, it } from "vitest";
import type { Policy } from "../contract";
import { folderRow, permissionRows, ruleRowForTool } from "./permissions";

const policy = (change: Partial<Policy> = {}): Policy => ({
  path: "/home/sam/.kelo/policy.json",
  roots: ["/home/sam/Projects"],
  allowTools: [],
  askTools: [],
  denyTools: [],
  maxConcurrency: 2,
  ...change,
});

const summary = (p: Policy | null) =>
  permissionRows(p).map((row) => `${row.name}=${row.bucket}:${row.tools.join(",")}`);

describe("permission rows", () => {
  it.each<[string, Partial<Policy>, string[]]>([
    [
      "nothing named: every group is denied with all its tools",
      {},
      [
        "Read and search files=deny:Read,Glob,Grep",
        "Change files=deny:Write,Edit,NotebookEdit",
        "Run commands=deny:Bash",
        "Use the web=deny:WebSearch,WebFetch",
        "Work on its own=deny:Task",
      ],
    ],
    [
      "Read allowed and Glob asked: the allow list decides and names Read alone",
      { allowTools: ["Read"], askTools: ["Glob", "Bash"], denyTools: ["Grep"] },
      [
        "Read and search files=allow:Read",
        "Change files=deny:Write,Edit,NotebookEdit",
        "Run commands=ask:Bash",
        "Use the web=deny:WebSearch,WebFetch",
        "Work on its own=deny:Task",
      ],
    ],
    [
      "a group's tools are those in the deciding list, in the group's order",
      { askTools: ["WebFetch", "Edit", "Write"], denyTools: ["WebSearch"] },
      [
        "Read and search files=deny:Read,Glob,Grep",
        "Change files=ask:Write,Edit",
        "Run commands=deny:Bash",
        "Use the web=ask:WebFetch",
        "Work on its own=deny:Task",
      ],
    ],
    [
      "tools outside the groups get rows of their own, allow then ask then deny, once per name",
      {
        allowTools: ["Task", "mcp__db"],
        askTools: ["browser_click", "mcp__db"],
        denyTools: ["browser_click", "Zed", "Zed"],
      },
      [
        "Read and search files=deny:Read,Glob,Grep",
        "Change files=deny:Write,Edit,NotebookEdit",
        "Run commands=deny:Bash",
        "Use the web=deny:WebSearch,WebFetch",
        "Work on its own=allow:Task",
        "mcp__db=allow:mcp__db",
        "browser_click=ask:browser_click",
        "Zed=deny:Zed",
      ],
    ],
  ])("%s", (_, change, expected) => {
    expect(summary(policy(change))).toEqual(expected);
  });

  it("reads lists that are missing or hold non-strings without failing", () => {
    const odd = policy({ allowTools: ["Bash", 3, null] as never, askTools: undefined as never });
    expect(summary(odd)[2]).toBe("Run commands=allow:Bash");
    expect(permissionRows(null)).toEqual([]);
  });

  it.each<[string, Partial<Policy>, string, string]>([
    ["a grouped tool", { askTools: ["Glob"] }, "Grep", "Read and search files=ask:Glob"],
    [
      "an own-row tool",
      { askTools: ["browser_click"] },
      "browser_click",
      "browser_click=ask:browser_click",
    ],
    ["a tool the rules never name", {}, "browser_click", "browser_click=deny:browser_click"],
  ])("the row deciding %s", (_, change, tool, expected) => {
    const row = ruleRowForTool(policy(change), tool);
    expect(`${row.name}=${row.bucket}:${row.tools.join(",")}`).toBe(expected);
  });
});

describe("folder row", () => {
  it.each<[string, Partial<Policy>, ReturnType<typeof folderRow>]>([
    [
      "one root, commands asked",
      { askTools: ["Bash"] },
      {
        path: "~/Projects",
        more: 0,
        sub: "Where runs start. Commands can reach past it.",
        canChange: true,
      },
    ],
    [
      "two roots, commands allowed: no change offered",
      { roots: ["/home/sam/Work", "/srv/data"], allowTools: ["Bash"] },
      {
        path: "~/Work",
        more: 1,
        sub: "Where runs start. Commands can reach past it.",
        canChange: false,
      },
    ],
    [
      "commands never",
      { denyTools: ["Bash"], roots: ["/srv/data", "/a", "/b"] },
      { path: "/srv/data", more: 2, sub: "The only folder anything can reach", canChange: false },
    ],
    [
      "no roots",
      { roots: [] },
      { path: "nowhere", more: 0, sub: "The only folder anything can reach", canChange: true },
    ],
  ])("%s", (_, change, expected) => {
    expect(folderRow(policy(change), "/home/sam")).toEqual(expected);
  });

  it.each([
    ["/home/sam/Projects/kelo", "~/Projects/kelo"],
    ["/home/sam", "~"],
    ["/home/ann/Projects", "/home/ann/Projects"],
    ["/srv/home/sam", "/srv/home/sam"],
    ["C:\\Users\\ann\\Work", "C:\\Users\\ann\\Work"],
  ])("shows the first root %s shortened for the home /home/sam", (path, shown) => {
    expect(folderRow(policy({ roots: [path] }), "/home/sam").path).toBe(shown);
  });
});
