# The packed page files, the default window icon and the configuration:
# targets qm_assets (asset store over the generated table, Brotli decoder),
# qm_app_config (configuration, context builder, link opener scope) and, on
# Linux, qm_url_glib. Included from host/core/CMakeLists.txt.
#
# The generators (tools/) must run on the build machine. Natively they are
# plain targets of this build; the MinGW build compiles them as a separate
# native project first (ExternalProject), since its compiler makes Windows
# programs.
set(QM_TOOLS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(_qm_core_dir ${PROJECT_SOURCE_DIR}/host/core)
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

# Brotli's decoder: Debian's library natively; for Windows compiled from
# Debian's brotli source package, which scripts/install.d/30-brotli-source
# fetches into third_party/brotli.
if(CMAKE_CROSSCOMPILING)
    set(QM_BROTLI_SOURCE ${PROJECT_SOURCE_DIR}/third_party/brotli)
    if(NOT EXISTS ${QM_BROTLI_SOURCE}/c/include/brotli/decode.h)
        message(FATAL_ERROR "Brotli source missing in ${QM_BROTLI_SOURCE}: run scripts/install-deps")
    endif()
    file(GLOB _qm_brotli_sources ${QM_BROTLI_SOURCE}/c/common/*.c ${QM_BROTLI_SOURCE}/c/dec/*.c)
    add_library(qm_brotlidec STATIC ${_qm_brotli_sources})
    target_include_directories(qm_brotlidec SYSTEM PUBLIC ${QM_BROTLI_SOURCE}/c/include)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QM_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
    add_library(qm_brotlidec INTERFACE)
    target_link_libraries(qm_brotlidec INTERFACE PkgConfig::QM_BROTLIDEC)
endif()

add_library(qm_asset_store STATIC ${_qm_core_dir}/asset_store.cpp ${_qm_core_dir}/asset_table.cpp)
target_include_directories(qm_asset_store PUBLIC ${_qm_core_dir})
target_link_libraries(qm_asset_store PRIVATE qm_brotlidec qm_warnings)

# The store over this program's own page files.
add_library(qm_assets STATIC ${_qm_core_dir}/packed_assets.cpp ${_qm_generated}/packed_assets.cpp)
target_link_libraries(qm_assets PUBLIC qm_asset_store PRIVATE qm_warnings)

add_library(qm_app_config STATIC
    ${_qm_core_dir}/app_config.cpp
    ${_qm_core_dir}/url_scope.cpp
    ${_qm_generated}/default_window_icon.cpp)
target_compile_definitions(qm_app_config PRIVATE QM_VERSION="${PROJECT_VERSION}")
target_link_libraries(qm_app_config PUBLIC qm_core qm_assets qm_json PRIVATE qm_warnings)

if(NOT WIN32)
    pkg_check_modules(QM_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
    add_library(qm_url_glib STATIC ${PROJECT_SOURCE_DIR}/host/platform/url/glib_url.cpp)
    target_include_directories(qm_url_glib PUBLIC ${PROJECT_SOURCE_DIR}/host/platform/url)
    target_link_libraries(qm_url_glib PRIVATE PkgConfig::QM_GLIB qm_warnings)
endif()
