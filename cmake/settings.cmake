# Build settings: fixed values of the program, gathered in one place.
# Each is a cache entry so a build can point it elsewhere (the test build does).
set(KELO_PRODUCT_NAME "Kelo" CACHE STRING "Product name shown in the title and messages")
set(KELO_APP_IDENTIFIER "app.kelo.revivev" CACHE STRING "Application identifier")
set(KELO_SERVICE_ADDRESS "https://kelo.app" CACHE STRING
    "The service's web site, where a person signs in and manages the account: scheme and host, no trailing slash")
set(KELO_UPDATE_BASE_URL "https://updates.kelo.app" CACHE STRING
    "Base address of the update server (the test build points it at a closed loopback port)")
set(KELO_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Minisign public key of releases: the base64 form of the public-key file (152 characters); empty: no update is ever installed")
set(KELO_INSTALLER_KIND "nsis" CACHE STRING
    "Windows: the kind of installer this copy is installed from (nsis or msi), which the update server's platform key names")
set(KELO_HUB_BASE_ADDRESS "https://huggingface.co" CACHE STRING
    "Model hub web site: scheme and host, no trailing slash")
set(KELO_HUB_PREFIX "hf.co/" CACHE STRING
    "How the local model runner spells the hub for hub models, followed by a slash")
# The vendors' pages the panel names: where to get each agent it can serve, and where a link that
# wants Claude Code says to install it from.
set(KELO_CLAUDE_CODE_PAGE "https://www.anthropic.com/claude-code" CACHE STRING
    "Claude Code's product page")
set(KELO_CLAUDE_CODE_INSTALL_ADDRESS "https://docs.anthropic.com/en/docs/claude-code" CACHE STRING
    "Where Claude Code's vendor says how to install it")
set(KELO_CODEX_PAGE "https://developers.openai.com/codex/cli" CACHE STRING
    "Codex CLI's documentation page")
set(KELO_OLLAMA_PAGE "https://ollama.com/" CACHE STRING
    "Ollama's home page, where it is downloaded from")

# The settings the panel's page is built with; each becomes a constant of its code (ui/src/settings.ts).
set(KELO_PAGE_SETTINGS
    KELO_SERVICE_ADDRESS KELO_CLAUDE_CODE_PAGE KELO_CLAUDE_CODE_INSTALL_ADDRESS KELO_CODEX_PAGE
    KELO_OLLAMA_PAGE)

configure_file(${CMAKE_SOURCE_DIR}/cmake/settings.hpp.in ${CMAKE_BINARY_DIR}/generated/kelo/settings.hpp @ONLY)
add_library(kelo_settings INTERFACE)
target_include_directories(kelo_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The project's version, for the packaging scripts that read it from a build folder.
file(WRITE ${CMAKE_BINARY_DIR}/kelo-version "${PROJECT_VERSION}\n")
