# The panel's page: the production build of ui/, compressed into a generated source so the
# program always carries the current page (no files are read from disk at run time).
#
# kelo_page exposes src/shell/page_assets.hpp. The page is rebuilt whenever its sources, its
# lock file or its build settings change. Its packages come from `npm ci` in ui/ (scripts/deps).
find_program(KELO_NPM npm REQUIRED)
find_program(KELO_NODE node REQUIRED)

set(kelo_page_dir ${CMAKE_SOURCE_DIR}/ui)
set(kelo_page_dist ${CMAKE_BINARY_DIR}/page/dist)
set(kelo_page_cpp ${CMAKE_BINARY_DIR}/page/page_assets.cpp)

# The page's build tools come from npm; without them the build would stop much later, deep in
# the page's build, with "tsc: not found".
if(NOT EXISTS ${kelo_page_dir}/node_modules/.bin/tsc OR NOT EXISTS ${kelo_page_dir}/node_modules/.bin/vite)
  if(KELO_FUZZ)
    message(WARNING "The page's build tools are not installed: run scripts/deps (or make build) first.")
  else()
    message(FATAL_ERROR "The page's build tools are not installed: run scripts/deps (or make build) first.")
  endif()
endif()

file(GLOB_RECURSE kelo_page_inputs CONFIGURE_DEPENDS
  ${kelo_page_dir}/src/* ${kelo_page_dir}/public/*)
list(APPEND kelo_page_inputs
  ${kelo_page_dir}/index.html ${kelo_page_dir}/package.json ${kelo_page_dir}/package-lock.json
  ${kelo_page_dir}/vite.config.ts ${kelo_page_dir}/tsconfig.json ${kelo_page_dir}/tsconfig.app.json ${kelo_page_dir}/scripts/embed.mjs)

# The build settings the page shows (cmake/settings.cmake names them), handed to its build through
# the environment; the page is rebuilt when one changes.
set(kelo_page_settings ${CMAKE_BINARY_DIR}/page/settings.txt)
set(kelo_page_environment)
set(kelo_page_settings_text)
foreach(name IN LISTS KELO_PAGE_SETTINGS)
  list(APPEND kelo_page_environment "${name}=${${name}}")
  string(APPEND kelo_page_settings_text "${name}=${${name}}\n")
endforeach()
file(CONFIGURE OUTPUT ${kelo_page_settings} CONTENT "${kelo_page_settings_text}")

# The build writes into this build tree, never into ui/, so build folders don't race each other.
add_custom_command(
  OUTPUT ${kelo_page_cpp}
  COMMAND ${CMAKE_COMMAND} -E env ${kelo_page_environment}
          ${KELO_NPM} run --silent build -- --outDir ${kelo_page_dist} --emptyOutDir --logLevel warn
  COMMAND ${KELO_NODE} ${kelo_page_dir}/scripts/embed.mjs ${kelo_page_dist} ${kelo_page_cpp}
  WORKING_DIRECTORY ${kelo_page_dir}
  DEPENDS ${kelo_page_inputs} ${kelo_page_settings} ${kelo_page_dir}/buildSettings.mjs
  COMMENT "Building and embedding the panel's page"
  VERBATIM)

if(KELO_FUZZ)
  add_library(kelo_page STATIC EXCLUDE_FROM_ALL ${kelo_page_cpp})
else()
  add_library(kelo_page STATIC ${kelo_page_cpp})
endif()
target_include_directories(kelo_page PUBLIC ${CMAKE_SOURCE_DIR}/src)
