# `cpack -G DEB` in the build directory makes the Debian package: the two programs, their
# manual pages, the copyright file and changelog Debian asks of every package, and bash
# completion for murmlix, under /usr, depending on what dpkg-shlibdeps finds they link (only the
# C library), on libtinfo6, which murmlix loads for its full screens, and on libtelnet2, which it
# loads for a caller on a telnet board.
set(MURMLIX_MAINTAINER "Murmlix maintainers <murmlix@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME murmlix)
# The programs call this release v2.3 beta; "~" sorts a beta before the final 2.3.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}~beta")
set(CPACK_PACKAGE_CONTACT "${MURMLIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rumor utility for bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION [[
A sysop keeps a file of short ANSI-coloured rumors, and at every caller's
logon murmlix or brisko picks one at random into murmlix.ans for the board
to show. murmlix also lists the rumors, edits them full-screen, resets the
file, talks to a caller over a serial port and shows a credits screen. The
data file keeps its DOS record format, so it moves between DOS and Linux
boards unchanged.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6, libtelnet2")

# Debian's copyright file (machine-readable format) carries LICENSE's own text: indented, with
# " ." for a blank line.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE needs a line 'Copyright (c) ...', a blank line and the licence")
endif()
set(MURMLIX_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " MURMLIX_LICENSE_TEXT " ${license}")
set(debian_docs ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${debian_docs}/copyright @ONLY)

# The changelog's one entry names the version the package gets; gzip -n keeps it reproducible.
set(MURMLIX_DEBIAN_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${debian_docs}/changelog.Debian @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${debian_docs}/changelog.Debian.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c changelog.Debian > changelog.Debian.gz
  WORKING_DIRECTORY ${debian_docs}
  DEPENDS ${debian_docs}/changelog.Debian
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${debian_docs}/changelog.Debian.gz)

install(FILES ${debian_docs}/copyright ${debian_docs}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# bash-completion loads a command's completion on first use from a file named after it; man/
# writes its words from the option table.
install(FILES ${CMAKE_BINARY_DIR}/man/murmlix.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME murmlix)

include(CPack)

add_test(NAME Package.InstallsAndRuns
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_BINARY_DIR})
# It builds the package first.
set_tests_properties(Package.InstallsAndRuns PROPERTIES LABELS "e2e;slow")
