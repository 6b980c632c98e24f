import { expect, it } from "vitest";
import { decimalSize } from "./sizes";

it.each([
  [0, ""],
  [-5, ""],
  [Number.NaN, ""],
  [Infinity, ""],
  [400_000, "1 MB"],
  [999_400_000, "999 MB"],
  [1_000_000_000, "1.0 GB"],
  [4_200_000_000, "4.2 GB"],
  [9_940_000_000, "9.9 GB"],
  [10_000_000_000, "10 GB"],
  [19_600_000_000, "20 GB"],
])("decimal size of %s is %j", (bytes, text) => expect(decimalSize(bytes)).toBe(text));
