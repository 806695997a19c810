# Debian's hardening for the Linux programs, as its own packages get it from
# dpkg-buildflags: checked buffer functions where the compiler knows the
# sizes (_FORTIFY_SOURCE, which needs the optimizer, so not in Debug builds)
# and relocations resolved at start and then made read-only (relro, now).
# GCC here already builds position-independent programs with a stack
# protector. The sanitizer build does its own checking; MinGW's fortified
# functions would need libssp.
if(WIN32 OR QM_SANITIZE)
    return()
endif()
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
