# The install: the program in bin/, its resource folder in lib/kelo/ (the worker runtime is laid
# there by the installer, not built here; the program looks for lib/kelo beside bin/), and the desktop entry that makes Kelo the handler of
# kelo: links, with its icons.
include(GNUInstallDirs)
install(TARGETS kelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY DESTINATION lib/kelo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/kelo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelo.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/kelo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
