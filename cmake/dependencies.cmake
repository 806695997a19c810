# Where the libraries come from.
#  - nlohmann-json: Debian's header-only package. The cross build must not see
#    the whole of /usr/include, so it gets a folder with a link to just this one.
#  - GoogleTest: the system library natively; for MinGW it is compiled from the
#    sources that Debian's googletest package installs in /usr/src/googletest.
find_path(QM_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(qm_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
    set(_qm_json_dir ${CMAKE_BINARY_DIR}/third_party/json/include)
    file(MAKE_DIRECTORY ${_qm_json_dir})
    file(CREATE_LINK ${QM_NLOHMANN_DIR}/nlohmann ${_qm_json_dir}/nlohmann SYMBOLIC)
    target_include_directories(qm_json SYSTEM INTERFACE ${_qm_json_dir})
else()
    target_include_directories(qm_json SYSTEM INTERFACE ${QM_NLOHMANN_DIR})
endif()
