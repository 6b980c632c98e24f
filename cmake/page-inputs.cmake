# What the page's production build reads: every source, the public files, the lock file and the
# build's settings. Used by cmake/page.cmake (as the embed step's dependencies) and by
# cmake/build-page.cmake (as the shared build's fingerprint).
function(kelo_page_inputs ui out)
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE inputs ${ui}/src/* ${ui}/public/*)
  else()
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${ui}/src/* ${ui}/public/*)
  endif()
  list(APPEND inputs
    ${ui}/index.html ${ui}/package.json ${ui}/package-lock.json ${ui}/vite.config.ts
    ${ui}/tsconfig.json ${ui}/tsconfig.app.json ${ui}/buildSettings.mjs ${ui}/scripts/embed.mjs
    ${ui}/scripts/page-answers.json)
  list(SORT inputs)
  set(${out} ${inputs} PARENT_SCOPE)
endfunction()
