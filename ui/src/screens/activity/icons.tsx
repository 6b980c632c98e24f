// The activity screen's line icons: the four kinds of action and the folder of a run without
// an app.
import type { JSX } from "preact";
import type { IconKind } from "../approval/rules";

const paths = {
  shell: "M2 3h12v10H2zM4.5 6.5 6.5 8l-2 1.5M8 10h3",
  web: "M8 14A6 6 0 1 0 8 2a6 6 0 0 0 0 12zM2 8h12M8 2c-1.8 1.6-2.6 3.6-2.6 6s.8 4.4 2.6 6M8 2c1.8 1.6 2.6 3.6 2.6 6s-.8 4.4-2.6 6",
  edit: "M10.5 2.8l2.7 2.7-7.7 7.7-3.2.5.5-3.2zM9 4.3l2.7 2.7",
  file: "M4 1.8h5l3.2 3.2v9.2H4zM9 1.8V5h3.2M6 8.5h4M6 11h4",
  folder:
    "M1.8 4.2A1 1 0 0 1 2.8 3.2h3.4l1.5 1.6h5.5a1 1 0 0 1 1 1v6.5a1 1 0 0 1-1 1H2.8a1 1 0 0 1-1-1z",
} as const;

export type ActivityIconName = IconKind | keyof typeof paths;

export function ActivityIcon({
  name,
  size = 16,
}: {
  name: ActivityIconName;
  size?: number;
}): JSX.Element {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      stroke-width="1.4"
      stroke-linecap="round"
      stroke-linejoin="round"
    >
      <path d={paths[name]} />
    </svg>
  );
}
