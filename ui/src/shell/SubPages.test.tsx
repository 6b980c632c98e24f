import { act, fireEvent, screen } from "@testing-library/preact";
import { expect, it } from "vitest";
import { scenarios } from "../../dev/scenarios";
import { renderIn, storeWithStatus } from "../testing/store";
import { createNavigation } from "./navigation";
import { Panel } from "./Panel";

it("opens sub-pages over the section, keeps the ones beneath mounted, and comes back", () => {
  const { store } = storeWithStatus(scenarios.ready!);
  const nav = createNavigation();
  renderIn(store, <Panel navigation={nav} />);
  fireEvent.click(screen.getByRole("tab", { name: "Apps" }));
  const appsPanel = document.getElementById("status-apps-panel")!;

  act(() => nav.open({ kind: "ai-subscriptions", tab: "available" }));
  act(() => nav.open({ kind: "ai-page", runtime: "claude-code", from: "subscriptions" }));
  expect(screen.getByRole("button", { name: "AI subscriptions" })).toBeTruthy();
  expect(screen.queryByRole("navigation", { name: "Sections" })).toBeNull();
  expect(screen.queryByRole("tablist")).toBeNull();
  expect(document.querySelector(".status-header")).toBeNull();
  // Everything beneath stays mounted, hidden.
  expect(appsPanel.hidden).toBe(true);
  const subPages = () => [
    ...document.querySelectorAll<HTMLElement>(".panel-body > .screens > .screen"),
  ];
  const [beneath, shown] = subPages();
  expect([beneath!.hidden, shown!.hidden]).toEqual([true, false]);

  fireEvent.click(screen.getByRole("button", { name: "AI subscriptions" }));
  expect(subPages()).toEqual([beneath]);
  expect(beneath!.hidden).toBe(false);
  fireEvent.click(screen.getByRole("button", { name: "Home" }));
  expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  expect(document.getElementById("status-apps-panel")).toBe(appsPanel);
  expect(appsPanel.hidden).toBe(false);
});
