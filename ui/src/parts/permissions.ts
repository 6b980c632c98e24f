// The machine's rules as the panel shows them: tool groups with the bucket each one is in, rows
// of their own for tools no group holds, and the folder row. Every screen that shows the rules
// builds them here, so they read the same everywhere.
import type { Policy, ToolBucket } from "../contract";
import { shortenHome } from "./home";

export type RowKind = "reach" | "effort";

export interface ToolGroup {
  name: string;
  tools: readonly string[];
  kind: RowKind;
}

export const toolGroups: readonly ToolGroup[] = [
  { name: "Read and search files", tools: ["Read", "Glob", "Grep"], kind: "reach" },
  { name: "Change files", tools: ["Write", "Edit", "NotebookEdit"], kind: "reach" },
  { name: "Run commands", tools: ["Bash"], kind: "reach" },
  { name: "Use the web", tools: ["WebSearch", "WebFetch"], kind: "reach" },
  { name: "Work on its own", tools: ["Task"], kind: "effort" },
];

export const bucketWords: Record<ToolBucket, { sentence: string; word: string }> = {
  allow: { sentence: "Always allowed", word: "Always" },
  ask: { sentence: "Only if you say yes", word: "Ask first" },
  deny: { sentence: "Never allowed", word: "Never" },
};

export const bucketOrder: readonly ToolBucket[] = ["allow", "ask", "deny"];

export const bucketOptions = bucketOrder.map((value) => ({ value, ...bucketWords[value] }));

export interface PermissionRow {
  name: string;
  kind: RowKind;
  bucket: ToolBucket;
  // The tools a change of this row names.
  tools: string[];
}

export const machineRulesNote =
  "You set these, here. They are the machine's, not any one app's or any one AI's — and nothing over the internet can widen them. An app can only ask for less.";

// A tool list of the record, read defensively: anything but an array of strings counts as its
// strings alone.
function list(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

const listOf = (policy: Policy, bucket: ToolBucket) =>
  list(
    bucket === "allow" ? policy.allowTools : bucket === "ask" ? policy.askTools : policy.denyTools,
  );

const grouped = new Set(toolGroups.flatMap((g) => g.tools));

export function permissionRows(policy: Policy | null): PermissionRow[] {
  if (!policy) return [];
  const rows: PermissionRow[] = [];
  for (const group of toolGroups) {
    let row: PermissionRow = { ...group, tools: [...group.tools], bucket: "deny" };
    for (const bucket of bucketOrder) {
      const named = listOf(policy, bucket);
      const tools = group.tools.filter((tool) => named.includes(tool));
      if (tools.length > 0) {
        row = { ...group, tools, bucket };
        break;
      }
    }
    rows.push(row);
  }
  const seen = new Set<string>();
  for (const bucket of bucketOrder) {
    for (const tool of listOf(policy, bucket)) {
      if (grouped.has(tool) || seen.has(tool)) continue;
      seen.add(tool);
      rows.push({ name: tool, kind: "reach", bucket, tools: [tool] });
    }
  }
  return rows;
}

// The one row that decides a tool: its group's row, its own row when the rules name it, else a
// row of its own in the deny bucket.
export function ruleRowForTool(policy: Policy, tool: string): PermissionRow {
  const rows = permissionRows(policy);
  const group = toolGroups.find((g) => g.tools.includes(tool));
  const found = rows.find((row) => (group ? row.name === group.name : row.name === tool));
  return found ?? { name: tool, kind: "reach", bucket: "deny", tools: [tool] };
}

export interface FolderRow {
  path: string;
  more: number;
  sub: string;
  canChange: boolean;
}

export function folderRow(policy: Policy, home: string | null): FolderRow {
  const roots = list(policy.roots);
  const commands = permissionRows(policy).find((row) => row.name === "Run commands");
  const reaches = commands !== undefined && commands.bucket !== "deny";
  return {
    path: roots.length > 0 ? shortenHome(roots[0]!, home) : "nowhere",
    more: Math.max(0, roots.length - 1),
    sub: reaches
      ? "Where runs start. Commands can reach past it."
      : "The only folder anything can reach",
    canChange: roots.length <= 1,
  };
}
