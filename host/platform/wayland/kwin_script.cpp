// See kwin_script.h. The scripts work on Plasma 5.27 (workspace.activeClient)
// and Plasma 6 (workspace.activeWindow, the same object renamed), and always
// report, also when the window vanished and KWin threw: the caller would
// otherwise wait for its timeout.
#include "kwin_script.h"

#include <charconv>
#include <limits>
#include <string>

#include "window_title.h"

namespace qm::wayland {
namespace {

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Wraps `body`, which runs with `w` the active window (or null) and sets
// `out` to what follows the token in the report.
std::string script(const ReportAddress& to, const std::string& body) {
    return "(function () {\n"
           "var w = workspace.activeWindow !== undefined ? workspace.activeWindow\n"
           "                                            : workspace.activeClient;\n"
           "var out = \"\";\n"
           "try {\n" +
           body +
           "} finally {\n"
           "    callDBus(\"" +
           to.unique_name + "\", \"" + kwin_report_path + "\", \"" + kwin_report_interface +
           "\", \"Report\", \"" + to.token +
           " \" + out);\n"
           "}\n"
           "})();\n";
}

std::string number(std::int32_t n) {
    return std::to_string(n);
}

// Reads one decimal 32-bit integer and the space after it.
std::optional<std::int32_t> take_number(std::string_view& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop == end || *stop != ' ') return std::nullopt;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool is_unique_bus_name(std::string_view name) {
    if (name.size() < 2 || name.size() > 255 || name[0] != ':') return false;
    bool part_empty = true;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] == '.') {
            if (part_empty) return false;
            part_empty = true;
        } else if (is_name_char(name[i])) {
            part_empty = false;
        } else {
            return false;
        }
    }
    return !part_empty;
}

std::string kwin_read_script(const ReportAddress& to) {
    return script(to,
                  "    if (w) {\n"
                  "        var a = workspace.clientArea(KWin.MaximizeArea, w);\n"
                  "        out = [Math.round(a.x), Math.round(a.y), Math.round(a.x + a.width),\n"
                  "               Math.round(a.y + a.height)].join(\" \") + \" \" +\n"
                  "              String(w.caption);\n"
                  "    }\n");
}

std::string kwin_maximize_script(const ReportAddress& to) {
    return script(to, "    if (w) w.setMaximize(true, true);\n");
}

std::string kwin_place_script(const ReportAddress& to, const SnapRect& frame) {
    // A window that cannot take the size keeps what its hints allow (they
    // are the client's size: the frame adds the decorations) and goes to
    // the rectangle's top-left; it is never stretched past its maximum.
    return script(to,
                  "    if (w) {\n"
                  "        if (w.fullScreen) w.fullScreen = false;\n"
                  "        w.setMaximize(false, false);\n"
                  "        var f = w.frameGeometry, c = w.clientGeometry;\n"
                  "        var dw = c ? f.width - c.width : 0, dh = c ? f.height - c.height : 0;\n"
                  "        var width = " +
                      number(frame.width) + ", height = " + number(frame.height) +
                      ";\n"
                      "        if (w.maxSize && w.maxSize.width > 0) width = Math.min(width, "
                      "w.maxSize.width + dw);\n"
                      "        if (w.maxSize && w.maxSize.height > 0) height = Math.min(height, "
                      "w.maxSize.height + dh);\n"
                      "        if (w.minSize) width = Math.max(width, w.minSize.width + dw);\n"
                      "        if (w.minSize) height = Math.max(height, w.minSize.height + dh);\n"
                      "        w.frameGeometry = {x: " +
                      number(frame.x) + ", y: " + number(frame.y) +
                      ", width: Math.round(width), height: Math.round(height)};\n"
                      "    }\n");
}

std::string kwin_model_script(const ReportAddress& to) {
    // Plasma 5.27 names the signal clientActivated, Plasma 6 windowActivated.
    // A caption is cut (never inside a pair) to what the page can show and
    // a little more, so that a window with a title of megabytes costs the
    // bus nothing at each change.
    return "(function () {\n"
           "var watched = null;\n"
           "var limit = " +
           std::to_string(title_read_limit) +
           ";\n"
           "function active() {\n"
           "    return workspace.activeWindow !== undefined ? workspace.activeWindow\n"
           "                                                : workspace.activeClient;\n"
           "}\n"
           "function report() {\n"
           "    var w = active(), out = \"0 \";\n"
           "    if (w) {\n"
           "        var t = String(w.caption);\n"
           "        if (t.length > limit) {\n"
           "            t = t.slice(0, limit);\n"
           "            var last = t.charCodeAt(limit - 1);\n"
           "            if (last >= 0xD800 && last <= 0xDBFF) t = t.slice(0, limit - 1);\n"
           "        }\n"
           "        out = \"1 \" + t;\n"
           "    }\n"
           "    callDBus(\"" +
           to.unique_name + "\", \"" + kwin_report_path + "\", \"" + kwin_report_interface +
           "\", \"Report\", \"" + to.token +
           " \" + out);\n"
           "}\n"
           "function follow() {\n"
           "    try { if (watched) watched.captionChanged.disconnect(report); } catch (e) {}\n"
           "    watched = active();\n"
           "    if (watched) watched.captionChanged.connect(report);\n"
           "    report();\n"
           "}\n"
           "if (workspace.windowActivated) workspace.windowActivated.connect(follow);\n"
           "else workspace.clientActivated.connect(follow);\n"
           "follow();\n"
           "})();\n";
}

std::optional<std::string> report_body(std::string_view report, std::string_view token) {
    if (report.size() <= token.size() || report.substr(0, token.size()) != token ||
        report[token.size()] != ' ') {
        return std::nullopt;
    }
    return std::string(report.substr(token.size() + 1));
}

std::optional<KnownFocus> parse_model_report(std::string_view body) {
    if (body.size() < 2 || body[1] != ' ') return std::nullopt;
    if (body[0] == '0' && body.size() == 2) return KnownFocus{};
    if (body[0] == '1') return KnownFocus{std::string(body.substr(2))};
    return std::nullopt;
}

bool report_is_from(std::string_view sender, std::string_view kwin_owner) {
    return !kwin_owner.empty() && sender == kwin_owner;
}

std::optional<FocusedWindow> parse_read_report(std::string_view body) {
    if (body.empty()) return std::nullopt;
    const auto left = take_number(body);
    const auto top = left ? take_number(body) : std::nullopt;
    const auto right = top ? take_number(body) : std::nullopt;
    const auto bottom = right ? take_number(body) : std::nullopt;
    if (!bottom) return std::nullopt;
    return FocusedWindow{std::string(body), WorkArea{*left, *top, *right, *bottom}};
}

}  // namespace qm::wayland
