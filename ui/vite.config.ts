import { defineConfig } from "vite";
import preact from "@preact/preset-vite";

// The production build is embedded in the program and served under a strict content security
// policy: no inline scripts, fonts and scripts only from the page's own files.
export default defineConfig({
  base: "./",
  plugins: [preact()],
  build: {
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    reportCompressedSize: false,
  },
});
