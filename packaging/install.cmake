# The install: the program in bin/, its resource folder in lib/kelo/ (the program looks for
# lib/kelo beside bin/), the desktop entry that makes Kelo the handler of kelo: links, its icons,
# a manual page and the documents a Debian package carries.
include(GNUInstallDirs)
install(TARGETS kelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY DESTINATION lib/kelo)
# lib/kelo/release.json: the release this install is, in the words the updater checks a
# downloaded package by (it is signed with the rest of the package). The architecture is
# named as the program names it to the update server.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" KELO_RELEASE_ARCH)
if(KELO_RELEASE_ARCH MATCHES "^(amd64|x64)$")
  set(KELO_RELEASE_ARCH "x86_64")
elseif(KELO_RELEASE_ARCH STREQUAL "arm64")
  set(KELO_RELEASE_ARCH "aarch64")
elseif(KELO_RELEASE_ARCH MATCHES "^i[3-6]86$")
  set(KELO_RELEASE_ARCH "i686")
elseif(KELO_RELEASE_ARCH MATCHES "^armv7")
  set(KELO_RELEASE_ARCH "armv7")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/release.json.in
               ${CMAKE_BINARY_DIR}/generated/release.json @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/release.json DESTINATION lib/kelo)

# The worker runtime: runtime/node is a link to the system's Node.js; runtime/worker.mjs belongs
# to the service's worker and is laid there by its own installer, not by this one. The link is
# relative when Node.js lies under the same prefix (a package for /usr), absolute otherwise (an
# install under ~/.local keeps using the system's Node.js).
set(KELO_SYSTEM_NODE "/usr/bin/node" CACHE FILEPATH "The Node.js the worker runtime links to")
install(CODE "
  set(kelo_node \"${KELO_SYSTEM_NODE}\")
  set(kelo_runtime \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/kelo/runtime\")
  cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX \"\${kelo_node}\" NORMALIZE kelo_node_inside)
  if(kelo_node_inside)
    file(RELATIVE_PATH kelo_node \"\${CMAKE_INSTALL_PREFIX}/lib/kelo/runtime\" \"\${kelo_node}\")
  endif()
  file(MAKE_DIRECTORY \"\${kelo_runtime}\")
  message(STATUS \"Installing: \${kelo_runtime}/node -> \${kelo_node}\")
  file(CREATE_LINK \"\${kelo_node}\" \"\${kelo_runtime}/node\" SYMBOLIC)
")

install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/kelo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelo.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/kelo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
