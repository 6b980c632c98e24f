// The README's gallery stays light: every screen under 100 KB.
import { readdirSync, statSync } from "node:fs";
import { join, resolve } from "node:path";

const dir = resolve(process.argv[2] ?? "../docs/screens");
const limit = 100 * 1024;
const heavy = readdirSync(dir)
  .filter((name) => name.endsWith(".png"))
  .filter((name) => statSync(join(dir, name)).size >= limit);
for (const name of heavy) console.error(`${name} is ${statSync(join(dir, name)).size} bytes`);
process.exit(heavy.length === 0 ? 0 : 1);
