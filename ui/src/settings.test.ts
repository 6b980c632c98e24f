import { describe, expect, it } from "vitest";
import cmakeSettings from "../../cmake/settings.cmake?raw";
import { pageDefines, pageSettingNames } from "../buildSettings.mjs";
import { serviceAddress, vendorPages } from "./settings";

// The page's own sources, tests left out.
const sources = import.meta.glob<string>(["./**/*.{ts,tsx}", "!./**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
});

describe("build settings", () => {
  it("builds the page with the addresses set in cmake/settings.cmake", () => {
    const shown = {
      KELO_SERVICE_ADDRESS: serviceAddress,
      KELO_CLAUDE_CODE_PAGE: vendorPages.claudeCode,
      KELO_CLAUDE_CODE_INSTALL_ADDRESS: vendorPages.claudeCodeInstall,
      KELO_CODEX_PAGE: vendorPages.codex,
      KELO_OLLAMA_PAGE: vendorPages.ollama,
    };
    expect(pageSettingNames()).toEqual(Object.keys(shown));
    for (const [name, value] of Object.entries(shown)) {
      expect(cmakeSettings).toContain(`set(${name} "${value}"`);
      expect(value).toMatch(/^https:\/\/[^/]+/);
    }
    expect(serviceAddress).toMatch(/^https:\/\/[^/]+$/);
  });

  it("takes the program build's own value over the default", () => {
    const defines = pageDefines({ KELO_SERVICE_ADDRESS: "http://127.0.0.1:9" });
    expect(defines.__KELO_SERVICE_ADDRESS__).toBe('"http://127.0.0.1:9"');
    expect(defines.__KELO_OLLAMA_PAGE__).toBe(JSON.stringify(vendorPages.ollama));
    expect(pageDefines({})).toEqual({
      __KELO_SERVICE_ADDRESS__: JSON.stringify(serviceAddress),
      __KELO_CLAUDE_CODE_PAGE__: JSON.stringify(vendorPages.claudeCode),
      __KELO_CLAUDE_CODE_INSTALL_ADDRESS__: JSON.stringify(vendorPages.claudeCodeInstall),
      __KELO_CODEX_PAGE__: JSON.stringify(vendorPages.codex),
      __KELO_OLLAMA_PAGE__: JSON.stringify(vendorPages.ollama),
    });
  });

  it("writes no web address into the page's code: each is a build setting", () => {
    const written = Object.entries(sources)
      // A written address names a host; a scheme before a value made at run time (`http://${host}/`,
      // how a host is read back in its ASCII form) is not one.
      .filter(([, text]) => /["'`]https?:\/\/[a-z0-9-]+\./i.test(text))
      .map(([file]) => file);
    expect(Object.keys(sources).length).toBeGreaterThan(20);
    expect(written).toEqual([]);
  });
});
