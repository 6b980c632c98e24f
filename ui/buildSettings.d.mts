// The names of the settings the page is built with, as cmake/settings.cmake lists them.
export function pageSettingNames(): string[];
// The constants the page's code is built with, by name (see buildSettings.mjs).
export function pageDefines(env?: Record<string, string | undefined>): Record<string, string>;
