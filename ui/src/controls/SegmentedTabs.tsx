// A pill-shaped row of equal tabs: a tab list with a roving tab stop, arrows that wrap,
// Home and End.
import type { ComponentChildren, JSX } from "preact";
import { useRef } from "preact/hooks";
import { tabDomId, tabPanelDomId, type TabSpec } from "../shell/navigation";

export function SegmentedTabs(props: {
  id: string;
  label: string;
  tabs: TabSpec[];
  selected: string;
  onSelect: (tab: string) => void;
}): JSX.Element {
  const list = useRef<HTMLDivElement>(null);
  const select = (index: number) => {
    const tab = props.tabs[index];
    if (!tab) return;
    props.onSelect(tab.id);
    // Focus follows at once, before the re-render, so it never waits on the screen.
    const button = list.current?.querySelector<HTMLElement>(`#${tabDomId(props.id, tab.id)}`);
    button?.focus({ preventScroll: true });
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const at = props.tabs.findIndex((tab) => tab.id === props.selected);
    const count = props.tabs.length;
    let next: number;
    switch (event.key) {
      case "ArrowLeft":
        next = (at - 1 + count) % count;
        break;
      case "ArrowRight":
        next = (at + 1) % count;
        break;
      case "Home":
        next = 0;
        break;
      case "End":
        next = count - 1;
        break;
      default:
        return;
    }
    event.preventDefault();
    select(next);
  };
  return (
    <div class="tabs" role="tablist" aria-label={props.label} ref={list} onKeyDown={onKeyDown}>
      {props.tabs.map((tab) => {
        const selected = tab.id === props.selected;
        return (
          <button
            type="button"
            role="tab"
            key={tab.id}
            id={tabDomId(props.id, tab.id)}
            class="tab"
            aria-selected={selected}
            aria-controls={tabPanelDomId(props.id, tab.id)}
            tabIndex={selected ? 0 : -1}
            onClick={() => props.onSelect(tab.id)}
          >
            {tab.label}
          </button>
        );
      })}
    </div>
  );
}

export function TabPanel(props: {
  rowId: string;
  tabId: string;
  selected: boolean;
  children?: ComponentChildren;
}): JSX.Element {
  return (
    <div
      role="tabpanel"
      class="tab-panel"
      id={tabPanelDomId(props.rowId, props.tabId)}
      aria-labelledby={tabDomId(props.rowId, props.tabId)}
      hidden={!props.selected}
    >
      {props.children}
    </div>
  );
}
