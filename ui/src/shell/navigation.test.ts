import { describe, expect, it } from "vitest";
import { entry } from "../../dev/activityScenarios";
import { createNavigation, tabDomId, type SubPageRoute } from "./navigation";

const pages: Record<SubPageRoute["kind"], SubPageRoute> = {
  "activity-item": { kind: "activity-item", entry: entry({}) },
  "app-page": { kind: "app-page", appId: "app-notes", tab: "overview" },
  "ai-subscriptions": { kind: "ai-subscriptions", tab: "available" },
  "ai-page": { kind: "ai-page", runtime: "claude-code", from: "home" },
  "model-search": { kind: "model-search", runtime: "ollama" },
  "model-detail": { kind: "model-detail", runtime: "ollama", model: "llama3.1:8b", tab: "get" },
};
const page = (kind: SubPageRoute["kind"]) => pages[kind];
const kinds = (nav: ReturnType<typeof createNavigation>) => nav.stack.value.map((p) => p.kind);

describe("navigation", () => {
  it("starts on Home, on AIs or on Apps right after a pairing", () => {
    expect(createNavigation().tabs.value.status).toBe("ai");
    expect(createNavigation({ startOnApps: true }).tabs.value.status).toBe("apps");
    expect(createNavigation().section.value).toBe("status");
  });

  it("stacks the AI pages and the model pages; back uncovers the one beneath", () => {
    const nav = createNavigation();
    nav.open(page("ai-subscriptions"));
    nav.open(page("ai-page"));
    nav.open(page("model-search"));
    nav.open(page("model-detail"));
    expect(kinds(nav)).toEqual(["ai-subscriptions", "ai-page", "model-search", "model-detail"]);
    nav.update({ ...pages["model-detail"], tab: "about" } as SubPageRoute);
    expect(nav.top.value).toMatchObject({ kind: "model-detail", tab: "about" });
    nav.back();
    expect(nav.top.value?.kind).toBe("model-search");
  });

  it("opens an app page or an activity item alone", () => {
    const nav = createNavigation();
    nav.open(page("ai-page"));
    nav.open(page("app-page"));
    expect(kinds(nav)).toEqual(["app-page"]);
    nav.open(page("activity-item"));
    expect(kinds(nav)).toEqual(["activity-item"]);
  });

  it("closes every sub-page when a section is chosen, keeping tab choices", () => {
    let left = 0;
    const nav = createNavigation({ onLeaveSubPages: () => (left += 1) });
    nav.chooseSection("settings");
    expect(left).toBe(0);
    nav.chooseTab("status", "apps");
    nav.open(page("app-page"));
    nav.chooseSection("activity");
    expect(nav.stack.value).toEqual([]);
    expect(nav.section.value).toBe("activity");
    expect(nav.tabs.value.status).toBe("apps");
    expect(left).toBe(1);
  });

  it.each([
    ["settings", "rules", "settings-rules"],
    ["about-notes", "Get It Now!", "about-notes-get-it-now-"],
    ["more-ai", "--yours--", "more-ai--yours-"],
  ])("names tab %s / %s", (row, tab, id) => {
    expect(tabDomId(row, tab)).toBe(id);
  });
});
