// Build settings of the program that the page shows, set in cmake/settings.cmake.
declare const __KELO_SERVICE_ADDRESS__: string;
declare const __KELO_CLAUDE_CODE_PAGE__: string;
declare const __KELO_CLAUDE_CODE_INSTALL_ADDRESS__: string;
declare const __KELO_CODEX_PAGE__: string;
declare const __KELO_OLLAMA_PAGE__: string;

// The service's web site: scheme and host, no trailing slash.
export const serviceAddress: string = __KELO_SERVICE_ADDRESS__;

// The vendors' pages: where to get each agent this computer can serve, and where Claude Code's
// vendor says how to install it.
export const vendorPages = {
  claudeCode: __KELO_CLAUDE_CODE_PAGE__,
  claudeCodeInstall: __KELO_CLAUDE_CODE_INSTALL_ADDRESS__,
  codex: __KELO_CODEX_PAGE__,
  ollama: __KELO_OLLAMA_PAGE__,
} as const;
