// The product mark: a crescent and the sliver beside it, in a 24-unit square.
import type { JSX } from "preact";

export function ProductMark({ size = 24 }: { size?: number }): JSX.Element {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" role="img" aria-label="Kelo">
      <path
        fill="currentColor"
        d="M18.125 7.039A8.6 8.6 0 1 0 18.125 16.961A6 6 0 0 1 18.125 7.039Z"
      />
      <path
        fill="currentColor"
        d="M19.925 7.039A8.6 8.6 0 0 1 19.925 16.961A6 6 0 0 0 19.925 7.039Z"
      />
    </svg>
  );
}
