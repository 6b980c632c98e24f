import { describe, expect, it } from "vitest";
import cmakeSettings from "../../cmake/settings.cmake?raw";
import { pageDefines } from "../buildSettings.mjs";
import { serviceAddress } from "./settings";

describe("build settings", () => {
  it("builds the page with the service address set in cmake/settings.cmake", () => {
    expect(cmakeSettings).toContain(`set(KELO_SERVICE_ADDRESS "${serviceAddress}"`);
    expect(serviceAddress).toMatch(/^https:\/\/[^/]+$/);
  });

  it("takes the program build's own value over the default", () => {
    expect(pageDefines({ KELO_SERVICE_ADDRESS: "http://127.0.0.1:9" })).toEqual({
      __KELO_SERVICE_ADDRESS__: '"http://127.0.0.1:9"',
    });
    expect(pageDefines({})).toEqual({ __KELO_SERVICE_ADDRESS__: JSON.stringify(serviceAddress) });
  });
});
