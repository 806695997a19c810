// Window titles on X11 capped the way Windows reads them: the product reads a
// title into a 256-unit UTF-16 buffer, so at most 255 UTF-16 units come back,
// and a character cut in half there (a surrogate pair split at unit 255) ends
// the text as U+FFFD. X11 titles are UTF-8 of any length; this gives them the
// same limit, so that the page sees the same text on both systems.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::x11 {

inline constexpr std::size_t max_title_units = 255;

// Decodes `utf8` (bytes that are not well-formed UTF-8 become U+FFFD, one per
// maximal ill-formed subsequence), keeps its first max_title_units UTF-16
// units and converts them back as the Windows title read does.
std::string cap_window_title(std::string_view utf8);

}  // namespace qm::x11
