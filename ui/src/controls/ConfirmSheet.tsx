// A question that must be answered before anything else: a modal alert dialog rising from the
// bottom over a scrim. The screen that shows it renders the panel behind it inert.
import type { JSX } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { listen } from "../listen";

let nextId = 0;

// Where focus goes when a sheet has closed: its opener if still in the page, else the first back
// button, else the first bottom-navigation button.
function returnFocus(opener: HTMLElement | null): void {
  if (document.querySelector('[role="alertdialog"]')) return;
  const target =
    (opener && opener.isConnected ? opener : null) ??
    document.querySelector<HTMLElement>("[data-back-button]") ??
    document.querySelector<HTMLElement>("[data-bottom-nav] button");
  target?.focus({ preventScroll: true });
}

export function ConfirmSheet(props: {
  title: string;
  detail: string;
  verb: string;
  working: string;
  keep: string;
  opener: HTMLElement | null;
  busy: boolean;
  onKeep: () => void;
  onConfirm: () => void;
}): JSX.Element {
  const sheet = useRef<HTMLDivElement>(null);
  const keepButton = useRef<HTMLButtonElement>(null);
  const [ids] = useState(() => {
    nextId += 1;
    return { title: `sheet-title-${nextId}`, detail: `sheet-detail-${nextId}` };
  });
  // The opener, or whatever had focus when the sheet opened.
  const opener = useRef<HTMLElement | null>(
    props.opener ?? (document.activeElement as HTMLElement | null),
  );
  const busy = useRef(props.busy);
  busy.current = props.busy;

  const home = () => (busy.current ? sheet.current : keepButton.current);

  useLayoutEffect(() => {
    keepButton.current?.focus({ preventScroll: true });
    return () => {
      const from = opener.current;
      requestAnimationFrame(() => returnFocus(from));
    };
  }, []);

  // Focus that leaves the sheet comes back to it.
  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      const target = event.target as Node | null;
      if (sheet.current && target && !sheet.current.contains(target)) {
        home()?.focus({ preventScroll: true });
      }
    };
    return listen(document, "focusin", onFocusIn);
  }, []);

  // Buttons that turn disabled drop focus to the body; keep it in the sheet.
  useEffect(() => {
    if (!sheet.current?.contains(document.activeElement)) home()?.focus({ preventScroll: true });
  }, [props.busy]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      if (!busy.current) props.onKeep();
      return;
    }
    if (event.key === "Tab") {
      const focusable = Array.from(
        sheet.current?.querySelectorAll<HTMLElement>("button:not(:disabled)") ?? [],
      );
      if (focusable.length === 0) {
        event.preventDefault();
        sheet.current?.focus({ preventScroll: true });
        return;
      }
      const at = focusable.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey
        ? (at - 1 + focusable.length) % focusable.length
        : (at + 1) % focusable.length;
      event.preventDefault();
      focusable[next]!.focus({ preventScroll: true });
    }
  };

  return (
    <div class="sheet-layer">
      <div class="scrim" aria-hidden="true" />
      <div
        ref={sheet}
        class="sheet"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={ids.title}
        aria-describedby={ids.detail}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <h2 id={ids.title} class="sheet-title">
          {props.title}
        </h2>
        <p id={ids.detail} class="sheet-detail">
          {props.detail}
        </p>
        <div class="sheet-buttons">
          <button
            type="button"
            ref={keepButton}
            class="btn btn-plain"
            disabled={props.busy}
            onClick={props.onKeep}
          >
            {props.keep}
          </button>
          <button
            type="button"
            class="btn btn-danger"
            disabled={props.busy}
            onClick={props.onConfirm}
          >
            {props.busy ? props.working : props.verb}
          </button>
        </div>
      </div>
    </div>
  );
}
