import { fireEvent, render, screen } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { describe, expect, it } from "vitest";
import { SegmentedTabs, TabPanel } from "./SegmentedTabs";

const tabs = [
  { id: "account", label: "Account" },
  { id: "rules", label: "Permissions" },
  { id: "On This Mac!", label: "Machine" },
];

function Harness() {
  const [selected, setSelected] = useState("account");
  return (
    <>
      <SegmentedTabs
        id="settings"
        label="Settings"
        tabs={tabs}
        selected={selected}
        onSelect={setSelected}
      />
      {tabs.map((tab) => (
        <TabPanel key={tab.id} rowId="settings" tabId={tab.id} selected={tab.id === selected}>
          {tab.label} screen
        </TabPanel>
      ))}
    </>
  );
}

describe("segmented tabs", () => {
  it("links each tab to its panel by id", () => {
    render(<Harness />);
    expect(screen.getByRole("tablist", { name: "Settings" })).toBeTruthy();
    const tab = screen.getByRole("tab", { name: "Machine" });
    expect(tab.id).toBe("settings-on-this-mac-");
    expect(tab.getAttribute("aria-controls")).toBe("settings-on-this-mac--panel");
    const panel = document.getElementById("settings-on-this-mac--panel")!;
    expect(panel.getAttribute("role")).toBe("tabpanel");
    expect(panel.getAttribute("aria-labelledby")).toBe(tab.id);
    expect(panel.hidden).toBe(true);
    expect(document.getElementById("settings-account-panel")!.hidden).toBe(false);
  });

  it("keeps one tab stop and moves it with arrows, wrapping, Home and End", () => {
    render(<Harness />);
    const tab = (name: string) => screen.getByRole("tab", { name });
    const stops = () => screen.getAllByRole("tab").filter((t) => t.tabIndex === 0);
    expect(stops()).toEqual([tab("Account")]);
    tab("Account").focus();

    const steps: [string, string][] = [
      ["ArrowLeft", "Machine"],
      ["ArrowRight", "Account"],
      ["ArrowRight", "Permissions"],
      ["End", "Machine"],
      ["Home", "Account"],
    ];
    for (const [key, name] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(document.activeElement, key).toBe(tab(name));
      expect(tab(name).getAttribute("aria-selected")).toBe("true");
      expect(stops()).toEqual([tab(name)]);
    }
    expect(document.getElementById("settings-account-panel")!.hidden).toBe(false);
  });
});
