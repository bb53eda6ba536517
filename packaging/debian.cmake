# `cpack -G DEB` in the build directory makes the Debian package: the two programs and their
# manual pages under /usr, depending on what dpkg-shlibdeps finds they link (only the C library)
# and on libtinfo6, which murmlix loads for its full screens.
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
set(CPACK_DEBIAN_PACKAGE_DEPENDS libtinfo6)

include(CPack)

add_test(NAME Package.InstallsAndRuns
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_BINARY_DIR})
