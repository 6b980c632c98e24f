// The expression glyph: the crescent, the base arc, and one moving figure per kind. Drawn over
// the box from (105, 162), 420 units square, in the current text colour.
import type { JSX } from "preact";
import type { ExpressionKind } from "../store/summary";

export const crescent = "M407.1 308.9 A158 158 0 1 0 407.1 491.1 A116 116 0 0 1 407.1 308.9 Z";
export const baseArc = "M448.5 320 A110 110 0 0 1 448.5 480";

const withArc: ReadonlySet<ExpressionKind> = new Set(["ready", "serving"]);

function Arc(props: { class?: string; width?: number; stroke?: string }): JSX.Element {
  return (
    <path
      class={props.class}
      d={baseArc}
      fill="none"
      stroke={props.stroke ?? "currentColor"}
      stroke-width={props.width ?? 17}
      stroke-linecap="round"
    />
  );
}

function Slot({ kind }: { kind: ExpressionKind }): JSX.Element | null {
  switch (kind) {
    case "serving":
      return (
        <path
          class="x-stream"
          d="M475.3 290.3 A150 150 0 0 1 475.3 509.7"
          fill="none"
          stroke="currentColor"
          stroke-width="15"
          stroke-linecap="round"
          stroke-dasharray="0.1 31"
        />
      );
    case "paused":
      return (
        <g fill="none" stroke="currentColor" stroke-linecap="round" stroke-linejoin="round">
          <path class="x-z x-z1" d="M444 372 H496 L444 436 H496" stroke-width="20" />
          <path class="x-z x-z2" d="M492 300 H522 L492 338 H522" stroke-width="15" />
        </g>
      );
    case "thinking":
      return (
        <g fill="currentColor">
          <circle class="x-dot x-dot1" cx="463.1" cy="336.9" r="21" />
          <circle class="x-dot x-dot2" cx="483" cy="400" r="21" />
          <circle class="x-dot x-dot3" cx="463.1" cy="463.1" r="21" />
        </g>
      );
    case "attention":
      return (
        <g class="x-bang" fill="currentColor">
          <line
            x1="490"
            y1="312"
            x2="490"
            y2="414"
            stroke="currentColor"
            stroke-width="46"
            stroke-linecap="round"
          />
          <circle cx="490" cy="484" r="28" />
        </g>
      );
    case "connecting":
      return (
        <g class="x-orbit">
          <Arc width={41} stroke="var(--glyph-gap, #141210)" />
          <Arc />
        </g>
      );
    case "gone":
      return (
        <g>
          <Arc class="x-gone-arc" />
          <path
            class="x-cross"
            d="M442 364 L514 436 M514 364 L442 436"
            fill="none"
            stroke="currentColor"
            stroke-width="24"
            stroke-linecap="round"
          />
        </g>
      );
    case "snap":
      return <Arc class="x-snap" />;
    default:
      return null;
  }
}

export function Expression(props: { kind: ExpressionKind; size?: number }): JSX.Element {
  const size = props.size ?? 44;
  return (
    <svg
      class="expression"
      width={size}
      height={size}
      viewBox="105 162 420 420"
      overflow="visible"
      aria-hidden="true"
      data-expression={props.kind}
    >
      <path d={crescent} fill="currentColor" />
      {withArc.has(props.kind) && <Arc />}
      <Slot kind={props.kind} />
    </svg>
  );
}
