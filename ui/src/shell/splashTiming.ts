// When the splash may open: once the status and the activity are in and a short wait has
// passed, or after five seconds whatever happened.
export const splashTimes = {
  wait: 1600,
  reducedWait: 450,
  giveUp: 5000,
  leave: 460,
} as const;

export function splashOpens(input: {
  statusLoaded: boolean;
  activityLoaded: boolean;
  waited: boolean;
  gaveUp: boolean;
}): boolean {
  return (input.statusLoaded && input.activityLoaded && input.waited) || input.gaveUp;
}

export function prefersReducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}
