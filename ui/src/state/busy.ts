// The page-wide busy flag. Each machine-changing command holds it while it runs; the flag reads
// set while any holder remains, so one command ending never clears another's.
import { busy } from "./root";

let holders = 0;

export function holdBusy(): () => void {
  holders += 1;
  busy.value = true;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holders -= 1;
    busy.value = holders > 0;
  };
}

export function resetBusy(): void {
  holders = 0;
  busy.value = false;
}
