// See i3_tree.h. Node fields read (both compositors write them):
//   type      "root", "output", "workspace", "con", "floating_con", "dockarea"
//   focused   true on exactly one node
//   id        the container's id (i3 uses its address: 64-bit)
//   name      the window's title, or null
//   rect      {x, y, width, height}, absolute
//   deco_rect its title bar (sway: above rect)
//   window    the X11 window (i3, and sway's XWayland views), else null
//   shell     sway's views only: "xdg_shell" or "xwayland"
//   floating  i3: "auto_on"/"user_on" when floating; sway: type "floating_con"
//   fullscreen_mode  0 when not fullscreen
//   nodes, floating_nodes  the children
#include "i3_tree.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "json_reader.h"
#include "rect.h"
#include "window_title.h"
#include "wrap_int32.h"

namespace qm::i3ipc {
namespace {

using Json = nlohmann::json;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The four hex digits of a \u escape at `at`, or -1.
int escape_unit(std::string_view text, std::size_t at) {
    if (text.size() - at < 6 || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const char c = text[k];
        if (!is_hex(c)) return -1;
        unit = unit * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return unit;
}

constexpr std::string_view replacement_escape = "\\ufffd";

// Copies the string's rest from `at` (just past its opening quote) up to and
// including its closing quote, mending what a strict reader refuses: a raw
// control character is escaped, an escape that names half a surrogate pair
// or nothing at all becomes U+FFFD. Returns where the copy stopped.
std::size_t copy_string(std::string_view text, std::size_t at, std::string& out) {
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            out += c;
            return at + 1;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[(c >> 4) & 0xF];
            out += digits[c & 0xF];
            ++at;
            continue;
        }
        if (c != '\\') {
            out += c;
            ++at;
            continue;
        }
        if (at + 1 >= text.size()) return text.size();  // cut short: the reader says so
        const char kind = text[at + 1];
        if (kind != 'u') {
            const bool known = std::string_view("\"\\/bfnrt").find(kind) != std::string_view::npos;
            if (known) {
                out.append(text.substr(at, 2));
            } else {
                out += replacement_escape;
            }
            at += 2;
            continue;
        }
        const int unit = escape_unit(text, at);
        if (unit < 0) {
            out += replacement_escape;
            at += 2;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int next = escape_unit(text, at + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.append(text.substr(at, 12));
                at += 12;
            } else {
                out += replacement_escape;
                at += 6;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += replacement_escape;
            at += 6;
        } else {
            out.append(text.substr(at, 6));
            at += 6;
        }
    }
    return at;
}

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A number the reader could not hold (1e400, or hundreds of digits) makes
// it refuse the whole text; such a number reads as null instead. Only one
// with an exponent or many digits can be that large.
bool beyond_double(std::string_view number) {
    if (number.size() <= 20 && number.find_first_of("eE") == std::string_view::npos) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc::result_out_of_range && end == number.data() + number.size();
}

// The reply as text a strict JSON reader takes, where the reply is JSON but
// for bad values: bytes that are not UTF-8 (sway passes titles on byte for
// byte), raw control characters and halves of surrogate pairs in strings
// (decoded lossily, to U+FFFD), numbers too large for any reader. One such
// value costs only itself; the rest of the tree is read. One pass, linear.
std::string readable_reply(std::string_view reply) {
    const std::string text = well_formed_utf8(reply);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            out += c;
            at = copy_string(text, at + 1, out);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = at + 1;
            while (end < text.size() && is_number_char(text[end])) ++end;
            const std::string_view number = std::string_view(text).substr(at, end - at);
            if (beyond_double(number)) {
                out += "null";
            } else {
                out.append(number);
            }
            at = end;
        } else {
            out += c;
            ++at;
        }
    }
    return out;
}

// The reply as a document, or nullopt when it is not JSON (once mended, see
// readable_reply) or nests deeper than max_reply_depth.
std::optional<Json> read_reply(std::string_view reply) {
    auto read = read_json(readable_reply(reply), max_reply_depth);
    // Made in place: GCC 16 sees a plain return as a conversion that the
    // document's own conversion operator could make too.
    if (auto* document = std::get_if<Json>(&read)) {
        return std::optional<Json>(std::in_place, std::move(*document));
    }
    return std::nullopt;
}

