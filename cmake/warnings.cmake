# Warnings are errors for everything we write; third-party code is compiled
# without these flags (they go on our targets only, through qm_warnings).
add_library(qm_warnings INTERFACE)
target_compile_options(qm_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)

if(QM_SANITIZE)
    # -fno-sanitize-recover: the first report ends the test, so nothing slips by.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
    # One self-contained executable: no libgcc/libstdc++/winpthread DLLs beside it.
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()
