// A menu of actions behind a three-dot button. It keeps inside the part of the panel's scrolling
// body that shows (and inside the window's width), closes when scrolled out of it, and hands its button to the chosen action so that whatever
// the action opens can return focus there.
import type { JSX } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { Icon, type IconName } from "./Icon";
import { onListKey } from "./listKeys";
import { useOutsidePress } from "./outsidePress";

export interface MenuItem {
  id: string;
  label: string;
  icon?: IconName;
  danger?: boolean;
  ruled?: boolean;
  disabled?: boolean;
}

const margin = 6;
const gap = 4;

// What scrolls the body: the body itself, or, at large text sizes where the body no longer
// scrolls on its own, the column it sits in (with the bottom navigation fixed at its foot).
function scrollerOf(body: Element): Element {
  for (let at: Element | null = body; at; at = at.parentElement) {
    if (/^(auto|scroll|overlay)$/.test(getComputedStyle(at).overflowY)) return at;
  }
  return body;
}

// The box a menu must stay inside: the part of the panel's scrolling body that shows, in the
// window and clear of a bottom navigation that sits over it; else the window.
function bounds(from: Element): { top: number; bottom: number; scroller: Element | null } {
  const body = from.closest("[data-scroll-body]");
  if (!body) return { top: 0, bottom: window.innerHeight, scroller: null };
  const scroller = scrollerOf(body);
  const own = body.getBoundingClientRect();
  const shows = scroller.getBoundingClientRect();
  const top = Math.max(own.top, shows.top, 0);
  let bottom = Math.min(own.bottom, shows.bottom, window.innerHeight);
  const nav = scroller.querySelector("[data-bottom-nav]")?.getBoundingClientRect();
  if (nav && nav.top < bottom && nav.bottom > top) bottom = nav.top;
  return { top, bottom, scroller };
}

// How far a menu right-aligned at `right` moves right so that its left edge stays `margin`
// inside the window.
const shiftAcross = (right: number, menuWidth: number): number =>
  Math.max(0, margin - (right - menuWidth));

// Where the menu goes: below the button unless it does not fit there and there is more room
// above; then shifted so it stays `margin` inside the box. Answers the menu's top in the
// same coordinates as the rectangles.
export function placeMenu(
  button: { top: number; bottom: number },
  menuHeight: number,
  box: { top: number; bottom: number },
): { top: number; upward: boolean } {
  const below = box.bottom - button.bottom;
  const above = button.top - box.top;
  const upward = below < menuHeight + margin && above > below;
  let top = upward ? button.top - gap - menuHeight : button.bottom + gap;
  if (top + menuHeight > box.bottom - margin) top = box.bottom - margin - menuHeight;
  if (top < box.top + margin) top = box.top + margin;
  return { top, upward };
}

export function RowMenu(props: {
  label: string;
  items: MenuItem[];
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onChoose: (id: string, button: HTMLElement) => void;
  variant?: "row" | "bar";
}): JSX.Element {
  const anchor = useRef<HTMLSpanElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ top: number; upward: boolean; shift: number } | null>(null);

  useLayoutEffect(() => {
    if (!props.open) {
      setPlace(null);
      return;
    }
    const buttonEl = button.current!;
    const menuEl = menu.current!;
    const box = bounds(buttonEl);
    const rect = buttonEl.getBoundingClientRect();
    const placed = placeMenu(rect, menuEl.offsetHeight, box);
    const anchorBox = anchor.current!.getBoundingClientRect();
    const shift = shiftAcross(anchorBox.right, menuEl.offsetWidth);
    setPlace({ top: placed.top - anchorBox.top, upward: placed.upward, shift });
    menuEl.querySelector<HTMLElement>('[role="menuitem"]')?.focus({ preventScroll: true });

    // One frame after opening, start watching the body's scrolling.
    const { scroller } = box;
    if (!scroller) return;
    const onScroll = () => {
      const edge = bounds(buttonEl);
      const own = menuEl.getBoundingClientRect();
      if (own.top < edge.top - 1 || own.bottom > edge.bottom + 1) props.onOpenChange(false);
    };
    const frame = requestAnimationFrame(() => scroller.addEventListener("scroll", onScroll));
    return () => {
      cancelAnimationFrame(frame);
      scroller.removeEventListener("scroll", onScroll);
    };
  }, [props.open]);

  useOutsidePress(
    props.open,
    () => [button.current, menu.current],
    () => props.onOpenChange(false),
  );

  const close = () => {
    props.onOpenChange(false);
    button.current?.focus({ preventScroll: true });
  };
  const choose = (item: MenuItem) => {
    if (item.disabled) return;
    close();
    props.onChoose(item.id, button.current!);
  };
  const onButtonKey = (event: KeyboardEvent) => {
    if (!props.open && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
      event.preventDefault();
      props.onOpenChange(true);
    }
  };

  const bar = props.variant === "bar";
  return (
    <span ref={anchor} class={`menu-anchor${props.open ? " menu-open" : ""}`}>
      <button
        type="button"
        ref={button}
        class={bar ? "icon-btn menu-button" : "menu-button menu-button-row"}
        aria-haspopup="menu"
        aria-expanded={props.open}
        aria-label={props.label}
        title={bar ? props.label : undefined}
        onClick={() => props.onOpenChange(!props.open)}
        onKeyDown={onButtonKey}
      >
        <Icon name="more" size={15} />
      </button>
      {props.open && (
        <div
          ref={menu}
          role="menu"
          aria-label={props.label}
          class={`menu${place?.upward ? " menu-up" : ""}`}
          style={{
            top: place ? `${place.top}px` : "0px",
            right: place?.shift ? `${-place.shift}px` : undefined,
            opacity: place ? undefined : 0,
          }}
          onKeyDown={(event) =>
            onListKey(
              event,
              menu.current,
              "menuitem",
              close,
              () => props.onOpenChange(false),
              (at) => choose(props.items[at]!),
            )
          }
        >
          {props.items.map((item) => (
            <div
              role="menuitem"
              key={item.id}
              tabIndex={-1}
              aria-disabled={item.disabled || undefined}
              class={`menu-item${item.danger ? " menu-danger" : ""}${
                item.danger || item.ruled ? " menu-ruled" : ""
              }`}
              onClick={() => choose(item)}
            >
              {item.icon && <Icon name={item.icon} />}
              <span>{item.label}</span>
            </div>
          ))}
        </div>
      )}
    </span>
  );
}
