// Which top-level screen claims the window: the first row whose condition holds wins. Screens
// that arrive later (link approval, approvals, pairing, first run) add their rows here in order.

export type TopLevelScreen = "splash" | "panel";

export interface TopLevelInput {
  splashShown: boolean;
}

const rows: { screen: TopLevelScreen; when: (input: TopLevelInput) => boolean }[] = [
  { screen: "splash", when: (input) => input.splashShown },
];

export function topLevelScreen(input: TopLevelInput): TopLevelScreen {
  return rows.find((row) => row.when(input))?.screen ?? "panel";
}
