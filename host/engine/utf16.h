// UTF-16 to UTF-8, lossy: window titles arrive as UTF-16 from the OS and may
// hold unpaired surrogates; each of those becomes U+FFFD and the rest of the
// text is kept. The conversion never fails.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Converts exactly `units` (no terminator is looked for). A high surrogate
// followed by a low one is one supplementary character (4 bytes); a high
// surrogate not followed by a low one becomes U+FFFD and the next unit is then
// decoded on its own; a low surrogate on its own becomes U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view units);

}  // namespace qm
