// Line icons the AI and model screens use, drawn like the panel's own 16-unit icons.
import type { JSX } from "preact";
import { LineIcon } from "../controls/Icon";

const paths = {
  plus: "M8 3v10M3 8h10",
  terminal: "M2 3h12v10H2zM4.5 6l2 2-2 2M8 10.5h3.5",
  globe:
    "M8 14.5A6.5 6.5 0 1 0 8 1.5a6.5 6.5 0 0 0 0 13zM1.5 8h13M8 1.5c-2.2 2.4-2.2 10.6 0 13M8 1.5c2.2 2.4 2.2 10.6 0 13",
  close: "M4.5 4.5l7 7M11.5 4.5l-7 7",
} as const;

export type AiIconName = keyof typeof paths;

export function AiIcon({ name, size = 16 }: { name: AiIconName; size?: number }): JSX.Element {
  return <LineIcon d={paths[name]} size={size} />;
}
