// The one JSON reader for text from outside the program: the page's bridge
// messages and a tiling compositor's replies. It reads in time linear in the
// text (nlohmann's event reader, building the document itself) and refuses a
// document nested deeper than the caller's limit as it reaches that level, so
// no level past it is ever built. Nothing here recurses, and the document it
// returns is only ever moved, never copied (a copy recurses per level).
//
// nlohmann's reader takes a NUL byte for the end of the text and would
// ignore whatever follows it; JSON has no place for one outside a string,
// and inside one it must be escaped, so a NUL anywhere is refused here.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "json.h"

namespace qm {

struct JsonRefusal {
    bool too_deep = false;
    // The reader's own words ("syntax error while parsing value - ...") or,
    // for a NUL byte, "a NUL byte at byte N"; empty when too deep.
    std::string reason;
};

// `max_depth` levels of arrays and objects, the outermost being the first.
std::variant<Json, JsonRefusal> read_json(std::string_view text, int max_depth);

}  // namespace qm
