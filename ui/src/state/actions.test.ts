import { waitFor } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { ScriptedCore } from "../../dev/scriptedCore";
import { refresh, runMachineCommand, signIn } from "./actions";
import { holdBusy } from "./busy";
import { busy, pairing, status } from "./root";

describe("shared actions", () => {
  it("writes a failed command's sentence to the error line unchanged", async () => {
    window.__KELO__ = new ScriptedCore({ failures: { pause: "could not stop the worker: busy" } });
    expect(await runMachineCommand("pause")).toBe(false);
    expect(pairing.value.error).toBe("could not stop the worker: busy");
    expect(busy.value).toBe(false);
  });

  it("one command ending never clears another's busy flag", async () => {
    const core = new ScriptedCore();
    window.__KELO__ = core;
    const other = holdBusy();
    await refresh();
    expect(busy.value).toBe(true);
    other();
    expect(busy.value).toBe(false);
    expect(status.value?.paired).toBe(true);
  });

  it("refreshes once when the window returns after a sign-in", async () => {
    const core = new ScriptedCore();
    window.__KELO__ = core;
    await signIn("codex");
    expect(core.callsOf("sign_in")[0]?.args).toEqual({ runtime: "codex" });
    expect(core.callsOf("refresh")).toHaveLength(0);
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    await waitFor(() => expect(busy.value).toBe(false));
    expect(core.callsOf("refresh")).toHaveLength(1);
  });
});
