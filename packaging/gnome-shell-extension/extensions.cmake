# Quiltmark's GNOME Shell extension, in both formats GNOME Shell loads: one
# for 43/44 (imports) and one for 45 and later (ES modules), each under a
# UUID of its own so that both can be installed side by side; GNOME Shell
# loads the one whose metadata names its version. Both are made in
# ${CMAKE_BINARY_DIR}/gnome-shell-extensions/<uuid>/ from one shared source.
#
# Sets QM_GNOME_EXTENSIONS (the UUIDs) and QM_GNOME_EXTENSIONS_DIR.
set(QM_GNOME_EXTENSIONS_DIR ${CMAKE_BINARY_DIR}/gnome-shell-extensions)
set(QM_GNOME_EXTENSIONS "")
file(READ ${CMAKE_CURRENT_LIST_DIR}/focused-window-service.js QM_FOCUSED_WINDOW_SERVICE)
# The title read's limit is the program's own (host/engine/window_title.h).
set(_qm_window_title_h ${PROJECT_SOURCE_DIR}/host/engine/window_title.h)
file(STRINGS ${_qm_window_title_h} _qm_limit_line
     REGEX "^inline constexpr std::size_t title_read_limit = [0-9]+")
string(REGEX REPLACE "^.* = ([0-9]+).*$" "\\1" QM_TITLE_READ_LIMIT "${_qm_limit_line}")
if(NOT QM_TITLE_READ_LIMIT MATCHES "^[0-9]+$")
    message(FATAL_ERROR "title_read_limit not found in ${_qm_window_title_h}")
endif()
string(REPLACE "@QM_TITLE_READ_LIMIT@" "${QM_TITLE_READ_LIMIT}" QM_FOCUSED_WINDOW_SERVICE
       "${QM_FOCUSED_WINDOW_SERVICE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/focused-window-service.js ${_qm_window_title_h})
# Each format: UUID; source; the GNOME Shell versions its metadata names,
# which are the versions it has been run on (tests/platform/wayland on Debian 12, 13
# and testing).
foreach(_qm_ext "quiltmark-gnome43@quiltmark.app;43;\"43\", \"44\""
                "quiltmark@quiltmark.app;45;\"48\", \"50\", \"51\"")
    list(GET _qm_ext 0 QM_EXTENSION_UUID)
    list(GET _qm_ext 1 _qm_format)
    list(GET _qm_ext 2 QM_EXTENSION_SHELL_VERSIONS)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/extension-${_qm_format}.js.in
                   ${QM_GNOME_EXTENSIONS_DIR}/${QM_EXTENSION_UUID}/extension.js @ONLY)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/metadata.json.in
                   ${QM_GNOME_EXTENSIONS_DIR}/${QM_EXTENSION_UUID}/metadata.json @ONLY)
    list(APPEND QM_GNOME_EXTENSIONS ${QM_EXTENSION_UUID})
endforeach()
