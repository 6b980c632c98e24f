// Hosts as the network sees them. A name with letters beyond ASCII reaches the network in its
// ASCII form ("xn--…"), which is what shows a look-alike letter for what it is: the link screen
// names a broker by it, and the consent dialog puts it beside a command or an address.

const parse = (text: string): URL | null => {
  try {
    return new URL(text);
  } catch {
    return null;
  }
};

// The host of an address (lower case, international names in their ASCII form, the port kept);
// null when it does not parse as an address with a host.
export const hostOf = (address: string | null | undefined): string | null =>
  parse((address ?? "").trim())?.host || null;

// Where a connect link connects, as the link screen shows it under the name the link claims: the
// host of the address, with the scheme when it is not https; an address that does not parse is
// shown as it came.
export function brokerHost(address: string | null): string {
  const text = (address ?? "").trim();
  const url = parse(text);
  if (!url) return text || "(no address)";
  if (!url.host) return text;
  return url.protocol === "https:" ? url.host : `${url.protocol}//${url.host}`;
}

export interface AsciiHost {
  // The name as the text has it.
  shown: string;
  ascii: string;
}

// Runs of what a host name is made of; a host is such a run with a dot in it.
const nameRun = /[\p{L}\p{M}\p{N}.-]+/gu;
const beyondAscii = /[^\x00-\x7f]/;

// Every host name in a text (a command, an address) that holds letters beyond ASCII, with its
// ASCII form, once each in the order they appear.
export function asciiHosts(text: string): AsciiHost[] {
  const found: AsciiHost[] = [];
  for (const [run] of text.matchAll(nameRun)) {
    const shown = run.replace(/^[.-]+|[.-]+$/g, "");
    if (!shown.includes(".") || !beyondAscii.test(shown)) continue;
    const ascii = parse(`http://${shown}/`)?.hostname;
    if (ascii && !beyondAscii.test(ascii) && !found.some((host) => host.shown === shown))
      found.push({ shown, ascii });
  }
  return found;
}
