import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";
import { pageDefines } from "./buildSettings.mjs";

export default defineConfig({
  plugins: [preact()],
  define: pageDefines(),
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["./vitest.setup.ts"],
    restoreMocks: true,
  },
});
