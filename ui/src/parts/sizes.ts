// A number that means an amount: not NaN, not infinite.
export const isAmount = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

// Model sizes and download progress: "12 GB" from 10 GB up, "4.2 GB" from 1 GB, else megabytes.
export function decimalSize(bytes: unknown): string {
  if (!isAmount(bytes) || bytes <= 0) return "";
  if (bytes >= 1e10) return `${Math.round(bytes / 1e9)} GB`;
  if (bytes >= 1e9) return `${(bytes / 1e9).toFixed(1)} GB`;
  return `${Math.max(1, Math.round(bytes / 1e6))} MB`;
}
