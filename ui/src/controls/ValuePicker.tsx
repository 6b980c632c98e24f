// A small pill showing the current option's short word; it opens a list box of the options,
// under the button or, near the window's bottom, above it.
import type { JSX } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { Icon } from "./Icon";
import { onListKey } from "./listKeys";
import { useOutsidePress } from "./outsidePress";

export interface PickerOption<V extends string> {
  value: V;
  word: string;
  sentence: string;
}

// Below this much room under the button, the list opens upward.
const roomNeededBelow = 150;

let nextId = 0;

export function ValuePicker<V extends string>(props: {
  value: V;
  options: PickerOption<V>[];
  label: string;
  disabled?: boolean;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onChoose: (value: V) => void;
}): JSX.Element {
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const [upward, setUpward] = useState(false);
  const [listId] = useState(() => `picker-${++nextId}`);
  const current = props.options.find((option) => option.value === props.value);

  useLayoutEffect(() => {
    if (!props.open || !button.current) return;
    const below = window.innerHeight - button.current.getBoundingClientRect().bottom;
    setUpward(below < roomNeededBelow);
    const options = list.current?.querySelectorAll<HTMLElement>('[role="option"]');
    const at = Math.max(
      0,
      props.options.findIndex((option) => option.value === props.value),
    );
    options?.[at]?.focus({ preventScroll: true });
  }, [props.open]);

  useOutsidePress(
    props.open,
    () => [button.current, list.current],
    () => props.onOpenChange(false),
  );

  const close = () => {
    props.onOpenChange(false);
    button.current?.focus({ preventScroll: true });
  };
  const choose = (value: V) => {
    props.onChoose(value);
    close();
  };

  return (
    <span class={props.open ? "picker picker-open" : "picker"}>
      <button
        type="button"
        ref={button}
        class="picker-button"
        aria-haspopup="listbox"
        aria-expanded={props.open}
        aria-controls={props.open ? listId : undefined}
        aria-label={`${props.label}: ${current?.word ?? ""}`}
        disabled={props.disabled}
        onClick={() => props.onOpenChange(!props.open)}
      >
        {current?.word}
        <Icon name="chevronDown" size={12} />
      </button>
      {props.open && (
        <div
          id={listId}
          ref={list}
          role="listbox"
          aria-label={props.label}
          class={upward ? "picker-list picker-up" : "picker-list"}
          onKeyDown={(event) =>
            onListKey(
              event,
              list.current,
              "option",
              close,
              () => props.onOpenChange(false),
              (at) => choose(props.options[at]!.value),
            )
          }
        >
          {props.options.map((option) => {
            const selected = option.value === props.value;
            return (
              <div
                role="option"
                key={option.value}
                tabIndex={-1}
                aria-selected={selected}
                class="picker-option"
                onClick={() => choose(option.value)}
              >
                <span class="picker-tick" aria-hidden="true">
                  {selected && <Icon name="check" size={14} />}
                </span>
                <span>{option.sentence}</span>
              </div>
            );
          })}
        </div>
      )}
    </span>
  );
}
