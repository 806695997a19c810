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

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "rect.h"
#include "window_title.h"
#include "wrap_int32.h"

namespace qm::i3ipc {
namespace {

using Json = nlohmann::json;

// The reply as a document, or nullopt when it is not JSON, nests deeper than
// max_reply_depth or is empty. Levels past the limit are dropped as they are
// read, so none is ever built.
std::optional<Json> read_json(std::string_view reply) {
    bool too_deep = false;
    const Json::parser_callback_t within_limit = [&too_deep](int depth, Json::parse_event_t event,
                                                             Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= max_reply_depth) too_deep = true;
        return !too_deep;
    };
    Json document = Json::parse(well_formed_utf8(reply), within_limit, false);
    if (too_deep || document.is_discarded()) return std::nullopt;
    // In place: a plain return could also convert through the document's own
    // conversion operator, and moving never copies (which would recurse).
    return std::optional<Json>(std::in_place, std::move(document));
}

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string_view string_member(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return {};
    return value->get_ref<const std::string&>();
}

std::optional<std::int32_t> int32_member(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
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

// A rect with 32-bit members and no negative size.
std::optional<SnapRect> rect_member(const Json& node, const char* key) {
    const Json* rect = member(node, key);
    if (rect == nullptr) return std::nullopt;
    const auto x = int32_member(*rect, "x");
    const auto y = int32_member(*rect, "y");
    const auto width = int32_member(*rect, "width");
    const auto height = int32_member(*rect, "height");
    if (!x || !y || !width || !height || *width < 0 || *height < 0) return std::nullopt;
    return SnapRect{*x, *y, *width, *height};
}

std::optional<std::uint64_t> id_member(const Json& node) {
    const Json* id = member(node, "id");
    if (id == nullptr || !id->is_number_integer()) return std::nullopt;
    if (!id->is_number_unsigned() && id->get<std::int64_t>() < 0) return std::nullopt;
    return id->get<std::uint64_t>();
}

// A container that holds a window (not a split container or a workspace).
bool holds_window(const Json& node) {
    const std::string_view type = string_member(node, "type");
    if (type != "con" && type != "floating_con") return false;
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
    frame->y = wrapping_sub(frame->y, title_bar->height);
    frame->height = wrapping_add(frame->height, title_bar->height);
    return frame;
}

std::optional<FocusedContainer> describe(const Json& node, const Json& workspace, Dialect dialect) {
    if (!holds_window(node)) return std::nullopt;
    const auto id = id_member(node);
    const auto area = rect_member(workspace, "rect");
    const auto frame = frame_of(node, dialect);
    if (!id || !area || !frame) return std::nullopt;
    FocusedContainer con;
    con.id = *id;
    con.title = std::string(string_member(node, "name"));
    con.area = {area->x, area->y, right_of(*area), bottom_of(*area)};
    con.frame = *frame;
    con.floating = is_floating(node);
    const auto fullscreen = int32_member(node, "fullscreen_mode");
    con.fullscreen = fullscreen.has_value() && *fullscreen != 0;
    return con;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}

void add_command(CommandList& list, const std::string& command) {
    if (list.count++ > 0) list.text += ", ";
    list.text += command;
}

void add_frame(CommandList& list, const SnapRect& frame) {
    add_command(list, "resize set " + number(frame.width) + " px " + number(frame.height) + " px");
    add_command(list,
                "move absolute position " + number(frame.x) + " px " + number(frame.y) + " px");
}

CommandList for_container(const FocusedContainer& con) {
    return {"[con_id=" + std::to_string(con.id) + "] ", 0};
}

}  // namespace

std::optional<Dialect> read_version(std::string_view reply) {
    const std::optional<Json> version = read_json(reply);
    if (!version || !int32_member(*version, "major")) return std::nullopt;
    return string_member(*version, "variant") == "sway" ? Dialect::sway : Dialect::i3;
}

std::optional<FocusedContainer> read_focused_container(std::string_view tree, Dialect dialect) {
    const std::optional<Json> root = read_json(tree);
    if (!root) return std::nullopt;
    struct Visit {
        const Json* node;
        const Json* workspace;  // the nearest workspace above it, if any
    };
    std::vector<Visit> pending{{&*root, nullptr}};
    while (!pending.empty()) {
        Visit visit = pending.back();
        pending.pop_back();
        const Json& node = *visit.node;
        if (string_member(node, "type") == "workspace") visit.workspace = &node;
        const Json* focused = member(node, "focused");
        if (focused != nullptr && focused->is_boolean() && focused->get<bool>()) {
            if (visit.workspace == nullptr) return std::nullopt;
            return describe(node, *visit.workspace, dialect);
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            const Json* list = member(node, children);
            if (list == nullptr || !list->is_array()) continue;
            for (const Json& child : *list) pending.push_back({&child, visit.workspace});
        }
    }
    return std::nullopt;
}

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
        add_frame(list, con.frame);
    } else {
        add_command(list, "floating disable");
    }
    if (con.fullscreen) add_command(list, "fullscreen enable");
    return list;
}

std::size_t count_successes(std::string_view reply, std::size_t count) {
    const std::optional<Json> results = read_json(reply);
    if (!results || !results->is_array()) return 0;
    std::size_t successes = 0;
    for (std::size_t i = 0; i < count && i < results->size(); ++i) {
        const Json* success = member((*results)[i], "success");
        if (success != nullptr && success->is_boolean() && success->get<bool>()) ++successes;
    }
    return successes;
}

}  // namespace qm::i3ipc
