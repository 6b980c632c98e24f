// The building blocks every screen composes: groups of cards of rows, notes, the error line,
// the strip, the empty state and the progress bar.
import type { ComponentChildren, JSX } from "preact";
import { Icon, type IconName } from "./Icon";

export function Group(props: {
  title?: string;
  aside?: ComponentChildren;
  children: ComponentChildren;
  note?: ComponentChildren;
}): JSX.Element {
  return (
    <section class="group" aria-label={props.title}>
      {props.title !== undefined && (
        <div class="group-head">
          <h2>{props.title}</h2>
          {props.aside !== undefined && <div class="group-aside">{props.aside}</div>}
        </div>
      )}
      <div class="card">{props.children}</div>
      {props.note !== undefined && <p class="note">{props.note}</p>}
    </section>
  );
}

export function Card({ children }: { children: ComponentChildren }): JSX.Element {
  return <div class="card">{children}</div>;
}

export interface RowProps {
  lead?: ComponentChildren;
  name: ComponentChildren;
  sub?: ComponentChildren;
  // A sub-line that carries a condition or a warning wraps rather than being cut.
  wrapSub?: boolean;
  // Trailing items, in the order the screen asks for them.
  trail?: ComponentChildren;
  onPress?: () => void;
  disabled?: boolean;
  label?: string;
  // An item of a list rather than a row of a card.
  item?: boolean;
}

// A row; when pressable, its whole area is one button while its own trailing controls stay
// pressable on their own.
export function Row(props: RowProps): JSX.Element {
  const body = (
    <>
      {props.lead !== undefined && <span class="row-lead">{props.lead}</span>}
      <span class="row-main">
        <span class="row-name">{props.name}</span>
        {props.sub !== undefined && props.sub !== "" && (
          <span class={props.wrapSub ? "row-sub row-sub-wrap" : "row-sub"}>{props.sub}</span>
        )}
      </span>
    </>
  );
  const Box = props.item ? "li" : "div";
  return (
    <Box class={props.onPress ? "row row-pressable" : "row"}>
      {props.onPress ? (
        <button
          type="button"
          class="row-button"
          onClick={props.onPress}
          disabled={props.disabled}
          aria-label={props.label}
        >
          {body}
        </button>
      ) : (
        <div class="row-button">{body}</div>
      )}
      {props.trail !== undefined && <span class="row-trail">{props.trail}</span>}
    </Box>
  );
}

export function InfoRow({ name, value }: { name: string; value: ComponentChildren }): JSX.Element {
  return (
    <div class="info-row">
      <span class="info-key">{name}</span>
      <span class="info-value">{value}</span>
    </div>
  );
}

export function LetterTile({ name }: { name: string }): JSX.Element {
  return (
    <span class="letter-tile" aria-hidden="true">
      {name.trim().charAt(0).toUpperCase()}
    </span>
  );
}

export function Note({ children }: { children: ComponentChildren }): JSX.Element {
  return <p class="note">{children}</p>;
}

export function HighlightNote({ children }: { children: ComponentChildren }): JSX.Element {
  return <div class="highlight-note">{children}</div>;
}

// The page's one error line: an alert for assistive technology.
export function ErrorLine({ message }: { message: string | null }): JSX.Element {
  return (
    <div class="error-slot" role="alert">
      {message && <p class="error-line">{message}</p>}
    </div>
  );
}

export interface StripCellProps {
  caption: string;
  value: string;
  line: string;
}

export function Strip({ cells }: { cells: StripCellProps[] }): JSX.Element {
  return (
    <dl class="strip">
      {cells.map((cell) => (
        <div class="strip-cell" key={cell.caption}>
          <dt class="strip-caption">{cell.caption}</dt>
          <dd class={/^[\d.,]+$/.test(cell.value) ? "strip-value" : "strip-value strip-word"}>
            {cell.value}
          </dd>
          <dd class="strip-line">{cell.line}</dd>
        </div>
      ))}
    </dl>
  );
}

export function ProgressBar(props: { percent?: number | null; label: string }): JSX.Element {
  const known = typeof props.percent === "number" && Number.isFinite(props.percent);
  const percent = known ? Math.max(0, Math.min(100, props.percent!)) : 0;
  return (
    <div
      class={known ? "progress" : "progress progress-sweep"}
      role="progressbar"
      aria-label={props.label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={known ? Math.round(percent) : undefined}
    >
      <div class="progress-bar" style={known ? { width: `${percent}%` } : undefined} />
    </div>
  );
}

export function EmptyState(props: {
  icon: IconName;
  title: string;
  body: ComponentChildren;
  centred?: boolean;
}): JSX.Element {
  return (
    <div class={props.centred ? "empty-state empty-centred" : "empty-state"}>
      <span class="empty-tile" aria-hidden="true">
        <Icon name={props.icon} size={24} />
      </span>
      <h2 class="empty-title">{props.title}</h2>
      <p class="empty-body">{props.body}</p>
    </div>
  );
}
