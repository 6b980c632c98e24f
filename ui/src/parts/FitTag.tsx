// How a build sits in this computer's memory: a short word, read out as a sentence.
import type { JSX } from "preact";
import type { Fit } from "../contract";
import "./fit.css";

const words: Record<Fit, { word: string; said: string }> = {
  fits: { word: "Fits", said: "Fits this computer's memory" },
  tight: { word: "Tight", said: "Only just fits this computer's memory" },
  "too big": { word: "Too big", said: "Too big for this computer's memory" },
};

export function FitTag({ fit }: { fit: Fit | null | undefined }): JSX.Element | null {
  if (!fit || !(fit in words)) return null;
  const { word, said } = words[fit];
  return (
    <span class="fit-tag" data-fit={fit} title={said}>
      <span aria-hidden="true">{word}</span>
      <span class="visually-hidden">{said}</span>
    </span>
  );
}
