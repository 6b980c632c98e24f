// How the page's folders may lean on each other, read from the sources themselves: a feature
// folder under screens/ stands alone (it may use the shell's route types, the store, controls and
// shared parts, never another feature); the shared layers (parts, controls, glyph) never reach
// up into the screens; and no chain of relative imports comes back to where it started.
import { describe, expect, it } from "vitest";

type Sources = Record<string, string>;

// Every module a source names: static imports and exports (type-only ones too, since
// they tie the folders together as much), side-effect imports and dynamic imports.
const importsOf = (source: string): string[] => {
  const found: string[] = [];
  const forms = [
    /^\s*(?:import|export)\b[^'"`;]*?\bfrom\s*["']([^"']+)["']/gm,
    /^\s*import\s*["']([^"']+)["']/gm,
    /\bimport\(\s*["']([^"']+)["']\s*\)/g,
  ];
  for (const form of forms) for (const match of source.matchAll(form)) found.push(match[1]!);
  return found;
};

// "./screens/approval/store.ts" and "../../parts/faithful" from it: the file it names, if it is
// one of `sources` (with or without its extension, or a folder's index).
function resolve(from: string, name: string, sources: Sources): string | null {
  if (!name.startsWith(".")) return null;
  const parts = from.split("/").slice(0, -1);
  for (const step of name.split("/")) {
    if (step === "..") parts.pop();
    else if (step !== ".") parts.push(step);
  }
  const path = parts.join("/");
  const tries = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"].map((end) => path + end);
  return tries.find((candidate) => candidate in sources) ?? null;
}

function importGraph(sources: Sources): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const [file, source] of Object.entries(sources)) {
    const targets = importsOf(source)
      .map((name) => resolve(file, name, sources))
      .filter((target): target is string => target !== null);
    graph.set(file, [...new Set(targets)]);
  }
  return graph;
}

const featureOf = (file: string) => /^\.\/screens\/([^/]+)\//.exec(file)?.[1] ?? null;
const shared = /^\.\/(parts|controls|glyph)\//;

// Each import that breaks the layering, as "from -> to".
function layeringFaults(graph: Map<string, string[]>): string[] {
  const faults: string[] = [];
  for (const [file, targets] of graph) {
    for (const target of targets) {
      const feature = featureOf(file);
      const reached = featureOf(target);
      if (feature && reached && feature !== reached) faults.push(`${file} -> ${target}`);
      if (shared.test(file) && target.startsWith("./screens/")) faults.push(`${file} -> ${target}`);
    }
  }
  return faults;
}

// Each cycle of imports, once, starting at its first file in sorted order.
function importCycles(graph: Map<string, string[]>): string[] {
  const cycles = new Set<string>();
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (file: string) => {
    state.set(file, "open");
    path.push(file);
    for (const target of graph.get(file) ?? []) {
      if (state.get(target) === "open") {
        const loop = path.slice(path.indexOf(target));
        const first = loop.indexOf([...loop].sort()[0]!);
        const turned = [...loop.slice(first), ...loop.slice(0, first)];
        cycles.add([...turned, turned[0]].join(" -> "));
      } else if (!state.has(target)) visit(target);
    }
    path.pop();
    state.set(file, "done");
  };
  for (const file of [...graph.keys()].sort()) if (!state.has(file)) visit(file);
  return [...cycles];
}

describe("layering rules", () => {
  const clean: Sources = {
    "./shell/App.tsx": 'import { Dialog } from "../screens/approval/Dialog";',
    "./screens/approval/Dialog.tsx": [
      'import { useStore } from "../../store/root";',
      'import type { Navigation } from "../../shell/navigation";',
      'import { Row } from "../../controls/Blocks";',
      'import "./approval.css";',
    ].join("\n"),
    "./store/root.ts": 'import { createApprovalStore } from "../screens/approval/store";',
    "./screens/approval/store.ts": 'export { isRecord } from "../../store/shared";',
    "./store/shared.ts": "export const isRecord = () => true;",
    "./shell/navigation.ts": "export type Navigation = object;",
    "./controls/Blocks.tsx": 'import { FaithfulText } from "../parts/FaithfulText";',
    "./parts/FaithfulText.tsx": 'import { faithfulPieces } from "./faithful";',
    "./parts/faithful.ts": "export const faithfulPieces = () => [];",
  };

  it.each([
    ["clean folders", {}, [], []],
    [
      "a feature reaching into another",
      { "./screens/approval/Dialog.tsx": 'import { appName } from "../pairing/Marks";' },
      ["./screens/approval/Dialog.tsx -> ./screens/pairing/Marks.tsx"],
      [],
    ],
    [
      "a type taken from another feature",
      { "./screens/apps/Page.tsx": 'import type { Run } from "../activity/rules";' },
      ["./screens/apps/Page.tsx -> ./screens/activity/rules.ts"],
      [],
    ],
    [
      "a shared part leaning on a screen, lazily",
      { "./parts/faithful.ts": 'const later = () => import("../screens/approval/store");' },
      ["./parts/faithful.ts -> ./screens/approval/store.ts"],
      [],
    ],
    [
      "a control leaning on a screen",
      { "./controls/Blocks.tsx": 'export { Dots } from "../screens/approval/Dialog";' },
      ["./controls/Blocks.tsx -> ./screens/approval/Dialog.tsx"],
      ["./controls/Blocks.tsx -> ./screens/approval/Dialog.tsx -> ./controls/Blocks.tsx"],
    ],
    [
      "a cycle through the store",
      { "./store/shared.ts": 'import { useStore } from "./root";' },
      [],
      [
        "./screens/approval/store.ts -> ./store/shared.ts -> ./store/root.ts -> ./screens/approval/store.ts",
      ],
    ],
  ] as [string, Sources, string[], string[]][])("%s", (_, change, faults, cycles) => {
    const extra: Sources = {
      "./screens/pairing/Marks.tsx": "export const appName = () => '';",
      "./screens/apps/Page.tsx": "export {};",
      "./screens/activity/rules.ts": "export type Run = object;",
    };
    const graph = importGraph({ ...clean, ...extra, ...change });
    expect(layeringFaults(graph)).toEqual(faults);
    expect(importCycles(graph)).toEqual(cycles);
  });
});

describe("the page's own sources", () => {
  const sources = import.meta.glob<string>(["./**/*.ts", "./**/*.tsx"], {
    query: "?raw",
    import: "default",
    eager: true,
  });
  const graph = importGraph(sources);

  it("are read whole, imports and all", () => {
    expect(graph.get("./shell/App.tsx")).toContain("./screens/approval/ApprovalDialog.tsx");
    expect(graph.get("./screens/approval/ApprovalDialog.tsx")).toContain("./store/root.ts");
    expect(graph.size).toBeGreaterThan(100);
  });

  it("keep every feature folder apart and the shared layers below the screens", () => {
    expect(layeringFaults(graph)).toEqual([]);
  });

  it("import one another without a cycle", () => {
    expect(importCycles(graph)).toEqual([]);
  });
});
