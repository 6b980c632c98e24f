// The program's build settings the page needs, read from cmake/settings.cmake, where every fixed
// address lives and where KELO_PAGE_SETTINGS names the ones the page is built with. The program's
// build hands over its own values (a build may point a setting elsewhere) through the
// environment; the dev server and the tests read the defaults.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const settingsFile = join(dirname(fileURLToPath(import.meta.url)), "..", "cmake", "settings.cmake");

function cmakeSet(name) {
  const text = readFileSync(settingsFile, "utf8");
  const found = new RegExp(`set\\(${name}\\s+([^)]*)\\)`).exec(text);
  if (!found) throw new Error(`${name} is not set in cmake/settings.cmake`);
  return found[1];
}

function cmakeDefault(name) {
  const found = /^"([^"]*)"/.exec(cmakeSet(name));
  if (!found) throw new Error(`${name} in cmake/settings.cmake has no quoted default`);
  return found[1];
}

// The names of the settings the page is built with.
export const pageSettingNames = () => cmakeSet("KELO_PAGE_SETTINGS").trim().split(/\s+/);

// Each becomes a constant of the page's code (see src/settings.ts), as JSON; a setting the
// environment gives wins over its default.
export function pageDefines(env = process.env) {
  return Object.fromEntries(
    pageSettingNames().map((name) => [
      `__${name}__`,
      JSON.stringify(env[name] || cmakeDefault(name)),
    ]),
  );
}
