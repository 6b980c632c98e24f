import { describe, expect, it } from "vitest";
import {
  asker,
  descriptionOf,
  detailsOf,
  detailValue,
  factsOf,
  folderOf,
  iconKindOfRequest,
  subjectOf,
  summaryOf,
  titleOf,
} from "./rules";
import { wordsOfTool } from "../../parts/tools";

describe("tool words", () => {
  it.each([
    ["Read", "Wants to read a file", "File", "file"],
    ["Glob", "Wants to look through your files", "Pattern", "file"],
    ["Grep", "Wants to search inside your files", "Searching for", "file"],
    ["Write", "Wants to create a file", "File", "edit"],
    ["Edit", "Wants to change a file", "File", "edit"],
    ["NotebookEdit", "Wants to change a notebook", "Notebook", "edit"],
    ["Bash", "Wants to run a command", "Command", "shell"],
    ["WebSearch", "Wants to search the web", "Search", "web"],
    ["WebFetch", "Wants to open a page on the web", "Address", "web"],
    ["Task", "Wants to work on its own for a while", "Instruction", "shell"],
    ["mcp__thing", "Wants to do something here", "What it sent", "file"],
    ["bash", "Wants to do something here", "What it sent", "file"],
    ["constructor", "Wants to do something here", "What it sent", "file"],
  ])("%s", (tool, title, key, icon) => {
    const request = { tool, kind: "tool", input: { command: "ls" } };
    expect(titleOf(request)).toBe(title);
    expect(wordsOfTool(tool).subjectKey).toBe(key);
    expect(iconKindOfRequest(request)).toBe(icon);
  });

  it("gives a folder request its own title", () => {
    expect(titleOf({ tool: "Read", kind: "grant" })).toBe("Let Kelo work in this folder?");
  });
});

describe("asker, subject, summary, description, folder", () => {
  it.each([
    [{ app: "  Acme  " }, "Acme"],
    [{ app: "   " }, "An app you paired"],
    [{ app: null }, "An app you paired"],
    [{}, "An app you paired"],
  ])("asker of %j is %s", (request, name) => {
    expect(asker(request)).toBe(name);
  });

  it.each([
    // The first key in the fixed order that holds more than spaces wins, whatever the payload's order.
    [{ url: "https://x", command: "ls -la" }, "ls -la"],
    [{ command: "   ", file_path: "/home/ada/a.txt" }, "/home/ada/a.txt"],
    [{ command: 5, path: "/srv/data" }, "/srv/data"],
    [{ pattern: "**/*.ts", query: "q" }, "**/*.ts"],
    [{ query: "weather" }, "weather"],
    [{ prompt: "do it" }, null],
    [null, null],
    ["a string", null],
  ])("subject of %j", (input, subject) => {
    expect(subjectOf({ tool: "Bash", input })).toBe(subject);
  });

  it.each([
    [{ tool: "Read", input: { file_path: "/home/ada/notes.md" } }, "Read ~/notes.md"],
    [{ tool: "Bash", input: { command: "cat /home/ada/x" } }, "Bash cat /home/ada/x"],
    [{ tool: "Task", input: { prompt: "go" } }, "Task"],
  ])("summary of %j", (request, summary) => {
    expect(summaryOf(request)).toBe(summary);
  });

  it.each([
    [{ description: "  List the files  " }, "List the files"],
    [{ description: "  " }, null],
    [{ description: 3 }, null],
    [{}, null],
  ])("description of %j", (input, description) => {
    expect(descriptionOf({ input })).toBe(description);
  });

  it.each([
    [{ input: { path: "/home/ada/src" }, cwd: "/tmp" }, "~/src"],
    [{ input: { path: " " }, cwd: "/Users/ada/w" }, "~/w"],
    [{ input: {}, cwd: "/srv" }, "/srv"],
    [{ input: {}, cwd: "" }, null],
  ])("folder of %j", (request, folder) => {
    expect(folderOf({ kind: "grant", ...request })).toBe(folder);
  });
});

describe("facts box", () => {
  const long = "echo " + "x".repeat(195);

  it.each([
    [
      "a long command without a description is cut at 140 with Show more",
      { tool: "Bash", input: { command: long } },
      {
        key: "Command",
        value: long.slice(0, 140) + "…",
        mono: true,
        full: long,
        toggle: "Show more",
      },
    ],
    [
      "a command of exactly 140 is whole, with no toggle",
      { tool: "Bash", input: { command: "y".repeat(140) } },
      { key: "Command", value: "y".repeat(140), mono: true, full: null, toggle: null },
    ],
    [
      "a description leads and the command waits behind Show command",
      { tool: "Bash", input: { command: "rm -rf build", description: "Clean the build" } },
      {
        key: "What it will do",
        value: "Clean the build",
        mono: false,
        full: "rm -rf build",
        toggle: "Show command",
      },
    ],
    [
      "the subject is home-shortened before it is measured",
      { tool: "Read", input: { file_path: "/home/ada/a.txt" } },
      { key: "File", value: "~/a.txt", mono: true, full: null, toggle: null },
    ],
    [
      "nothing sent",
      { tool: "Mystery", input: {} },
      { key: "What it sent", value: "(nothing was sent)", mono: false, full: null, toggle: null },
    ],
  ])("%s", (_, request, facts) => {
    expect(factsOf({ kind: "tool", ...request })).toEqual(facts);
  });
});

describe("what was sent", () => {
  it.each([
    ["write", true, "allowed to ask each time"],
    ["write", false, "not allowed"],
    ["write", "yes", "not allowed"],
    ["recursive", true, "yes"],
    ["recursive", false, "no"],
    ["timeout", 120000, "120s"],
    ["timeout", 1499, "1s"],
    ["limit", 25, "25"],
    ["command", "ls", "ls"],
    ["command", "", ""],
    ["file_path", "/home/ada/x", "~/x"],
    ["edits", [{ a: 1 }], '[{"a":1}]'],
    ["extra", null, "null"],
    ["old_string", "z".repeat(161), "z".repeat(160) + "…"],
    ["old_string", "z".repeat(160), "z".repeat(160)],
  ])("%s = %j shows %j", (key, value, shown) => {
    expect(detailValue(key, value)).toBe(shown);
  });

  it("lists the tool, the input in its own order with its labels, then In and Sent by", () => {
    const rows = detailsOf({
      tool: "Bash",
      app: "Acme",
      cwd: "/home/ada/site",
      input: { timeout: 120000, command: "npm test", description: "", write: true, flag: false },
    });
    expect(rows.map((r) => [r.label, r.value])).toEqual([
      ["Asked for", "Bash"],
      ["Gives up after", "120s"],
      ["Command", "npm test"],
      ["Writing", "allowed to ask each time"],
      ["flag", "no"],
      ["In", "~/site"],
      ["Sent by", "Acme"],
    ]);
  });

  it.each([
    ["a path key leaves out In", { input: { path: "/srv" }, cwd: "/tmp" }, ["Asked for", "Folder"]],
    ["no input, no app", { input: undefined, cwd: "" }, ["Asked for"]],
    ["no input, a cwd", { cwd: "/tmp", app: " " }, ["Asked for", "In"]],
  ])("%s", (_, request, labels) => {
    expect(detailsOf({ tool: "Read", ...request }).map((r) => r.label)).toEqual(labels);
  });
});
