import { render } from "@testing-library/preact";
import { expect, it } from "vitest";
import type { ExpressionKind } from "../store/summary";
import { Expression } from "./Expression";

it.each([
  ["ready", true, null],
  ["serving", true, ".x-stream"],
  ["paused", false, ".x-z1"],
  ["thinking", false, ".x-dot3"],
  ["connecting", false, ".x-orbit"],
  ["attention", false, ".x-bang"],
  ["gone", false, ".x-cross"],
  ["snap", false, ".x-snap"],
] as [ExpressionKind, boolean, string | null][])("draws %s", (kind, arc, slot) => {
  const { container } = render(<Expression kind={kind} />);
  const svg = container.querySelector("svg")!;
  expect(svg.getAttribute("data-expression")).toBe(kind);
  expect(svg.getAttribute("aria-hidden")).toBe("true");
  expect(svg.getAttribute("viewBox")).toBe("105 162 420 420");
  // The crescent always; the resting base arc only for kinds with an arc (snap moves its own).
  const own = Array.from(svg.children);
  expect(own[0]!.getAttribute("d")).toMatch(/^M407\.1 308\.9/);
  const restingArc = own.some(
    (c) =>
      c.getAttribute("d") === "M448.5 320 A110 110 0 0 1 448.5 480" && !c.hasAttribute("class"),
  );
  expect(restingArc).toBe(arc);
  if (slot) expect(svg.querySelector(slot)).not.toBeNull();
});
