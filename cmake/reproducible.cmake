# Builds that do not depend on the folder they are made in: the same commit
# built in two checkouts gives byte-identical stripped programs.
#
# The compiler would otherwise write the absolute source and build folders
# into the program: __FILE__ and std::source_location (the fatal-error
# messages print them), assertion texts, and the debugging sections, whose
# content the linker's build id hashes, so even a stripped program differed.
# Sources are named from the checkout's root ("host/shell/startup.cpp"),
# generated files from the build folder's ("build/..."). GCC tries the last
# matching map first, so the build folder, often inside the checkout, comes
# after the checkout.
set(_qm_source_root ${PROJECT_SOURCE_DIR})
set(_qm_build_root ${PROJECT_BINARY_DIR})
add_compile_options(-ffile-prefix-map=${_qm_source_root}/=
                    -ffile-prefix-map=${_qm_build_root}/=build/)
# The compiler's working folder (DW_AT_comp_dir) lies in the build folder
# without a trailing slash, which the maps above do not match.
add_compile_options(-fdebug-prefix-map=${_qm_build_root}=build)

if(CMAKE_CROSSCOMPILING AND WIN32)
    # A PE header carries a link-time stamp unless told not to.
    add_link_options(-Wl,--no-insert-timestamp)
endif()
