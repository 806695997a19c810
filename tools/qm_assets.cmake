# The build-time generators and what they generate: the packed page files
# (qm_pack_assets(), also used by the tests for their own pages) and the
# default window icon, both under ${CMAKE_BINARY_DIR}/generated. Included from
# host/webhost/CMakeLists.txt, which builds the libraries over them.
#
# The generators (tools/) must run on the build machine. Natively they are
# plain targets of this build; the MinGW build compiles them as a separate
# native project first (ExternalProject), since its compiler makes Windows
# programs.
set(QM_TOOLS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(_qm_generated ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${_qm_generated})

if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(_qm_tools_bin ${CMAKE_BINARY_DIR}/host-tools)
    # A clean environment for the native compiler: no toolchain file, no
    # cross flags, the build machine's default compilers.
    ExternalProject_Add(qm_host_tools
        SOURCE_DIR ${QM_TOOLS_DIR}
        BINARY_DIR ${_qm_tools_bin}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${_qm_tools_bin}/pack_assets ${_qm_tools_bin}/ico_to_rgba)
    set(QM_PACK_ASSETS ${_qm_tools_bin}/pack_assets CACHE INTERNAL "")
    set(QM_ICO_TO_RGBA ${_qm_tools_bin}/ico_to_rgba CACHE INTERNAL "")
    # Each generated file waits for the tools' build and reruns when its own tool changes.
    set(QM_PACK_ASSETS_DEPENDS qm_host_tools ${QM_PACK_ASSETS} CACHE INTERNAL "")
    set(QM_ICO_TO_RGBA_DEPENDS qm_host_tools ${QM_ICO_TO_RGBA} CACHE INTERNAL "")
else()
    add_subdirectory(${QM_TOOLS_DIR} ${CMAKE_BINARY_DIR}/tools)
    set(QM_PACK_ASSETS $<TARGET_FILE:pack_assets> CACHE INTERNAL "")
    set(QM_ICO_TO_RGBA $<TARGET_FILE:ico_to_rgba> CACHE INTERNAL "")
    set(QM_PACK_ASSETS_DEPENDS pack_assets CACHE INTERNAL "")
    set(QM_ICO_TO_RGBA_DEPENDS ico_to_rgba CACHE INTERNAL "")
endif()

# qm_pack_assets(OUTPUT file.cpp FUNCTION name ROOT dir FILES rel... [SCRIPTS key...])
# Packs the files under ROOT into a table returned by qm::<FUNCTION>(); reruns
# when any of the files or the packer changes. The tool paths are cache
# variables so that the function works from any folder of the build.
function(qm_pack_assets)
    cmake_parse_arguments(ARG "" "OUTPUT;FUNCTION;ROOT" "FILES;SCRIPTS" ${ARGN})
    set(_inputs ${ARG_FILES})
    list(TRANSFORM _inputs PREPEND ${ARG_ROOT}/)
    set(_scripts)
    foreach(_script IN LISTS ARG_SCRIPTS)
        list(APPEND _scripts --script ${_script})
    endforeach()
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${QM_PACK_ASSETS} --root ${ARG_ROOT} --out ${ARG_OUTPUT}
                --function ${ARG_FUNCTION} ${_scripts} ${ARG_FILES}
        DEPENDS ${_inputs} ${QM_PACK_ASSETS_DEPENDS}
        COMMENT "Packing ${ARG_ROOT} into ${ARG_FUNCTION}()"
        VERBATIM)
endfunction()

# The page files in their stored order; /main.js is the page's script.
set(QM_PAGE_DIR ${PROJECT_SOURCE_DIR}/src CACHE INTERNAL "")
set(QM_PAGE_FILES assets/javascript.svg styles.css index.html main.js assets/vantle.svg)
qm_pack_assets(OUTPUT ${_qm_generated}/packed_assets.cpp FUNCTION packed_asset_table
               ROOT ${QM_PAGE_DIR} FILES ${QM_PAGE_FILES} SCRIPTS /main.js)

set(QM_ICON_ICO ${PROJECT_SOURCE_DIR}/host/icons/icon.ico CACHE INTERNAL "")
add_custom_command(OUTPUT ${_qm_generated}/default_window_icon.cpp
    COMMAND ${QM_ICO_TO_RGBA} ${QM_ICON_ICO} ${_qm_generated}/default_window_icon.cpp
    DEPENDS ${QM_ICON_ICO} ${QM_ICO_TO_RGBA_DEPENDS}
    COMMENT "Taking the default window icon out of icon.ico"
    VERBATIM)
