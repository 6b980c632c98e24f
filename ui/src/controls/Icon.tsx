// Simple 16-unit line icons used across the panel.
import type { JSX } from "preact";

const paths = {
  home: "M2.5 7.2 8 2.8l5.5 4.4V13a.5.5 0 0 1-.5.5H10V9.5H6v4H3a.5.5 0 0 1-.5-.5z",
  activity: "M1.5 8.5h3l2-5 3 9 2-4h3",
  clock: "M8 14.2A6.2 6.2 0 1 0 8 1.8a6.2 6.2 0 0 0 0 12.4zM8 4.6V8l2.4 1.6",
  settings:
    "M8 10.2a2.2 2.2 0 1 0 0-4.4 2.2 2.2 0 0 0 0 4.4zM8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4",
  refresh: "M13.2 6.5A5.5 5.5 0 0 0 3 5.2M2.8 9.5A5.5 5.5 0 0 0 13 10.8M3 2.2v3h3M13 13.8v-3h-3",
  more: "",
  chevronLeft: "M10 3 5 8l5 5",
  chevronRight: "M6 3l5 5-5 5",
  chevronDown: "M4 6l4 4 4-4",
  check: "M3 8.5 6.5 12 13 4.5",
  copy: "M5.5 5.5V3a1 1 0 0 1 1-1H13a1 1 0 0 1 1 1v6.5a1 1 0 0 1-1 1h-2.5M3 5.5h6.5a1 1 0 0 1 1 1V13a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V6.5a1 1 0 0 1 1-1z",
  pause: "M5.5 3v10M10.5 3v10",
  play: "M5 3v10l8-5z",
  restart: "M13 8a5 5 0 1 1-1.5-3.6M13 2.5V5h-2.5",
  power: "M8 1.8V8M4.6 4a5 5 0 1 0 6.8 0",
  screen: "M2 3h12v8H2zM6 14h4M8 11v3",
} as const;

export type IconName = keyof typeof paths;

// One 16-unit line drawing in the text's colour; screens keep their own tables of drawings.
export function LineIcon({
  d,
  size = 16,
  weight = 1.5,
}: {
  d: string;
  size?: number;
  weight?: number;
}): JSX.Element {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      stroke-width={weight}
      stroke-linecap="round"
      stroke-linejoin="round"
    >
      <path d={d} />
    </svg>
  );
}

export function Icon({ name, size = 16 }: { name: IconName; size?: number }): JSX.Element {
  if (name === "more") {
    return (
      <svg width={size} height={size} viewBox="0 0 16 16" aria-hidden="true" fill="currentColor">
        <circle cx="3.5" cy="8" r="1.3" />
        <circle cx="8" cy="8" r="1.3" />
        <circle cx="12.5" cy="8" r="1.3" />
      </svg>
    );
  }
  return <LineIcon d={paths[name]} size={size} />;
}
