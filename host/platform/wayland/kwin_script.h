// The KWin scripts Quiltmark runs, and the report they send back. KWin's
// scripting is the only way a program may read and move Plasma's windows:
// a script is loaded from a file, runs inside KWin, and answers by calling
// back over D-Bus (callDBus) to the object kwin_compositor.cpp exports.
//
// Only values computed here go into a script: integers, a token of hex
// digits and the bus's own unique name (checked to be one). Nothing from the
// page or from another window is ever script text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compositor_window_control.h"
#include "snap_layout.h"

namespace qm::wayland {

inline constexpr const char* kwin_report_path = "/org/quiltmark/KWinReport";
inline constexpr const char* kwin_report_interface = "org.quiltmark.KWinReport";

// Where a script reports: our connection's unique name and a token that
// tells this run's report apart from a late one of an earlier run.
struct ReportAddress {
    std::string unique_name;  // ":1.42"
    std::string token;        // hex digits
};

// A unique bus name is ':' and dot-separated parts of [A-Za-z0-9_-];
// anything else is refused so that it cannot break out of a script string.
bool is_unique_bus_name(std::string_view name);

// Reports "<token> LEFT TOP RIGHT BOTTOM CAPTION" for the active window
// (work area of its monitor), or "<token> " when there is none.
std::string kwin_read_script(const ReportAddress& to);
// Maximizes the active window; reports "<token> " when done.
std::string kwin_maximize_script(const ReportAddress& to);
// Takes the active window out of fullscreen and maximized and sets its
// frame, within its size hints; reports "<token> ".
std::string kwin_place_script(const ReportAddress& to, const SnapRect& frame);

// Loaded once and left running: reports "<token> 1 CAPTION" for the active
// window, or "<token> 0 " when there is none, at start and whenever the
// active window or its caption changes.
std::string kwin_model_script(const ReportAddress& to);

// The report's text after "<token> ", if it is this run's; else nullopt.
std::optional<std::string> report_body(std::string_view report, std::string_view token);
// A read script's report body as a window; nullopt when it named none or is
// malformed (a caption may hold anything, the numbers must be 32-bit).
std::optional<FocusedWindow> parse_read_report(std::string_view body);
// A model script's report body; nullopt when malformed.
std::optional<KnownFocus> parse_model_report(std::string_view body);
// A report counts only when KWin itself sent it: its sender is the unique
// name that owns org.kde.KWin (any other program on the bus may call us).
bool report_is_from(std::string_view sender, std::string_view kwin_owner);

}  // namespace qm::wayland
