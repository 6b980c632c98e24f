// The screens that fill each tab of the panel's sections. Each screen registers itself for its
// tab; a tab without one stays empty.
import type { ComponentChildren } from "preact";
import type { Navigation, SectionId } from "../state/navigation";

type TabScreen = (nav: Navigation) => ComponentChildren;

const screens: Partial<Record<string, TabScreen>> = {};

export function registerTabScreen(section: SectionId, tab: string, screen: TabScreen): void {
  screens[`${section}/${tab}`] = screen;
}

export function tabScreen(section: SectionId, tab: string, nav: Navigation): ComponentChildren {
  return screens[`${section}/${tab}`]?.(nav) ?? null;
}
