import { act, fireEvent, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { aiScenarios } from "../../../dev/aisScenarios";
import { copy } from "../../../dev/scenarios";
import type { Status } from "../../contract";
import { createNavigation } from "../../shell/navigation";
import { Panel } from "../../shell/Panel";
import { renderIn, storeWithStatus } from "../../testing/store";

const rowNames = (card: Element) =>
  [...card.querySelectorAll(".row-name")].map((n) => n.textContent);

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

function panelWith(record: Status) {
  const made = storeWithStatus(record);
  stops.push(made.store.start());
  const nav = createNavigation();
  renderIn(made.store, <Panel navigation={nav} />);
  return { ...made, nav };
}

describe("the AIs tab", () => {
  it("lists Ollama, then a signed-out Codex, with the default and the warn tag", () => {
    const record: Status = {
      ...copy(aiScenarios.ais!),
      runtimes: [aiScenarios.ais!.runtimes[0]!, aiScenarios.ais!.runtimes[2]!],
    };
    panelWith(record);
    const tab = document.getElementById("status-ai-panel")!;
    const [list, more] = [...tab.querySelectorAll(".card")];
    expect(rowNames(list!)).toEqual(["Ollama", "Codex CLI"]);
    const [ollama, codex] = [...list!.querySelectorAll(".row")];
    expect(within(ollama as HTMLElement).getByText("Default")).toBeTruthy();
    expect(within(ollama as HTMLElement).getByText("llama3.1:8b")).toBeTruthy();
    expect(within(codex as HTMLElement).getByText("Needs signing in").className).toContain("warn");
    expect(within(codex as HTMLElement).queryByText("Default")).toBeNull();
    expect(rowNames(more!)).toEqual(["Add more"]);
  });

  it("offers nothing before the machine has said what it has", () => {
    panelWith(null as unknown as Status);
    expect(document.getElementById("status-ai-panel")!.querySelector(".row")).toBeNull();
  });

  it("offers the supported agents when none is here", () => {
    const { core, store } = panelWith(copy(aiScenarios["no-ais"]!));
    const tab = document.getElementById("status-ai-panel")!;
    expect(rowNames(tab)).toEqual(["Claude Code", "Codex CLI", "Ollama"]);
    expect(within(tab).queryByText("Add more")).toBeNull();
    fireEvent.click(within(tab).getByRole("button", { name: /^Get\s*Ollama$/ }));
    expect(core.callsOf("open_url")[0]!.args).toEqual({ url: "https://ollama.com/" });
    expect(store.errorLine.value).toBeNull();
  });
});

it("counts the agents not here on AI subscriptions and lists the installed ones under Yours", () => {
  const { nav } = panelWith(copy(aiScenarios["no-ais"]!));
  act(() => nav.open({ kind: "ai-subscriptions", tab: "available" }));
  // The header, with the serving expression whatever the machine's state, sits above the tab
  // row and outside the scrolling body.
  const header = document.querySelector(".subpage-header")!;
  expect(
    within(header as HTMLElement).getByRole("heading", { name: "AI subscriptions" }),
  ).toBeTruthy();
  expect(
    header.querySelector(".ai-head-tile [data-expression]")!.getAttribute("data-expression"),
  ).toBe("serving");
  const tabRow = document.querySelector(".tab-row")!;
  expect(header.compareDocumentPosition(tabRow) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  expect(document.querySelector(".panel-body .strip")).toBeNull();
  const cells = [...header.querySelectorAll(".strip-cell")].map((c) =>
    [...c.children].map((e) => e.textContent),
  );
  expect(cells).toEqual([
    ["Known", "7", "not on this computer"],
    ["Ready", "3", "can be served here"],
    ["Costs", "Nothing", "to add one"],
  ]);
  expect(screen.getAllByText("Not supported yet")).toHaveLength(4);
  fireEvent.click(screen.getByRole("tab", { name: "Yours" }));
  expect(screen.getByText(/Nothing here yet\. Anything you install from Available/)).toBeTruthy();
  fireEvent.click(screen.getByRole("tab", { name: "Available" }));
  fireEvent.click(screen.getByRole("button", { name: /^Grok CLI/ }));
  expect(screen.getByRole("button", { name: "AI subscriptions" })).toBeTruthy();
});

describe("the AI page", () => {
  it("keeps the guide's chosen step while the page is open, through another view and back", () => {
    const { nav } = panelWith(copy(aiScenarios.ais!));
    act(() => nav.open({ kind: "ai-page", runtime: "codex", from: "home" }));
    const current = () =>
      screen
        .getAllByRole("button", { name: /^Step / })
        .find((b) => b.getAttribute("aria-current"))!
        .getAttribute("aria-label");
    expect(current()).toBe("Step 2, Sign in");
    fireEvent.click(screen.getByRole("button", { name: /^Step 1, Install/ }));
    fireEvent.click(screen.getByRole("button", { name: "Overview" }));
    fireEvent.click(screen.getByRole("button", { name: "Set up" }));
    expect(current()).toBe("Step 1, Install, done");
    // A page opened afresh picks again.
    act(() => nav.back());
    act(() => nav.open({ kind: "ai-page", runtime: "codex", from: "home" }));
    fireEvent.click(screen.getByRole("button", { name: "Set up" }));
    expect(current()).toBe("Step 2, Sign in");
  });

  it("hides the default choice of a signed-out agent the policy prefers", () => {
    const record = copy(aiScenarios.ais!);
    record.policy!.preferRuntime = "codex";
    const { nav } = panelWith(record);
    act(() => nav.open({ kind: "ai-page", runtime: "codex", from: "home" }));
    fireEvent.click(screen.getByRole("button", { name: "Overview" }));
    expect(screen.queryByText("For apps")).toBeNull();
    expect(screen.getByText("No")).toBeTruthy();
    act(() => nav.back());
    act(() => nav.open({ kind: "ai-page", runtime: "claude-code", from: "home" }));
    expect(screen.getByText("Your default AI")).toBeTruthy();
  });

  it("installs Claude Code, moves to signing in, and shows it installed after the next check", async () => {
    const { core, store, nav } = panelWith(copy(aiScenarios["no-ais"]!));
    act(() => nav.open({ kind: "ai-page", runtime: "claude-code", from: "home" }));
    expect(screen.getByRole("button", { name: "Get it", pressed: true })).toBeTruthy();
    expect(screen.getByText("How to get it")).toBeTruthy();
    expect(screen.getByText("Install Claude Code")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: /^Install/ }));
    await waitFor(() => expect(screen.getByText("Sign in to Claude Code")).toBeTruthy());
    expect(core.callsOf("install_cli").map((c) => c.args)).toEqual([{ runtime: "claude-code" }]);
    expect(core.callsOf("refresh")).toHaveLength(0);

    // The agent is installed meanwhile, signed out; coming back to the window checks again.
    core.status = {
      ...core.status!,
      unusable: [{ id: "claude-code", displayName: "Claude Code", authHint: null }],
    };
    act(() => void window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(core.callsOf("refresh")).toHaveLength(1));
    await waitFor(() =>
      expect(screen.getByRole("button", { name: "Step 1, Install, done" })).toBeTruthy(),
    );
    // The step shown stays where the person left it.
    expect(screen.getByText("Sign in to Claude Code")).toBeTruthy();
    expect(screen.getByText("Finish setting it up")).toBeTruthy();
    expect(store.busy.value).toBe(false);
  });

  it("shows a failed install on the error line and stays on the step", async () => {
    const { core, store, nav } = panelWith(copy(aiScenarios["no-ais"]!));
    core.failures.install_cli = "Couldn't open a terminal: no such file";
    act(() => nav.open({ kind: "ai-page", runtime: "codex", from: "home" }));
    fireEvent.click(screen.getByRole("button", { name: /^Install/ }));
    await waitFor(() =>
      expect(store.errorLine.value).toBe("Couldn't open a terminal: no such file"),
    );
    expect(screen.getByText("Install Codex CLI")).toBeTruthy();
  });

  it("shows an agent this computer can't serve as coming soon", () => {
    const { nav } = panelWith(copy(aiScenarios.ais!));
    act(() => nav.open({ kind: "ai-page", runtime: "cursor-agent", from: "home" }));
    expect(screen.getByRole("button", { name: "Get it", pressed: true })).toBeTruthy();
    expect(screen.getByText("Coming soon")).toBeTruthy();
    expect(screen.getByText(/This machine can't serve Cursor yet\./)).toBeTruthy();
    expect(screen.getByText(/Signing in happens in Cursor's own terminal/)).toBeTruthy();
  });

  it("makes an AI the default and picks a model, remembering the view for the next page", async () => {
    const { core, nav } = panelWith(copy(aiScenarios.ais!));
    act(() => nav.open({ kind: "ai-page", runtime: "ollama", from: "home" }));
    fireEvent.click(screen.getByRole("button", { name: /Make this your default/ }));
    await waitFor(() => expect(screen.getByText("Your default AI")).toBeTruthy());
    expect(core.callsOf("set_policy")[0]!.args).toEqual({
      change: { kind: "preferRuntime", runtime: "ollama" },
    });

    fireEvent.click(
      screen.getByRole("button", { name: "Model when a run names none: llama3.1:8b. Change it." }),
    );
    expect(screen.getByRole("button", { name: "Models", pressed: true })).toBeTruthy();
    expect(screen.getByText("Models on this machine")).toBeTruthy();
    // The first list picks the default; the second, below it, is what each takes on disk.
    fireEvent.click(screen.getAllByText("qwen2.5-coder:7b")[0]!);
    await waitFor(() => expect(core.callsOf("set_policy")).toHaveLength(2));
    expect(core.callsOf("set_policy")[1]!.args).toEqual({
      change: { kind: "defaultModel", runtime: "ollama", model: "qwen2.5-coder:7b" },
    });
    await waitFor(() => expect(screen.getByText(/or one that isn't here — get/)).toBeTruthy());

    act(() => nav.back());
    act(() => nav.open({ kind: "ai-page", runtime: "claude-code", from: "home" }));
    // Claude Code has no models view: it shows its first view.
    expect(screen.getByRole("button", { name: "Overview", pressed: true })).toBeTruthy();
    expect(screen.getByText("Information")).toBeTruthy();
  });

  it("shows the permission rows for an AI installed here, and changes a rule there", async () => {
    const { core, nav } = panelWith(copy(aiScenarios.ais!));
    act(() => nav.open({ kind: "ai-page", runtime: "claude-code", from: "home" }));
    fireEvent.click(screen.getByRole("button", { name: "Permissions" }));
    const group = screen.getByRole("region", { name: "What it may do here" });
    fireEvent.click(within(group).getAllByRole("button")[0]!);
    fireEvent.click(screen.getByRole("option", { name: /Never/ }));
    await waitFor(() => expect(core.callsOf("set_policy")).toHaveLength(1));
    expect(core.callsOf("set_policy")[0]!.args).toMatchObject({
      change: { kind: "tools", to: "deny" },
    });
  });
});

it(
  "lists what a runner stores with the total, and removes a model after its confirm sheet",
  { timeout: 20000 },
  async () => {
    const { core, nav, store } = panelWith(copy(aiScenarios.ais!));
    act(() => nav.open({ kind: "ai-page", runtime: "ollama", from: "home" }));
    fireEvent.click(screen.getByRole("button", { name: "Models" }));
    const stored = screen.getByText("Stored on this computer").closest(".group")! as HTMLElement;
    // 4.9 GB and 4.7 GB; phi-3:mini reports no size.
    expect(within(stored).getByText("9.6 GB in all")).toBeTruthy();
    expect(rowNames(stored)).toEqual(["llama3.1:8b", "qwen2.5-coder:7b", "phi-3:mini"]);
    expect(within(stored).getByText("Size not reported")).toBeTruthy();

    fireEvent.click(within(stored).getByRole("button", { name: /^Remove\s*qwen2.5-coder:7b$/ }));
    const sheet = screen.getByRole("alertdialog", { name: "Remove qwen2.5-coder:7b?" });
    expect(sheet.textContent).toContain("Ollama deletes it from this computer, freeing 4.7 GB.");
    fireEvent.click(within(sheet).getByRole("button", { name: "Keep it" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(core.callsOf("remove_model")).toHaveLength(0);

    fireEvent.click(within(stored).getByRole("button", { name: /^Remove\s*qwen2.5-coder:7b$/ }));
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Remove" }),
    );
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(core.callsOf("remove_model")[0]!.args).toEqual({
      runtime: "ollama",
      model: "qwen2.5-coder:7b",
    });
    await waitFor(() => expect(within(stored).getByText("4.9 GB in all")).toBeTruthy());
    expect(rowNames(stored)).toEqual(["llama3.1:8b", "phi-3:mini"]);

    // A runner that refuses says so on the error line.
    core.failures.remove_model = "Couldn't reach Ollama. Is it running?";
    fireEvent.click(within(stored).getByRole("button", { name: /^Remove\s*phi-3:mini$/ }));
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Remove" }),
    );
    await waitFor(() =>
      expect(store.errorLine.value).toBe("Couldn't reach Ollama. Is it running?"),
    );
  },
);
