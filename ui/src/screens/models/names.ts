// Whether a runner already has a model, whichever way the name is written: a runner's own name
// without a tag is its "latest"; a hub model is the same under either of the hub's two host
// names, and a hub repository named without a build counts as had when any build of it is.
const hubHosts = ["hf.co/", "huggingface.co/"];

function hubRest(name: string): string | null {
  for (const host of hubHosts) if (name.startsWith(host)) return name.slice(host.length);
  return null;
}

// The one spelling of a model name: lower case, the hub's short host, ":latest" when untagged.
export function canonicalName(name: string): string {
  const lower = name.trim().toLowerCase();
  const rest = hubRest(lower);
  const whole = rest === null ? lower : `hf.co/${rest}`;
  const last = whole.slice(whole.lastIndexOf("/") + 1);
  return last.includes(":") ? whole : `${whole}:latest`;
}

export function hasModel(have: readonly string[], id: string): boolean {
  const lower = id.trim().toLowerCase();
  const rest = hubRest(lower);
  if (rest !== null && !rest.includes(":")) {
    // A repository without a build: any build of it.
    const prefix = `hf.co/${rest}:`;
    return have.some((name) => canonicalName(name).startsWith(prefix));
  }
  const wanted = canonicalName(id);
  return have.some((name) => canonicalName(name) === wanted);
}
