// How a value that came from outside (a request, an activity entry, a link) is drawn so that what
// is on screen is what was sent: the text is split into pieces the view draws one by one.
//
// - A line break (LF) stays a line break and carries a visible mark; a tab carries its own mark.
// - Runs of two or more spaces stay as they are and are shaded, so a gap reads as characters.
// - Every character that draws nothing or moves other text is shown as its code point, boxed
//   ("U+202E"), never passed through: control characters (CR, VT, NEL and the rest, so a
//   carriage return cannot pose as a line break), format characters (bidirectional controls,
//   zero-width spaces and joiners, soft hyphens, tags), line and paragraph separators, lone
//   surrogates, the default-ignorable fillers (U+115F, U+1160, U+3164, U+FFA0, variation
//   selectors) and the blank Braille pattern. A text-or-emoji selector straight after an emoji
//   is the one exception: it only picks how that emoji looks.
// - A word that mixes letters of two look-alike scripts (Latin, Greek, Cyrillic, Armenian,
//   Cherokee) has its foreign letters shown as code points too ("g[U+0456]thub"): the word's
//   own script is the one most of its letters are in (Latin when that is even).
// - In code (commands, paths) each stretch of right-to-left letters is isolated on its own, so
//   it reads the right way round but cannot swap the order of the operators around it.
export type Piece =
  | { kind: "text" | "gap" | "rtl"; text: string }
  | { kind: "escape"; text: string }
  | { kind: "break" | "tab" };

const hidden = /[\p{Cc}\p{Cf}\p{Cs}\p{Zl}\p{Zp}\p{Default_Ignorable_Code_Point}\u2800]/u;
const emojiBase = /[\p{Extended_Pictographic}#*0-9]/u;
const rightToLeft =
  /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}\p{Script=Hanifi_Rohingya}]/u;
const mark = /\p{M}/u;

const lookAlikeScripts = ["Latin", "Greek", "Cyrillic", "Armenian", "Cherokee"].map(
  (name) => new RegExp(`\\p{Script=${name}}`, "u"),
);
const wordChar = /[\p{L}\p{M}\p{N}]/u;

// The look-alike script of a letter, by its place in the list; -1 for any other character.
const scriptOf = (char: string) => lookAlikeScripts.findIndex((script) => script.test(char));

// The positions of the letters foreign to the word they stand in: the word's own script is the
// one most of its letters are in (Latin when that is even).
function foreignLetters(chars: string[]): Set<number> {
  const foreign = new Set<number>();
  for (let start = 0, end = 0; start < chars.length; start = end + 1) {
    const counts = [0, 0, 0, 0, 0];
    for (end = start; end < chars.length && wordChar.test(chars[end]!); end += 1) {
      const script = scriptOf(chars[end]!);
      if (script >= 0) counts[script]! += 1;
    }
    if (counts.filter(Boolean).length < 2) continue;
    const own = counts.indexOf(Math.max(...counts));
    for (let i = start; i < end; i += 1) {
      const script = scriptOf(chars[i]!);
      if (script >= 0 && script !== own) foreign.add(i);
    }
  }
  return foreign;
}

// "U+202E": the code point in upper-case hex, at least four digits.
export const codePointName = (char: string): string =>
  "U+" + char.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0");

const shownAsIs = (char: string, before: string | undefined): boolean =>
  !hidden.test(char) ||
  ((char === "\uFE0E" || char === "\uFE0F") && before !== undefined && emojiBase.test(before));

const isLetterRtl = (char: string) => rightToLeft.test(char) && !hidden.test(char);

// The pieces of `value`; `code` isolates right-to-left stretches (for commands and paths).
export function faithfulPieces(value: string, code = false): Piece[] {
  const chars = Array.from(value);
  const foreign = foreignLetters(chars);
  const pieces: Piece[] = [];
  const addText = (kind: "text" | "gap" | "rtl", text: string) => {
    const last = pieces.at(-1);
    if (kind === "text" && last?.kind === "text") last.text += text;
    else pieces.push({ kind, text });
  };
  let i = 0;
  while (i < chars.length) {
    const char = chars[i]!;
    if (char === "\n") {
      pieces.push({ kind: "break" });
      i += 1;
    } else if (char === "\t") {
      pieces.push({ kind: "tab" });
      i += 1;
    } else if (char === " ") {
      let end = i;
      while (chars[end] === " ") end += 1;
      addText(end - i > 1 ? "gap" : "text", " ".repeat(end - i));
      i = end;
    } else if (!shownAsIs(char, chars[i - 1]) || foreign.has(i)) {
      pieces.push({ kind: "escape", text: codePointName(char) });
      i += 1;
    } else if (code && isLetterRtl(char)) {
      // The stretch ends at its last right-to-left letter (or mark on one); spaces inside join
      // the words of one phrase, anything else ends it.
      let end = i + 1;
      let j = end;
      while (j < chars.length) {
        const next = chars[j]!;
        if (isLetterRtl(next) || (mark.test(next) && !hidden.test(next))) end = j += 1;
        else if (next === " ") j += 1;
        else break;
      }
      addText("rtl", chars.slice(i, end).join(""));
      i = end;
    } else {
      addText("text", char);
      i += 1;
    }
  }
  return pieces;
}

// The same text on one plain line (for a desktop notification): hidden characters as their
// code points, every other character as it is.
export const showHidden = (value: string): string =>
  faithfulPieces(value)
    .map((piece) => ("text" in piece ? piece.text : piece.kind === "break" ? "\n" : "\t"))
    .join("");

// The first character of a name that draws as itself, in upper case, for a letter tile; a
// bidirectional control in front of a name must not reach the tile (or the line it sits on).
export function initialOf(name: string, fallback = "?"): string {
  const chars = Array.from(name);
  const first = chars.find((char, i) => char.trim() !== "" && shownAsIs(char, chars[i - 1]));
  return (first ?? fallback).toUpperCase();
}
