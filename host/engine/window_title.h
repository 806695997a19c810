// The foreground window's title, from what a desktop said to what the page
// shows. Window controls report the title as the desktop holds it (UTF-16
// units from user32, bytes of any length and any encoding from X11 or a
// compositor) and nothing else; active_window_text() applies the one policy
// every desktop shares: the title as Windows reads it into its 256-unit
// buffer (at most 255 UTF-16 units, a pair cut at the limit ending in
// U+FFFD), decoded lossily, and "No active window" for no window or no title.
// On Windows the buffer itself is the cap; other desktops' titles are cut
// here to what that buffer would have held.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qm {

// What the page shows when there is no foreground window, or it has no
// title: the page cannot tell the two apart.
inline constexpr std::string_view no_active_window = "No active window";

// The most a title read gives the page, in UTF-16 units.
inline constexpr std::size_t max_title_units = 255;

// The most a desktop's own read of a title hands over, in bytes where it
// reads UTF-8 and in UTF-16 units where a script of ours reads a JavaScript
// string: more than the cap, so that the cut here is the one that decides
// (255 units are at most 765 bytes of UTF-8, and what follows them at most
// 4 more), and no more, so that a title of megabytes costs one small read.
// The GNOME extension's script is made with it at build time; its CMake
// reads the number from this line.
inline constexpr std::size_t title_read_limit = 1024;
static_assert(title_read_limit >= 3 * max_title_units + 4);

// A title as the desktop handed it over: UTF-8 bytes, not necessarily well
// formed, or UTF-16 units, not necessarily paired.
using WindowTitle = std::variant<std::string, std::u16string>;

// The page's text for a title read; nullopt means no foreground window. A
// title that is already well formed and within the cap is handed on as it
// is, without a copy (the usual case: a poll answered from memory).
std::string active_window_text(std::optional<WindowTitle> title);

// The title capped as above and converted to UTF-8: bytes that are not well
// formed UTF-8 become U+FFFD, one per maximal ill-formed subsequence.
std::string cap_window_title(std::string_view utf8);
// UTF-16 titles come from a read into the 256-unit buffer, which is the cap:
// each of its units is converted (lone surrogates as U+FFFD), none dropped.
std::string cap_window_title(std::u16string_view utf16);

// The same lossy decoding without the cap, for a whole text that carries
// titles inside it (a compositor's JSON, whose strings hold titles as the
// windows set them): every maximal ill-formed subsequence becomes U+FFFD,
// everything else is kept byte for byte.
std::string well_formed_utf8(std::string_view bytes);

}  // namespace qm
