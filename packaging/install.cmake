# The install: the program in bin/, its resource folder in lib/kelo/ (the program looks for
# lib/kelo beside bin/), the desktop entry that makes Kelo the handler of kelo: links, its icons,
# a manual page and the documents a Debian package carries.
include(GNUInstallDirs)
install(TARGETS kelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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
