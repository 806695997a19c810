// A fatal internal error: a promise of the OS that turned out broken in a way
// that would make the program read or write out of bounds. The message and
// where it was raised go to standard error and the process ends with status
// 101, the program's status for every fatal error.
#pragma once

#include <source_location>
#include <string_view>

namespace qm {

[[noreturn]] void fatal_internal_error(
    std::string_view what, std::source_location where = std::source_location::current());

}  // namespace qm
