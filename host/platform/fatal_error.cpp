// See fatal_error.h. The process ends at once (std::_Exit): this is raised on
// the event-loop thread, inside a call from the web view, where unwinding
// through the OS's callbacks is not possible and static destructors would run
// while the web view's own threads still use what they destroy.
#include "fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace qm {

void fatal_internal_error(std::string_view what, std::source_location where) {
    std::fprintf(stderr, "quiltmark: internal error: %.*s at %s:%u\n",
                 static_cast<int>(what.size()), what.data(), where.file_name(),
                 static_cast<unsigned>(where.line()));
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace qm
