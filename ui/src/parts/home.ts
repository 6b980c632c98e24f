// Paths as the page shows them: the home folder as "~".
// "/home/<name>" and "/Users/<name>" at the start of a path become "~"; other paths stay.
const homePrefix = /^\/(?:Users|home)\/[^/]+(?=\/|$)/;
export const shortenHome = (path: string): string => path.replace(homePrefix, "~");
