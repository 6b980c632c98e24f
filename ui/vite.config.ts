import { defineConfig, type Plugin } from "vite";
import preact from "@preact/preset-vite";
import { pageDefines } from "./buildSettings.mjs";

// Fonts are used only when ready at once (font-display: optional); asking for them with the
// document gives them the best chance to be.
function preloadFonts(): Plugin {
  return {
    name: "kelo-preload-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        return Object.keys(context.bundle ?? {})
          .filter((file) => file.endsWith(".woff2"))
          .map((file) => ({
            tag: "link",
            attrs: {
              rel: "preload",
              as: "font",
              type: "font/woff2",
              href: `./${file}`,
              crossorigin: "",
            },
            injectTo: "head" as const,
          }));
      },
    },
  };
}

// The embedded build calls Preact's `h` with the children as arguments rather than the automatic
// runtime's `jsx` with a `children` member in every element's props: the same elements, in
// fewer bytes (about 0.7 KB less compressed). The dev server and the tests keep the preset's.
function classicJsx(): Plugin {
  return {
    name: "kelo-classic-jsx",
    apply: "build",
    config: () => ({
      oxc: {
        jsx: { runtime: "classic", pragma: "h", pragmaFrag: "Fragment" },
        jsxInject: `import { h, Fragment } from "preact"`,
      },
    }),
  };
}

// The production build is embedded in the program and served under a strict content security
// policy: no inline scripts, fonts and scripts only from the page's own files.
export default defineConfig({
  base: "./",
  plugins: [preact(), classicJsx(), preloadFonts()],
  define: pageDefines(),
  build: {
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    reportCompressedSize: false,
  },
});
