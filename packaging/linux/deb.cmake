# The Debian package: install rules for what goes into it, then CPack's DEB
# generator. `cpack -G DEB` in the build folder writes
# quiltmark_<version>-1_<arch>.deb there (tests/packaging makes and installs it).
#
#   /usr/bin/quiltmark                                       the program
#   /usr/share/applications/com.quiltmark.app.desktop        menu entry
#   /usr/share/metainfo/com.quiltmark.app.metainfo.xml       software centres
#   /usr/share/icons/hicolor/{32x32,128x128,256x256}/apps/com.quiltmark.app.png
#   /usr/share/man/man1/quiltmark.1.gz                       manual page
#   /usr/share/doc/quiltmark/copyright                       LICENSE, as Debian reads it, and
#                                                            nlohmann/json's terms
#   /usr/share/doc/quiltmark/changelog.Debian.gz
#   /usr/share/lintian/overrides/quiltmark                   what lintian need not say
#   /usr/share/gnome-shell/extensions/<uuid>/                GNOME Shell extension,
#                                                            both formats
#
# The icon and desktop caches need no maintainer scripts: Debian's
# hicolor-icon-theme and desktop-file-utils refresh them through dpkg triggers.
include(GNUInstallDirs)

# The package is for Debian and its kin; elsewhere the program builds without it.
find_program(QM_DPKG dpkg)
if(NOT QM_DPKG)
    message(STATUS "packaging: no dpkg on this machine, so no .deb")
    return()
endif()

# dpkg wants 0755 directories whatever the umask of the machine that packs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quiltmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# CPack's strip (below) keeps the compilers' version notes (.comment), which
# Debian's own packages drop as dh_strip does.
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quiltmark\"
    COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${QM_PACKAGE_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${QM_PACKAGE_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# host/icons names the 256-pixel image by its 2x role; hicolor sorts by size.
foreach(_qm_icon "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
    list(GET _qm_icon 0 _qm_icon_file)
    list(GET _qm_icon 1 _qm_icon_size)
    install(FILES ${PROJECT_SOURCE_DIR}/host/icons/${_qm_icon_file}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_qm_icon_size}/apps
            RENAME ${QM_PACKAGE_ID}.png)
endforeach()

# Debian's tools read the licence in its machine-readable copyright format:
# LICENSE's terms under a "License: Expat" field, one space in, "." for an
# empty line. Made from LICENSE so that the two never disagree.
set(_qm_deb_doc ${CMAKE_BINARY_DIR}/packaging/deb)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _qm_license)
string(FIND "${_qm_license}" "Permission is hereby granted" _qm_terms_at)
if(_qm_terms_at LESS 0)
    message(FATAL_ERROR "LICENSE holds no MIT terms to put into the Debian copyright file")
endif()
string(SUBSTRING "${_qm_license}" ${_qm_terms_at} -1 QM_LICENSE_BODY)
string(STRIP "${QM_LICENSE_BODY}" QM_LICENSE_BODY)
string(REPLACE "\n\n" "\n.\n" QM_LICENSE_BODY "${QM_LICENSE_BODY}")
string(REPLACE "\n" "\n " QM_LICENSE_BODY " ${QM_LICENSE_BODY}")
# And the paragraphs of nlohmann/json, which the program compiles in.
include(${CMAKE_CURRENT_LIST_DIR}/../third_party_notices.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${_qm_deb_doc}/copyright @ONLY)

# The changelog and the manual page go in gzipped; -n leaves out the name and
# time stamp, so the same sources give the same bytes.
set(QM_DEB_VERSION ${QM_PACKAGE_VERSION}-1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${_qm_deb_doc}/changelog.Debian @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quiltmark.1.in ${_qm_deb_doc}/quiltmark.1 @ONLY)
foreach(_qm_plain changelog.Debian quiltmark.1)
    execute_process(COMMAND gzip -9nc ${_qm_plain} WORKING_DIRECTORY ${_qm_deb_doc}
                    OUTPUT_FILE ${_qm_deb_doc}/${_qm_plain}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(_qm_docdir ${CMAKE_INSTALL_DATADIR}/doc/${QM_PACKAGE_NAME})
install(FILES ${_qm_deb_doc}/copyright ${_qm_deb_doc}/changelog.Debian.gz DESTINATION ${_qm_docdir})
install(FILES ${_qm_deb_doc}/quiltmark.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${QM_PACKAGE_NAME})
install(DIRECTORY ${QM_GNOME_EXTENSIONS_DIR}/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QM_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${QM_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR ${QM_PACKAGE_PUBLISHER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${QM_PACKAGE_SYNOPSIS})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build is RelWithDebInfo; the package carries the program without its
# debugging sections (a quarter of the size).
set(CPACK_STRIP_FILES ON)

# The architecture in the file name, known here so that the tests can find it.
execute_process(COMMAND ${QM_DPKG} --print-architecture OUTPUT_VARIABLE QM_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QM_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are what the program links against (WebKitGTK, GTK, libwnck,
# Brotli, ...), read from the binary by dpkg-shlibdeps, so they always match
# the machine that built the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Window control works through an EWMH window manager on X11.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openbox | x-window-manager")
# CPack puts the summary on the first line itself; this is the long text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pick a layout in Quiltmark's small control panel and the window in front
moves into that region of its monitor's work area: a half, a quarter, one of
three columns, two thirds, or maximized, with a 6-pixel gap between windows
snapped side by side. The panel also shows the title of the window in front.")

include(CPack)
