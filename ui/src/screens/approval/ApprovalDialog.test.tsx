import { act, fireEvent, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { approvalRequests } from "../../../dev/approvalScenarios";
import { ScriptedCore } from "../../../dev/scriptedCore";
import type { ApprovalRequest } from "../../contract";
import { advance, mountPage } from "../../testing/page";

const settle = () => advance(0);

let core: ScriptedCore;

beforeEach(async () => {
  core = new ScriptedCore();
  await mountPage(core);
});

afterEach(() => {
  vi.useRealTimers();
});

async function ask(request: ApprovalRequest) {
  act(() => core.emit("kelo://approval", request));
  await settle();
}

const press = async (name: string | RegExp) => {
  fireEvent.click(screen.getByRole("button", { name }));
  await settle();
};

const answers = () => core.callsOf("answer_approval").map((c) => c.args);

describe("approval dialog", () => {
  it("shows a long command cut at 140 with Show more, then the whole command", async () => {
    const request = approvalRequests.longCommand;
    await ask(request);
    const dialog = screen.getByRole("dialog", { name: "Wants to run a command" });
    expect(document.activeElement).toBe(screen.getByRole("heading", { level: 1 }));
    expect(dialog.textContent).toContain("Sketch Pad");
    expect(dialog.textContent).toContain("Permission");
    const shown = request.input.command;
    const value = document.getElementById("approval-subject")!;
    expect(value.textContent).toBe(shown.slice(0, 140) + "…");
    const toggle = screen.getByRole("button", { name: "Show more" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    await press("Show more");
    expect(value.textContent).toBe(shown);
    expect(screen.getByRole("button", { name: "Hide command" }).getAttribute("aria-expanded")).toBe(
      "true",
    );
    expect(dialog.textContent).toContain("Inside ~/projects/site only");
  });

  it("keeps the command behind Show command when a description leads", async () => {
    await ask(approvalRequests.described);
    expect(document.getElementById("approval-subject")!.textContent).toBe("Rebuild the site");
    expect(document.querySelector(".facts-command")).toBeNull();
    await press("Show command");
    expect(document.querySelector(".facts-command")!.textContent).toBe(
      "rm -rf build && npm run build",
    );
  });

  it("opens What was sent with the details list and says whether it is open", async () => {
    await ask(approvalRequests.longCommand);
    const list = document.getElementById("approval-details")!;
    expect(list.hidden).toBe(true);
    await press("What was sent");
    expect(list.hidden).toBe(false);
    expect(screen.getByRole("button", { name: "Hide details" }).getAttribute("aria-expanded")).toBe(
      "true",
    );
    const rows = [...list.querySelectorAll(".sent-row")].map((r) => r.textContent);
    expect(rows).toContain("Gives up after120s");
    expect(rows.at(-1)).toBe("Sent bySketch Pad");
  });

  it.each([
    ["ticked", true, true],
    ["not ticked", false, false],
  ])(
    "allowing a folder with the box %s sends remember %s and no Allowed screen",
    async (_, tick, remember) => {
      await ask(approvalRequests.folder);
      expect(screen.getByText("Write, edit, run: asks you every time")).toBeTruthy();
      if (tick)
        fireEvent.click(screen.getByRole("checkbox", { name: "Don’t ask again for this folder" }));
      await press("Allow this folder");
      expect(answers()).toEqual([{ approvalId: "a-folder", decision: "allow", remember }]);
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(screen.queryByRole("heading", { name: "Allowed" })).toBeNull();
      expect(core.callsOf("activity").length).toBeGreaterThan(1);
    },
  );

  it("Not now on a ticked folder sends deny without remember", async () => {
    await ask(approvalRequests.folder);
    fireEvent.click(screen.getByRole("checkbox"));
    await press("Not now");
    expect(answers()).toEqual([{ approvalId: "a-folder", decision: "deny", remember: false }]);
  });

  it("Allow once sends remember false and returns to the app that asked", async () => {
    await ask(approvalRequests.read);
    await press("Allow once");
    expect(answers()).toEqual([{ approvalId: "a-read", decision: "allow", remember: false }]);
    expect(screen.getByRole("heading", { name: "Allowed" })).toBeTruthy();
    expect(screen.getByText("Notes can carry on. The next call asks again.")).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Go back to Notes" }));
    await press("Go back to Notes");
    expect(core.callsOf("go_back")).toHaveLength(1);
    expect(screen.queryByRole("heading", { name: "Allowed" })).toBeNull();
  });

  it("a new request covers the Allowed screen, which comes back after it", async () => {
    await ask(approvalRequests.read);
    await press("Allow once");
    await ask({ ...approvalRequests.described, app: "" });
    expect(screen.getByRole("dialog").textContent).toContain("An app you paired");
    await press("Not now");
    expect(screen.getByRole("heading", { name: "Allowed" })).toBeTruthy();
    await press("Stay here");
    expect(core.callsOf("go_back")).toHaveLength(0);
    expect(screen.queryByRole("heading", { name: "Allowed" })).toBeNull();
  });

  it("a newer request replaces the shown one with fresh toggles", async () => {
    await ask(approvalRequests.folder);
    fireEvent.click(screen.getByRole("checkbox"));
    await ask({ ...approvalRequests.folder, approvalId: "a-folder-2" });
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(false);
    // The newer dialog takes the focus to its own title.
    expect(document.activeElement).toBe(screen.getByRole("heading", { level: 1 }));
    await press("Allow this folder");
    expect(answers()).toEqual([{ approvalId: "a-folder-2", decision: "allow", remember: false }]);
  });

  it("leaves with its own id only, and dismissing the window denies", async () => {
    await ask(approvalRequests.read);
    act(() => core.emit("kelo://approval-gone", "someone-else"));
    await settle();
    expect(screen.getByRole("dialog")).toBeTruthy();
    act(() => core.emit("kelo-dismissed", null));
    await settle();
    expect(answers()).toEqual([{ approvalId: "a-read", decision: "deny", remember: false }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByRole("heading", { name: "Allowed" })).toBeNull();

    await ask(approvalRequests.longCommand);
    act(() => core.emit("kelo://approval-gone", "a-long"));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(answers()).toHaveLength(1);
  });

  it("a request without input shows that nothing was sent", async () => {
    await ask({
      approvalId: "bare",
      runId: "r",
      tool: "Mystery",
      input: null,
      cwd: "",
      kind: "tool",
      app: "",
    });
    expect(screen.getByText("(nothing was sent)")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Wants to do something here" })).toBeTruthy();
  });
});
