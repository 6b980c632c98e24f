# The Debian package: `cpack -G DEB` in a build folder turns the install above into
# kelo_<version>_<arch>.deb. The version is the project's; nothing else names it.
include(GNUInstallDirs)

set(KELO_PACKAGE_MAINTAINER "Kelo developers <packages@kelo.app>" CACHE STRING
    "Maintainer field of the Debian package")

find_program(KELO_DPKG dpkg)
if(KELO_DPKG)
  execute_process(COMMAND ${KELO_DPKG} --print-architecture OUTPUT_VARIABLE kelo_deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT kelo_deb_arch)
  set(kelo_deb_arch "${CMAKE_SYSTEM_PROCESSOR}")
endif()

# The documents a package carries: copyright, the changelog and the manual page, compressed
# reproducibly. The changelog's date honours SOURCE_DATE_EPOCH.
string(TIMESTAMP KELO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(kelo_docs ${CMAKE_BINARY_DIR}/package-docs)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${kelo_docs}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/kelo.1.in ${kelo_docs}/kelo.1 @ONLY)
foreach(doc changelog kelo.1)
  execute_process(COMMAND gzip -9nc ${kelo_docs}/${doc} OUTPUT_FILE ${kelo_docs}/${doc}.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${kelo_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelo)
install(FILES ${kelo_docs}/kelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelo)
set(CPACK_PACKAGE_VENDOR "${KELO_PRODUCT_NAME}")
set(CPACK_PACKAGE_CONTACT "${KELO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray companion that lets Kelo web apps use this computer's AI")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelo lets web apps of the Kelo service hand AI-agent work to this computer,
using the AI the person already has here: agent command-line tools and
local models through Ollama. It supervises the Kelo worker, asks for consent
before an agent touches this computer, edits the machine's rules and shows
an activity feed, from a tray item and one panel window.
.
The worker script itself comes from the Kelo service; this package runs it
with the system's Node.js.")
set(CPACK_DEBIAN_FILE_NAME "kelo_${PROJECT_VERSION}_${kelo_deb_arch}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${kelo_deb_arch}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; Node.js runs the worker, curl fetches updates and models.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs, curl")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The test scripts find the package by this name.
file(WRITE ${CMAKE_BINARY_DIR}/package-file-name "${CPACK_DEBIAN_FILE_NAME}\n")
include(CPack)
