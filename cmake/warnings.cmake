# Warnings are errors for everything we write; third-party code is compiled
# without these flags (they go on our targets only, through qm_warnings).
add_library(qm_warnings INTERFACE)
target_compile_options(qm_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)
# GCC 12 reports overlaps that cannot happen inside std::string's operator+
# when it inlines it at -O2 (GCC bug 105329); MinGW's Release build hits it
# on plain `"/" + text`. The check is dropped for that compiler only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(qm_warnings INTERFACE -Wno-restrict)
endif()

if(QM_SANITIZE)
    # -fno-sanitize-recover: the first report ends the test, so nothing slips by.
    # No vptr check: WebKitGTK's JavaScriptCore releases its own shared_ptrs
    # through the instrumented copy of libstdc++'s out-of-line release in our
    # program, whose check cannot read their type (it reports an invalid vptr
    # when the engine tears its JavaScript machine down in our process), and
    # the report cannot be suppressed. The rest of UBSan's checks stay on.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
    # One self-contained executable: no libgcc/libstdc++/winpthread DLLs beside it.
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()
