// Paths as the page shows them: the person's own home folder (as the core reports it) as "~".
// Only that folder: another user's home, a path merely shaped like a home, and Windows paths
// stay as they are. Until the home is known nothing is shortened.
export function shortenHome(path: string, home: string | null): string {
  if (typeof home !== "string" || !home.startsWith("/")) return path;
  const own = home.replace(/\/+$/, "");
  if (own === "") return path;
  if (path === own) return "~";
  return path.startsWith(`${own}/`) ? `~${path.slice(own.length)}` : path;
}
