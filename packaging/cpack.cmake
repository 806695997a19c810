# Packages of Quiltmark, included from the top CMakeLists.txt once the program's
# target exists:
#  - Linux: a Debian package made by CPack (`cpack -G DEB` in the build folder;
#    the packaging tests do that): linux/deb.cmake.
#  - Windows: a per-user NSIS installer, made by makensis as the target
#    quiltmark_installer: windows/nsis.cmake with the script windows/quiltmark.nsi.
# What the packages say about the program (name, version, publisher, synopsis, maintainer)
# is set here once for both. The licence is LICENSE at the checkout's root.
set(QM_PACKAGE_NAME quiltmark)
set(QM_PACKAGE_DISPLAY_NAME Quiltmark)
set(QM_PACKAGE_VERSION ${PROJECT_VERSION})
set(QM_PACKAGE_PUBLISHER Quiltmark)
set(QM_PACKAGE_ID com.quiltmark.app)
# The one-line description, shown beside the name (so it does not repeat it).
set(QM_PACKAGE_SYNOPSIS "snap the window in front into regions of its screen")
set(QM_PACKAGE_MAINTAINER "Quiltmark maintainers <maintainers@quiltmark.app>")
set(QM_PACKAGE_COPYRIGHT "Copyright (c) 2026 The Quiltmark authors")

if(NOT TARGET quiltmark)
    # The Windows program lives in host/shell/webview2; a checkout without it
    # still builds everything else, just without an installer.
    message(STATUS "packaging: no quiltmark target, so no package")
    return()
endif()

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/nsis.cmake)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/linux/deb.cmake)
endif()
