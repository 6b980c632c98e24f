// The program's build settings the page needs, read from cmake/settings.cmake, where every fixed
// address lives. The program's build hands over its own values (a build may point a setting
// elsewhere) through the environment; the dev server and the tests read the defaults.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const settingsFile = join(dirname(fileURLToPath(import.meta.url)), "..", "cmake", "settings.cmake");

function cmakeDefault(name) {
  const text = readFileSync(settingsFile, "utf8");
  const found = new RegExp(`set\\(${name}\\s+"([^"]*)"`).exec(text);
  if (!found) throw new Error(`${name} is not set in cmake/settings.cmake`);
  return found[1];
}

// Each becomes a constant of the page's code (see src/settings.ts), as JSON; a setting the
// environment gives wins over its default.
export function pageDefines(env = process.env) {
  const setting = (name) => env[name] || cmakeDefault(name);
  return { __KELO_SERVICE_ADDRESS__: JSON.stringify(setting("KELO_SERVICE_ADDRESS")) };
}