// Null stands for a missing key and for a value that is not an object, so lookups can be chained
// on untrusted JSON without checking each level. The pointer is into the document and lasts only
// as long as it does.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A missing member, one of another type and an empty string all read as empty. The view borrows
// the document's own string, so a caller that outlives the document must copy it.
std::string_view string_member(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return {};
    return value->get_ref<const std::string&>();
}

std::optional<std::int32_t> int32_member(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    // The parser stores non-negative integers as unsigned, and each signedness is range-checked in
    // its own type before narrowing: 3000000000 gives nullopt, not a negative number. Fractions
    // such as 1.5 never get this far.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t{std::numeric_limits<std::int32_t>::max()}) return std::nullopt;
        return static_cast<std::int32_t>(number);
    }
    const auto number = value->get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
}

bool fits_int32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// A rect with 32-bit members, no negative size, and edges that fit 32 bits.
std::optional<SnapRect> rect_member(const Json& node, const char* key) {
    const Json* rect = member(node, key);
    if (rect == nullptr) return std::nullopt;
    const auto x = int32_member(*rect, "x");
    const auto y = int32_member(*rect, "y");
    const auto width = int32_member(*rect, "width");
    const auto height = int32_member(*rect, "height");
    if (!x || !y || !width || !height || *width < 0 || *height < 0) return std::nullopt;
    if (!fits_int32(std::int64_t{*x} + *width) || !fits_int32(std::int64_t{*y} + *height)) {
        return std::nullopt;
    }
    return SnapRect{*x, *y, *width, *height};
}

// The part of the workspace on its output: a snap never reaches past the
// output, whatever the workspace's rect says.
std::optional<WorkArea> work_area_of(const SnapRect& workspace, const SnapRect& output) {
    const WorkArea area{std::max(workspace.x, output.x), std::max(workspace.y, output.y),
                        std::min(right_of(workspace), right_of(output)),
                        std::min(bottom_of(workspace), bottom_of(output))};
    if (area.left >= area.right || area.top >= area.bottom) return std::nullopt;
    return area;
}

std::optional<std::uint64_t> id_member(const Json& node) {
    const Json* id = member(node, "id");
    if (id == nullptr || !id->is_number_integer()) return std::nullopt;
    // The unsigned case is excluded first because an id of 2^63 or more would look negative when
    // read as int64. Only ids written with a minus sign are refused.
    if (!id->is_number_unsigned() && id->get<std::int64_t>() < 0) return std::nullopt;
    return id->get<std::uint64_t>();
}

// A container that holds a window (not a split container or a workspace).
bool holds_window(const Json& node) {
    const std::string_view type = string_member(node, "type");
    if (type != "con" && type != "floating_con") return false;
    // Split containers are "con" too, so the type alone does not settle it: there must be a
    // numeric X11 window or a non-empty shell.
    const Json* window = member(node, "window");
    return (window != nullptr && window->is_number_integer()) ||
           !string_member(node, "shell").empty();
}

bool is_floating(const Json& node) {
    return string_member(node, "type") == "floating_con" ||
           string_member(node, "floating").ends_with("_on");
}

std::optional<SnapRect> frame_of(const Json& node, Dialect dialect) {
    std::optional<SnapRect> frame = rect_member(node, "rect");
    if (!frame || dialect == Dialect::i3) return frame;
    const std::optional<SnapRect> title_bar = rect_member(node, "deco_rect");
    if (!title_bar) return std::nullopt;
    const std::int64_t top = std::int64_t{frame->y} - title_bar->height;
    const std::int64_t height = std::int64_t{frame->height} + title_bar->height;
    if (!fits_int32(top) || !fits_int32(height) || !fits_int32(top + height)) return std::nullopt;
    frame->y = static_cast<std::int32_t>(top);
    frame->height = static_cast<std::int32_t>(height);
    return frame;
}

// Where the tree puts the focused window, and what holds it.
struct Focus {
    const Json* node;
    const Json* workspace;
    const Json* output;
};

