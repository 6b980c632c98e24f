import { act, fireEvent, screen, waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { ScriptedCore } from "../../dev/scriptedCore";
import { copy, scenarios } from "../../dev/scenarios";
import type { Policy, Status } from "../contract";
import { renderIn, storeWithStatus } from "../testing/store";
import { MachineRulesNote, PermissionRows } from "./PermissionRows";

let stop: (() => void) | undefined;
afterEach(() => stop?.());

function show(
  policy: Partial<Policy> | null,
  options: { editing?: boolean; failure?: string } = {},
) {
  const record: Status = copy(scenarios.ready!);
  record.policy = policy === null ? null : { ...record.policy!, ...policy };
  const core = new ScriptedCore({ status: record });
  if (options.failure) core.failures.set_policy = options.failure;
  const made = storeWithStatus(record, core);
  stop = made.store.start();
  renderIn(
    made.store,
    <div class="card">
      <PermissionRows editing={options.editing ?? true} />
      <MachineRulesNote />
    </div>,
  );
  return made;
}

const picker = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}: `) });

describe("permission rows", () => {
  it("changes only the tools of the list that decided the row, and shows the new record", async () => {
    const { core } = show({ allowTools: ["Read"], askTools: ["Glob", "Bash"], denyTools: [] });
    expect(picker("Read and search files").textContent).toBe("Always");
    fireEvent.click(picker("Read and search files"));
    fireEvent.click(screen.getByRole("option", { name: "Never allowed" }));
    expect(core.callsOf("set_policy").map((c) => c.args)).toEqual([
      { change: { kind: "tools", tools: ["Read"], to: "deny" } },
    ]);
    // Glob stays asked, so the group now reads from the ask list.
    await waitFor(() => expect(picker("Read and search files").textContent).toBe("Ask first"));
  });

  it("keeps one picker open at a time", () => {
    show({});
    fireEvent.click(picker("Change files"));
    fireEvent.click(picker("Use the web"));
    expect(screen.getAllByRole("listbox").map((l) => l.getAttribute("aria-label"))).toEqual([
      "Use the web",
    ]);
  });

  it("puts a failed change on the error line and keeps showing the record's rule", async () => {
    const { store } = show(
      { askTools: [], denyTools: ["Bash"] },
      { failure: "Couldn't save the rules: disk full" },
    );
    fireEvent.click(picker("Run commands"));
    fireEvent.click(screen.getByRole("option", { name: "Always allowed" }));
    await waitFor(() => expect(store.errorLine.value).toBe("Couldn't save the rules: disk full"));
    expect(picker("Run commands").textContent).toBe("Never");
    expect(store.busy.value).toBe(false);
  });

  it("shows the folder row with its count, sub-line and Change… only for one root", async () => {
    const { core } = show({ roots: ["/home/sam/a", "/srv/b"], allowTools: ["Bash"] });
    // Shortened once the core has said whose home this is.
    await waitFor(() => expect(screen.getByText("~/a").parentElement!.textContent).toBe("~/a +1"));
    expect(screen.getByText("Where runs start. Commands can reach past it.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Change…" })).toBeNull();

    core.pickedRoot = "/home/sam/Work";
    await act(() => {
      core.emit("kelo://status", {
        ...core.status!,
        policy: { ...core.status!.policy!, roots: ["/srv/b"] },
      });
    });
    fireEvent.click(screen.getByRole("button", { name: "Change…" }));
    await waitFor(() => expect(screen.getByText("~/Work")).toBeTruthy());
    expect(core.callsOf("pick_root")).toHaveLength(1);
  });

  it("reads the bucket sentences without editing, and Nothing at all. without rules", () => {
    show({ askTools: ["browser_click"] }, { editing: false });
    expect(screen.queryAllByRole("button")).toEqual([]);
    expect(screen.getByText("browser_click").closest(".row")!.textContent).toContain(
      "Only if you say yes",
    );
    expect(screen.getByText(/^You set these, here\./)).toBeTruthy();
  });

  it("without rules reads Nothing at all. and leaves the note out", () => {
    show(null);
    expect(screen.getByText("Nothing at all.")).toBeTruthy();
    expect(screen.queryByText(/^You set these/)).toBeNull();
  });
});
