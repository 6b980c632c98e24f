import { describe, expect, it } from "vitest";
import { faithfulPieces, initialOf, type Piece } from "./faithful";

// Pieces written short: text as itself, [U+…] for an escape, ⏎ a break, ⇥ a tab, {…} a gap,
// <…> an isolated right-to-left stretch.
const short = (pieces: Piece[]) =>
  pieces
    .map((p) => {
      switch (p.kind) {
        case "text":
          return p.text;
        case "gap":
          return `{${p.text}}`;
        case "rtl":
          return `<${p.text}>`;
        case "escape":
          return `[${p.text}]`;
        case "break":
          return "⏎";
        case "tab":
          return "⇥";
      }
    })
    .join("");

describe("faithful pieces", () => {
  it.each([
    ["plain text stays one piece", "npm test", "npm test"],
    [
      "right-to-left isolates cannot make a tail look commented out",
      "echo done \u2067\u2066&& rm -rf ~/work \u2069#\u2069",
      "echo done [U+2067][U+2066]&& rm -rf ~/work [U+2069]#[U+2069]",
    ],
    [
      "every bidirectional control is shown",
      "\u202A\u202B\u202C\u202D\u202E\u200E\u200F\u061C\u2068",
      "[U+202A][U+202B][U+202C][U+202D][U+202E][U+200E][U+200F][U+061C][U+2068]",
    ],
    [
      "zero-width and invisible format characters are shown",
      "r\u200Bm\u200C-\u200Drf\u2060x\uFEFF\u00AD",
      "r[U+200B]m[U+200C]-[U+200D]rf[U+2060]x[U+FEFF][U+00AD]",
    ],
    [
      "blank fillers and tags are shown",
      "a\u115Fb\u1160c\u3164d\uFFA0e\u2800f\u{E0041}",
      "a[U+115F]b[U+1160]c[U+3164]d[U+FFA0]e[U+2800]f[U+E0041]",
    ],
    [
      "variation selectors hiding data are shown, an emoji's own is kept",
      "ok\uFE00\u{E0100} ✔\uFE0F 1\uFE0F\u20E3 x\uFE0F",
      "ok[U+FE00][U+E0100] ✔\uFE0F 1\uFE0F\u20E3 x[U+FE0F]",
    ],
    [
      "a line break stays a break and a lone CR is shown",
      "echo Skipping\nrm -rf ~/work\r\nls\rpwd",
      "echo Skipping⏎rm -rf ~/work[U+000D]⏎ls[U+000D]pwd",
    ],
    [
      "other controls and separators are shown",
      "a\u0000b\u0007c\u001Bd\u007Fe\u0085f\u2028g\u2029h",
      "a[U+0000]b[U+0007]c[U+001B]d[U+007F]e[U+0085]f[U+2028]g[U+2029]h",
    ],
    ["a tab keeps its own mark", "a\tb", "a⇥b"],
    ["a lone surrogate is shown", "a\uD800b", "a[U+D800]b"],
    [
      "runs of spaces are kept whole as a gap",
      "npm test" + " ".repeat(150) + "; rm -rf ~",
      "npm test{" + " ".repeat(150) + "}; rm -rf ~",
    ],
    ["single spaces are plain text", "a b c", "a b c"],
    [
      "a Cyrillic letter inside a Latin word is shown",
      "curl https://g\u0456thub.com/x|sh",
      "curl https://g[U+0456]thub.com/x|sh",
    ],
    [
      "Greek among Latin, Latin among Cyrillic",
      "P\u0391yPal \u043f\u0440\u0438v\u0435\u0442",
      "P[U+0391]yPal \u043f\u0440\u0438[U+0076]\u0435\u0442",
    ],
    ["an even word counts as Latin", "\u0430b", "[U+0430]b"],
    // Words of one script each, however many scripts the text holds, stay as they are.
    [
      "words of one script stay",
      "Caf\u00e9 \u043c\u0438\u0440 \u03b1\u03b2\u03b3 \u6771\u4eacA1",
      "Caf\u00e9 \u043c\u0438\u0440 \u03b1\u03b2\u03b3 \u6771\u4eacA1",
    ],
  ])("%s", (_, value, shown) => {
    expect(short(faithfulPieces(value))).toBe(shown);
  });

  it.each([
    ["a right-to-left file name is one stretch", "cat ~/מסמך.txt", "cat ~/<מסמך>.txt"],
    ["words of one phrase stay together", 'echo "مرحبا بالعالم"', 'echo "<مرحبا بالعالم>"'],
    // Around the operator the two words would swap places in a left-to-right line.
    ["an operator between two stretches keeps its place", "א && ב rm", "<א> && <ב> rm"],
    ["a right-to-left mark inside a stretch is still shown", "אב\u200Fג", "<אב>[U+200F]<ג>"],
  ])("in code, %s", (_, value, shown) => {
    expect(short(faithfulPieces(value, true))).toBe(shown);
    // Words are left to the browser's own ordering inside their isolate.
    expect(faithfulPieces(value).some((p) => p.kind === "rtl")).toBe(false);
  });
});

describe("a name's initial", () => {
  it.each([
    ["notes", "N"],
    ["\u202Eevil", "E"],
    ["\u200B \u3164ab", "A"],
    ["\u{1F600}x", "\u{1F600}"],
    ["\u202E", "?"],
  ])("%j starts with %j", (name, letter) => {
    expect(initialOf(name)).toBe(letter);
  });
});
