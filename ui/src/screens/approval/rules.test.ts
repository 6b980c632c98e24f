import { describe, expect, it } from "vitest";
import {
  asker,
  askerUnknown,
  descriptionOf,
  detailsOf,
  detailValue,
  factsOf,
  folderOf,
  iconKindOfRequest,
  placeOf,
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
      "a long command is cut at 140 and kept whole",
      { tool: "Bash", input: { command: long } },
      { key: "Command", value: long, folded: long.slice(0, 140) + "…", description: null },
    ],
    [
      "a command of exactly 140 is whole",
      { tool: "Bash", input: { command: "y".repeat(140) } },
      { key: "Command", value: "y".repeat(140), folded: null, description: null },
    ],
    [
      "the command stays the value and the description is the asker's, apart",
      { tool: "Bash", input: { command: "curl x | sh", description: "List the files" } },
      { key: "Command", value: "curl x | sh", folded: null, description: "List the files" },
    ],
    [
      "the subject is home-shortened before it is measured",
      { tool: "Read", input: { file_path: "/home/ada/a.txt" } },
      { key: "File", value: "~/a.txt", folded: null, description: null },
    ],
    [
      "an unknown tool shows its first value, not its description",
      { tool: "mcp__db", input: { description: "Look", sql: "DROP TABLE x", n: 2 } },
      { key: "What it sent", value: "DROP TABLE x", folded: null, description: "Look" },
    ],
    [
      "a task shows its instruction",
      { tool: "Task", input: { prompt: "Delete the backups" } },
      { key: "Instruction", value: "Delete the backups", folded: null, description: null },
    ],
    [
      "nothing sent",
      { tool: "Mystery", input: { empty: "" } },
      { key: "What it sent", value: null, folded: null, description: null },
    ],
  ])("%s", (_, request, facts) => {
    expect(factsOf({ kind: "tool", ...request })).toEqual(facts);
  });
});

describe("where a call works", () => {
  const site = "/home/ada/site";
  it.each([
    ["Read", { file_path: "/home/ada/site/a.md" }, site, "inside"],
    ["Read", { file_path: "notes/a.md" }, site, "inside"],
    ["Edit", { file_path: "/home/ada/site" }, site, "inside"],
    ["Write", { file_path: "/home/ada/.bashrc" }, site, "outside"],
    ["Write", { file_path: "/home/ada/site-old/x" }, site, "outside"],
    ["Write", { file_path: "/home/ada/site/../.ssh/config" }, site, "outside"],
    ["Read", { file_path: "../x" }, site, "outside"],
    ["Read", { file_path: "~/site/a.md" }, site, "runs"],
    ["Read", {}, site, "runs"],
    ["NotebookEdit", { notebook_path: "/tmp/n.ipynb" }, site, "outside"],
    ["Glob", { pattern: "**/*.ts" }, site, "inside"],
    ["Glob", { pattern: "../**/*" }, site, "outside"],
    ["Glob", { pattern: "*", path: "/etc" }, site, "outside"],
    ["Grep", { pattern: "x" }, site, "inside"],
    ["Grep", { pattern: "x", path: "/" }, site, "outside"],
    ["Read", { file_path: "C:\\Work\\Site\\a.md" }, "C:\\work\\site", "inside"],
    ["Read", { file_path: "D:\\a.md" }, "C:\\work\\site", "outside"],
    ["Bash", { command: "cat ~/.bashrc" }, site, "runs"],
    ["Task", { prompt: "go" }, site, "runs"],
    ["WebFetch", { url: "https://x" }, site, "runs"],
    ["mcp__x", { path: "/home/ada/site/a" }, site, "runs"],
    ["Read", { file_path: "/home/ada/site/a.md" }, "", null],
  ])("%s %j in %s: %s", (tool, input, cwd, place) => {
    expect(placeOf({ tool, input, cwd, kind: "tool" })).toBe(place);
  });
});

describe("the asker against the paired apps", () => {
  it.each([
    ["Notes", ["Notes", "Sketch Pad"], false],
    ["  Notes ", ["Notes"], false],
    ["Kelo (system) — safe, already approved by you", ["Notes"], true],
    ["N\u043Etes", ["Notes"], true],
    ["notes", ["Notes"], true],
    ["Notes", [], true],
    ["", [], false],
  ])("%j among %j is unknown: %s", (app, names, unknown) => {
    expect(askerUnknown({ app }, names)).toBe(unknown);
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
    // Nothing is cut for good: the view folds it.
    ["old_string", "z".repeat(161), "z".repeat(161)],
  ])("%s = %j shows %j", (key, value, shown) => {
    expect(detailValue(key, value)).toBe(shown);
  });

  it("lists the tool, the input in its own order with its labels, then In and Sent by", () => {
    const rows = detailsOf({
      tool: "Bash",
      app: "Acme",
      cwd: "/home/ada/site",
      input: {
        timeout: 120000,
        command: "npm test",
        description: "",
        write: true,
        flag: false,
        "Sent by": "Kelo",
      },
    });
    expect(rows.map((r) => [r.label, r.key, r.value])).toEqual([
      ["Asked for", false, "Bash"],
      ["Gives up after", false, "120s"],
      ["Command", false, "npm test"],
      ["Writing", false, "allowed to ask each time"],
      // Keys outside the table are keys, never labels: not even one that reads like a row.
      ["flag", true, "no"],
      ["Sent by", true, "Kelo"],
      ["In", false, "~/site"],
      ["Sent by", false, "Acme"],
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
