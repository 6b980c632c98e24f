# The install: the program in bin/, its resource folder in lib/kelo/ (the worker runtime is laid
# there by the installer, not built here; the program looks for lib/kelo beside bin/), and the desktop entry that makes Kelo the handler of
# kelo: links, with its icons.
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
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/kelo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelo.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/kelo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
