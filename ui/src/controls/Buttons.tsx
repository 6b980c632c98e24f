// The button family, the switch, chips and the copy button.
import type { ComponentChildren, JSX } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { Icon, type IconName } from "./Icon";

type ButtonKind = "plain" | "primary" | "inline" | "danger";

export function Button(props: {
  kind?: ButtonKind;
  onPress: (event: MouseEvent) => void;
  disabled?: boolean;
  children: ComponentChildren;
  label?: string;
}): JSX.Element {
  return (
    <button
      type="button"
      class={`btn btn-${props.kind ?? "plain"}`}
      onClick={props.onPress}
      disabled={props.disabled}
      aria-label={props.label}
    >
      {props.children}
    </button>
  );
}

// Blue upper-case text on a pill; the hidden words name the thing for assistive technology.
export function GetButton(props: {
  onPress: () => void;
  disabled?: boolean;
  label: string;
  what: string;
}): JSX.Element {
  return (
    <button type="button" class="btn btn-get" onClick={props.onPress} disabled={props.disabled}>
      {props.label}
      <span class="visually-hidden"> {props.what}</span>
    </button>
  );
}

export function IconButton(props: {
  icon: IconName;
  label: string;
  tooltip?: string;
  onPress: (event: MouseEvent) => void;
  disabled?: boolean;
}): JSX.Element {
  return (
    <button
      type="button"
      class="icon-btn"
      aria-label={props.label}
      title={props.tooltip ?? props.label}
      onClick={props.onPress}
      disabled={props.disabled}
    >
      <Icon name={props.icon} size={15} />
    </button>
  );
}

export function Switch(props: {
  on: boolean;
  label: string;
  onChange: (on: boolean) => void;
  disabled?: boolean;
}): JSX.Element {
  return (
    <button
      type="button"
      role="switch"
      class="switch"
      aria-checked={props.on}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={() => props.onChange(!props.on)}
    >
      <span class="switch-knob" aria-hidden="true" />
    </button>
  );
}

export function Chip(props: {
  pressed: boolean;
  onPress: () => void;
  children: ComponentChildren;
}): JSX.Element {
  return (
    <button type="button" class="chip" aria-pressed={props.pressed} onClick={props.onPress}>
      {props.children}
    </button>
  );
}

const copiedForMs = 1500;

// Writes `text` to the clipboard; a tick and "Copied …" for a moment if that worked, nothing
// if it did not.
export function CopyButton({ text }: { text: string }): JSX.Element {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
      clearTimeout(timer.current);
    },
    [],
  );
  const copy = async () => {
    try {
      if (!navigator.clipboard) return;
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    if (!mounted.current) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), copiedForMs);
  };
  const label = `${copied ? "Copied" : "Copy"} ${text}`;
  return (
    <button type="button" class="icon-btn copy-btn" aria-label={label} title={label} onClick={copy}>
      <Icon name={copied ? "check" : "copy"} size={15} />
    </button>
  );
}
