# The panel's page: the production build of ui/, compressed into a generated source so the
# program always carries the current page (no files are read from disk at run time).
#
# kelo_page exposes src/shell/page_assets.hpp and the answers the page is served with
# (ui/scripts/page-answers.json). The page is built once for every build folder of this checkout,
# into KELO_PAGE_BUILD_DIR (cmake/build-page.cmake, under a lock), and only again when its
# sources, its lock file or its build settings change; each build folder embeds that build. Its
# packages come from `npm ci` in ui/ (scripts/deps).
find_program(KELO_NPM npm REQUIRED)
find_program(KELO_NODE node REQUIRED)

set(KELO_PAGE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/page CACHE PATH
    "Where the page's production build is made once for every build folder")
set(kelo_page_dir ${CMAKE_SOURCE_DIR}/ui)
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

# The same list cmake/build-page.cmake fingerprints.
include(${CMAKE_SOURCE_DIR}/cmake/page-inputs.cmake)
kelo_page_inputs(${kelo_page_dir} kelo_page_inputs)

# The build settings the page shows (cmake/settings.cmake names them), handed to its build through
# the environment; the page is rebuilt when one changes.
set(kelo_page_settings ${CMAKE_BINARY_DIR}/page/settings.txt)
set(kelo_page_settings_text)
foreach(name IN LISTS KELO_PAGE_SETTINGS)
  string(APPEND kelo_page_settings_text "${name}=${${name}}\n")
endforeach()
file(CONFIGURE OUTPUT ${kelo_page_settings} CONTENT "${kelo_page_settings_text}")

add_custom_command(
  OUTPUT ${kelo_page_cpp}
  COMMAND ${CMAKE_COMMAND} -DUI=${kelo_page_dir} -DOUT=${KELO_PAGE_BUILD_DIR} -DNPM=${KELO_NPM}
          -DNODE=${KELO_NODE} -DSETTINGS=${kelo_page_settings} -DCPP=${kelo_page_cpp}
          -P ${CMAKE_SOURCE_DIR}/cmake/build-page.cmake
  DEPENDS ${kelo_page_inputs} ${kelo_page_settings} ${CMAKE_SOURCE_DIR}/cmake/build-page.cmake
          ${CMAKE_SOURCE_DIR}/cmake/page-inputs.cmake
  COMMENT "Building (when it changed) and embedding the panel's page"
  VERBATIM)

if(KELO_FUZZ)
  add_library(kelo_page STATIC EXCLUDE_FROM_ALL ${kelo_page_cpp})
else()
  add_library(kelo_page STATIC ${kelo_page_cpp})
endif()
target_include_directories(kelo_page PUBLIC ${CMAKE_SOURCE_DIR}/src)
