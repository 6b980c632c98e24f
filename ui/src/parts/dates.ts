// Moments as the screens write them, in the person's locale (or the one given) and local time.

// The moment a stamp names; null for one that does not read as a time.
export function readTime(at: string | null | undefined): Date | null {
  if (typeof at !== "string" || at === "") return null;
  const ms = Date.parse(at);
  return Number.isNaN(ms) ? null : new Date(ms);
}

// "time": hours and minutes, two digits each, 24-hour; "long" and "short": the day and the
// month's name, in full or short; with " year", the year after them.
export type DateKind = "time" | "long" | "short" | "long year" | "short year";

const formats = new Map<string, Intl.DateTimeFormat>();

export function dateWords(date: Date, kind: DateKind, locale?: string): string {
  const key = `${locale ?? ""}|${kind}`;
  let format = formats.get(key);
  if (!format) {
    const [month, year] = kind.split(" ") as ["long" | "short", string?];
    format = new Intl.DateTimeFormat(
      locale,
      kind === "time"
        ? { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }
        : { day: "numeric", month, ...(year && { year: "numeric" }) },
    );
    formats.set(key, format);
  }
  return format.format(date);
}
