# The notices of the third-party code compiled into the programs, taken from
# the licence texts of the very copies the build uses, so that a package
# never names terms other than those it was built from:
#  - nlohmann/json (both programs): the Debian package nlohmann-json3-dev, whose
#    headers the build includes (cmake/dependencies.cmake), states its terms
#    in /usr/share/doc/nlohmann-json3-dev/copyright;
#  - the Brotli decoder (quiltmark.exe; the Linux program links Debian's
#    libbrotlidec instead): LICENSE of the source in third_party/brotli;
#  - winpthreads (quiltmark.exe, linked statically by MinGW-w64): its
#    paragraphs in /usr/share/doc/mingw-w64-x86-64-dev/copyright.
#
# Included by packaging/linux/deb.cmake, which puts the nlohmann/json
# paragraphs into the .deb's copyright file (QM_NLOHMANN_DEP5), and by
# packaging/windows/nsis.cmake, which installs QM_THIRD_PARTY_NOTICES beside
# quiltmark.exe.
set(_qm_nlohmann_copyright /usr/share/doc/nlohmann-json3-dev/copyright)
set(_qm_mingw_copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright)

# The paragraph of a Debian copyright file (`text`) whose first line is
# `first_line`, without its trailing blank line; FATAL_ERROR when there is none.
function(qm_dep5_paragraph text first_line out)
    string(FIND "\n\n${text}" "\n\n${first_line}\n" _at)
    if(_at LESS 0)
        message(FATAL_ERROR "no paragraph '${first_line}' in a copyright file the notices come from")
    endif()
    string(SUBSTRING "${text}" ${_at} -1 _rest)
    string(FIND "${_rest}" "\n\n" _end)
    if(_end GREATER_EQUAL 0)
        string(SUBSTRING "${_rest}" 0 ${_end} _rest)
    endif()
    string(STRIP "${_rest}" _rest)
    set(${out} "${_rest}" PARENT_SCOPE)
endfunction()

# A paragraph as plain text: the continuation lines' leading space dropped and
# "." lines made empty again.
function(qm_dep5_as_text paragraph out)
    string(REPLACE "\n .\n" "\n\n" _text "${paragraph}")
    string(REPLACE "\n " "\n" _text "${_text}")
    set(${out} "${_text}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS ${_qm_nlohmann_copyright})
    message(FATAL_ERROR "${_qm_nlohmann_copyright} is missing: install nlohmann-json3-dev")
endif()
file(READ ${_qm_nlohmann_copyright} _qm_nlohmann)
# The library's own files: everything, and the two files of other authors in it.
set(_qm_nlohmann_files
    "Files: *"
    "Files: include/nlohmann/detail/conversions/to_chars.hpp"
    "Files: include/nlohmann/detail/output/serializer.hpp")
set(_qm_nlohmann_paragraphs "")
foreach(_qm_first ${_qm_nlohmann_files})
    qm_dep5_paragraph("${_qm_nlohmann}" "${_qm_first}" _qm_paragraph)
    string(APPEND _qm_nlohmann_paragraphs "${_qm_paragraph}\n\n")
endforeach()
qm_dep5_paragraph("${_qm_nlohmann}" "License: Expat" _qm_nlohmann_expat)

# For the .deb: the same paragraphs, their files under nlohmann-json/, and
# the terms they name.
string(REPLACE "Files: " "Files: nlohmann-json/" QM_NLOHMANN_DEP5 "${_qm_nlohmann_paragraphs}")
string(APPEND QM_NLOHMANN_DEP5 "${_qm_nlohmann_expat}")

if(NOT WIN32)
    return()
endif()

set(_qm_brotli_license ${PROJECT_SOURCE_DIR}/third_party/brotli/LICENSE)
foreach(_qm_source ${_qm_brotli_license} ${_qm_mingw_copyright})
    if(NOT EXISTS ${_qm_source})
        message(FATAL_ERROR "${_qm_source} is missing: run scripts/install-deps --test")
    endif()
endforeach()
file(READ ${_qm_brotli_license} _qm_brotli)
file(READ ${_qm_mingw_copyright} _qm_mingw)
# winpthreads as linked: its sources, not its tests; with the licences the
# paragraphs name by short name.
set(_qm_winpthreads "")
foreach(_qm_first
        "Files: mingw-w64-libraries/winpthreads/*"
        "Files: mingw-w64-libraries/winpthreads/include/pthread.h"
        "Files: mingw-w64-libraries/winpthreads/src/clock.c"
        "Files: mingw-w64-libraries/winpthreads/src/libgcc/dll_math.c"
        "License: expat" "License: BSD-3-clause")
    qm_dep5_paragraph("${_qm_mingw}" "${_qm_first}" _qm_paragraph)
    qm_dep5_as_text("${_qm_paragraph}" _qm_paragraph)
    string(APPEND _qm_winpthreads "${_qm_paragraph}\n\n")
endforeach()
qm_dep5_as_text("${_qm_nlohmann_paragraphs}" _qm_nlohmann_text)
qm_dep5_as_text("${_qm_nlohmann_expat}" _qm_nlohmann_expat_text)
string(STRIP "${_qm_brotli}" _qm_brotli)
string(STRIP "${_qm_winpthreads}" _qm_winpthreads)
string(STRIP "${_qm_nlohmann_text}" _qm_nlohmann_text)

set(QM_THIRD_PARTY_NOTICES ${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt)
file(WRITE ${QM_THIRD_PARTY_NOTICES}
"Quiltmark (quiltmark.exe) is under its own licence, LICENSE.txt. It also
contains the following third-party software, each under the terms below.


nlohmann/json, JSON for Modern C++ (https://github.com/nlohmann/json)
=====================================================================

${_qm_nlohmann_text}

${_qm_nlohmann_expat_text}


Brotli decoder (https://github.com/google/brotli)
=================================================

${_qm_brotli}


winpthreads, from MinGW-w64 (https://www.mingw-w64.org)
=======================================================

${_qm_winpthreads}
")
