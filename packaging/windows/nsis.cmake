# The Windows installer: makensis (Debian's nsis) turns windows/quiltmark.nsi
# and the built quiltmark.exe into packages/quiltmark-<version>-setup.exe in
# the build folder, as part of the normal build. tests/packaging installs and
# uninstalls it under Wine.
find_program(QM_MAKENSIS makensis REQUIRED)

set(QM_INSTALLER ${CMAKE_BINARY_DIR}/packages/${QM_PACKAGE_NAME}-${QM_PACKAGE_VERSION}-setup.exe)
set(_qm_nsi ${CMAKE_CURRENT_LIST_DIR}/quiltmark.nsi)
set(_qm_ico ${PROJECT_SOURCE_DIR}/host/icons/icon.ico)
set(_qm_license ${PROJECT_SOURCE_DIR}/LICENSE)
# The third-party notices (QM_THIRD_PARTY_NOTICES), installed beside the program.
include(${CMAKE_CURRENT_LIST_DIR}/../third_party_notices.cmake)
add_custom_command(
    OUTPUT ${QM_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packages
    # -WX: a warning (a missing define, a bad icon) fails the build.
    COMMAND ${QM_MAKENSIS} -V2 -WX -NOCD
            -DQM_EXE=$<TARGET_FILE:quiltmark> -DQM_ICON=${_qm_ico} -DQM_LICENSE=${_qm_license}
            -DQM_NOTICES=${QM_THIRD_PARTY_NOTICES} -DQM_IDENTIFIER=${QM_PACKAGE_ID}
            "-DQM_COPYRIGHT=${QM_PACKAGE_COPYRIGHT}"
            -DQM_VERSION=${QM_PACKAGE_VERSION} -DQM_OUTFILE=${QM_INSTALLER} ${_qm_nsi}
    DEPENDS quiltmark ${_qm_nsi} ${_qm_ico} ${_qm_license} ${QM_THIRD_PARTY_NOTICES}
    COMMENT "Building the installer ${QM_PACKAGE_NAME}-${QM_PACKAGE_VERSION}-setup.exe"
    VERBATIM)
add_custom_target(quiltmark_installer ALL DEPENDS ${QM_INSTALLER})
