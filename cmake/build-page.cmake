# Builds the page into OUT/dist unless the build there was made from the same inputs and
# settings, then embeds it into CPP. Every build folder runs this for its own embed step; the
# lock keeps two of them from building at once, and the fingerprint lets all but the first
# reuse the build.
#
#   cmake -DUI=<ui folder> -DOUT=<shared folder> -DNPM=<npm> -DNODE=<node>
#         -DSETTINGS=<file of NAME=value lines> -DCPP=<output .cpp> -P build-page.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/page-inputs.cmake)

file(MAKE_DIRECTORY ${OUT})
file(LOCK ${OUT}/.lock GUARD PROCESS TIMEOUT 3600)

kelo_page_inputs(${UI} inputs)
# The settings the page is built with, one NAME=value a line, go to its build's environment.
file(STRINGS ${SETTINGS} settings)
file(READ ${SETTINGS} fingerprint)
foreach(input IN LISTS inputs)
  file(SHA256 ${input} hash)
  file(RELATIVE_PATH name ${UI} ${input})
  string(APPEND fingerprint "${hash} ${name}\n")
endforeach()

set(built "")
if(EXISTS ${OUT}/fingerprint.txt AND EXISTS ${OUT}/dist/index.html)
  file(READ ${OUT}/fingerprint.txt built)
endif()
if(NOT built STREQUAL fingerprint)
  file(REMOVE ${OUT}/fingerprint.txt)
  message(STATUS "Building the panel's page into ${OUT}/dist")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${settings}
            ${NPM} run --silent build -- --outDir ${OUT}/dist --emptyOutDir --logLevel warn
    WORKING_DIRECTORY ${UI}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The page's build failed")
  endif()
  file(WRITE ${OUT}/fingerprint.txt "${fingerprint}")
endif()

execute_process(COMMAND ${NODE} ${UI}/scripts/embed.mjs ${OUT}/dist ${CPP} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The page could not be embedded")
endif()