// The window's title whatever else its node holds; what a snap needs only
// when every value of it is usable.
std::optional<FocusedContainer> describe(const Focus& focus, Dialect dialect) {
    if (!holds_window(*focus.node)) return std::nullopt;
    const Json& node = *focus.node;
    FocusedContainer con;
    con.title = std::string(string_member(node, "name"));
    const auto id = id_member(node);
    const auto workspace = rect_member(*focus.workspace, "rect");
    const auto output = focus.output != nullptr ? rect_member(*focus.output, "rect") : std::nullopt;
    const auto frame = frame_of(node, dialect);
    const auto area = workspace && output ? work_area_of(*workspace, *output) : std::nullopt;
    if (!id || !area || !frame) return con;
    con.placeable = true;
    con.id = *id;
    con.area = *area;
    con.output = *output;
    con.frame = *frame;
    con.floating = is_floating(node);
    const auto fullscreen = int32_member(node, "fullscreen_mode");
    con.fullscreen = fullscreen.has_value() && *fullscreen != 0;
    return con;
}

// `frame` moved and cut to lie on `output`, so that nothing sent back
// reaches past it.
SnapRect bounded_to(const SnapRect& frame, const SnapRect& output) {
    const std::int32_t width = std::clamp(frame.width, 0, output.width);
    const std::int32_t height = std::clamp(frame.height, 0, output.height);
    return {std::clamp(frame.x, output.x, right_of(output) - width),
            std::clamp(frame.y, output.y, bottom_of(output) - height), width, height};
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}

void add_command(CommandList& list, const std::string& command) {
    // `count` must match the number of commands in the text, since it is later compared with the
    // results in the reply. Every command therefore goes through here, one per call.
    if (list.count++ > 0) list.text += ", ";
    list.text += command;
}

void add_frame(CommandList& list, const SnapRect& frame) {
    add_command(list, "resize set " + number(frame.width) + " px " + number(frame.height) + " px");
    // The move comes last, so the final position does not depend on what the resize did to the
    // origin.
    add_command(list,
                "move absolute position " + number(frame.x) + " px " + number(frame.y) + " px");
}

CommandList for_container(const FocusedContainer& con) {
    return {"[con_id=" + std::to_string(con.id) + "] ", 0};
}

}  // namespace

std::optional<Dialect> read_version(std::string_view reply) {
    const std::optional<Json> version = read_reply(reply);
    if (!version || !int32_member(*version, "major")) return std::nullopt;
    return string_member(*version, "variant") == "sway" ? Dialect::sway : Dialect::i3;
}

std::optional<FocusedContainer> read_focused_container(std::string_view tree, Dialect dialect) {
    const std::optional<Json> root = read_reply(tree);
    if (!root) return std::nullopt;
    // Each node with the nearest workspace and output above it, if any.
    std::vector<Focus> pending{{&*root, nullptr, nullptr}};
    while (!pending.empty()) {
        Focus visit = pending.back();
        pending.pop_back();
        const Json& node = *visit.node;
        const std::string_view type = string_member(node, "type");
        if (type == "workspace") visit.workspace = &node;
        if (type == "output") visit.output = &node;
        const Json* focused = member(node, "focused");
        if (focused != nullptr && focused->is_boolean() && focused->get<bool>()) {
            if (visit.workspace == nullptr) return std::nullopt;
            return describe(visit, dialect);
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            const Json* list = member(node, children);
            if (list == nullptr || !list->is_array()) continue;
            for (const Json& child : *list) {
                pending.push_back({&child, visit.workspace, visit.output});
            }
        }
    }
    return std::nullopt;
}

// For id 42 and a frame of 800 by 600 at 0, 0 the text is "[con_id=42] floating enable, resize set
// 800 px 600 px, move absolute position 0 px 0 px" with a count of 3; leaving fullscreen first
// makes it 4.
CommandList place_commands(const FocusedContainer& con, const SnapRect& frame) {
    CommandList list = for_container(con);
    if (con.fullscreen) add_command(list, "fullscreen disable");
    add_command(list, "floating enable");
    add_frame(list, frame);
    return list;
}

CommandList restore_commands(const FocusedContainer& con) {
    CommandList list = for_container(con);
    if (con.floating) {
        add_frame(list, bounded_to(con.frame, con.output));
    } else {
        add_command(list, "floating disable");
    }
    if (con.fullscreen) add_command(list, "fullscreen enable");
    return list;
}

std::size_t count_successes(std::string_view reply, std::size_t count) {
    const std::optional<Json> results = read_reply(reply);
    if (!results || !results->is_array()) return 0;
    std::size_t successes = 0;
    for (std::size_t i = 0; i < count && i < results->size(); ++i) {
        const Json* success = member((*results)[i], "success");
        if (success != nullptr && success->is_boolean() && success->get<bool>()) ++successes;
    }
    return successes;
}

}  // namespace qm::i3ipc
