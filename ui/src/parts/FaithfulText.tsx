// Draws a value that came from outside exactly as sent (see faithful.ts), isolated from the
// text around it so it can never reorder its neighbours. Code (commands, paths, keys) runs left
// to right; words (a description, a name) take their direction from their first letter.
import type { JSX } from "preact";
import { faithfulPieces } from "./faithful";
import "./faithful.css";

export function FaithfulText(props: {
  value: string;
  code?: boolean;
  // Within a sentence: a line break shows its mark without breaking the line, and the value
  // wraps where the sentence wraps (in a row's one line, it stays on that line).
  inline?: boolean;
}): JSX.Element {
  const { value, code = false, inline = false } = props;
  const pieces = faithfulPieces(value, code).map((piece, index) => {
    switch (piece.kind) {
      case "text":
        return piece.text;
      case "gap":
        return (
          <span class="ft-gap" key={index}>
            {piece.text}
          </span>
        );
      case "rtl":
        return (
          <bdi dir="rtl" key={index}>
            {piece.text}
          </bdi>
        );
      case "escape":
        return (
          <span class="ft-esc" key={index}>
            {piece.text}
          </span>
        );
      case "break":
        return (
          <span class="ft-mark" key={index}>
            {inline ? "↵" : "↵\n"}
          </span>
        );
      case "tab":
        return (
          <span class="ft-mark" key={index}>
            {"⇥\t"}
          </span>
        );
    }
  });
  const classes = ["faithful", code ? "mono" : "", inline ? "ft-inline" : ""]
    .filter(Boolean)
    .join(" ");
  return (
    <bdi class={classes} dir={code ? "ltr" : "auto"}>
      {pieces}
    </bdi>
  );
}
