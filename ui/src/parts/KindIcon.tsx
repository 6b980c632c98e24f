// The drawings of the icon kinds, and the folder, as 16-unit line icons.
import type { JSX } from "preact";
import { LineIcon } from "../controls/Icon";
import type { IconKind } from "./tools";

export const drawings: Record<IconKind | "folder", string> = {
  shell: "M2 3h12v10H2zM4.5 6.5 6.5 8l-2 1.5M8 10.5h3",
  web: "M8 14A6 6 0 1 0 8 2a6 6 0 0 0 0 12zM2 8h12M8 2c-2 2.2-2 9.8 0 12M8 2c2 2.2 2 9.8 0 12",
  edit: "M10.5 2.5l3 3L6 13H3v-3zM9 4l3 3",
  file: "M4 1.8h5l3.5 3.5v8.9H4zM9 1.8v3.5h3.5M6 8.5h4.5M6 11h4.5",
  folder:
    "M1.8 4.2a1 1 0 0 1 1-1h3.4l1.6 1.7h5.4a1 1 0 0 1 1 1v6.9a1 1 0 0 1-1 1H2.8a1 1 0 0 1-1-1z",
};

export function KindIcon({
  kind,
  size = 16,
}: {
  kind: IconKind | "folder";
  size?: number;
}): JSX.Element {
  return <LineIcon d={drawings[kind]} size={size} weight={1.4} />;
}
