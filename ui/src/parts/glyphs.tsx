// The panel's glyphs: the bucket marks and the leading icons of rule and app rows.
import type { JSX } from "preact";
import { LineIcon } from "../controls/Icon";
import type { ToolBucket } from "../contract";

const glyphs = {
  allow: "M3.5 8.5 6.5 11.5 12.5 4.5",
  ask: "M6 6.2a2 2 0 1 1 2.8 1.8c-.5.3-.8.7-.8 1.3v.4M8 11.8v.1",
  deny: "M8 2.2a5.8 5.8 0 1 0 0 11.6A5.8 5.8 0 0 0 8 2.2zM4 12l8-8",
  folder: "M2 4.5a1 1 0 0 1 1-1h3.2l1.5 1.5H13a1 1 0 0 1 1 1V12a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1z",
  globe:
    "M8 2a6 6 0 1 0 0 12A6 6 0 0 0 8 2zM2 8h12M8 2c1.8 1.7 2.6 3.7 2.6 6S9.8 12.3 8 14M8 2C6.2 3.7 5.4 5.7 5.4 8s.8 4.3 2.6 6",
  plug: "M6 2v3M10 2v3M4.5 5h7v2.5a3.5 3.5 0 0 1-7 0zM8 11v3",
  stack: "M8 2 14 5 8 8 2 5zM2 8l6 3 6-3M2 11l6 3 6-3",
  branch: "M5 2.5v11M5 9c0-2 1.5-3 3.5-3H11M11 6a1.5 1.5 0 1 0 0-.01M5 13.5",
  code: "M5.5 4.5 2 8l3.5 3.5M10.5 4.5 14 8l-3.5 3.5",
  arrowOut: "M6 3h7v7M13 3 4 12",
  trash: "M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.6 9h5.8l.6-9",
} as const;

export type GlyphName = keyof typeof glyphs;

export function Glyph({ name, size = 16 }: { name: GlyphName; size?: number }): JSX.Element {
  return <LineIcon d={glyphs[name]} size={size} />;
}

export function BucketMark({ bucket }: { bucket: ToolBucket }): JSX.Element {
  return (
    <span class={`bucket-mark bucket-${bucket}`}>
      <Glyph name={bucket} />
    </span>
  );
}
