// Reading i3's and sway's replies: the focused window of a tree (trees cut
// down from real i3 4.22 and sway 1.7 replies to the fields that matter),
// what a version reply says, and how many results of a command list
// succeeded. Hostile replies read as nothing, never as a wrong window. The
// command texts themselves are checked by the compositors
// (tiling_window_control_test).
#include "i3_tree.h"

#include "i3_protocol.h"

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fault_bound.h"

namespace qm::i3ipc {
namespace {

using Json = nlohmann::json;

// Four numbers in the shape the trees use for rectangles: a corner and a size, not two edges. The
// values are signed and go in unchecked, so a case can also build a negative width with it.
Json rect(int x, int y, int width, int height) {
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// Carries the fields the cases rely on with neutral values: unfocused, not fullscreen, no title
// bar, a null `window`, no children. A case then states only what makes it different, through
// `extra` or by assigning `nodes` afterwards.
Json node(const char* type, std::uint64_t id, Json name, Json area, Json extra = Json::object()) {
    Json n = {{"id", id},
              {"type", type},
              {"name", std::move(name)},
              {"rect", std::move(area)},
              {"deco_rect", rect(0, 0, 0, 0)},
              {"window", nullptr},
              {"focused", false},
              {"fullscreen_mode", 0},
              {"nodes", Json::array()},
              {"floating_nodes", Json::array()}};
    // Merged last so that `extra` wins over the defaults and over the arguments, `name` and `rect`
    // included. The merge replaces whole top-level keys: an `extra` with a `rect` must give its
    // four numbers, and one with `nodes` replaces the empty array.
    n.update(extra);
    return n;
}

// i3: the tiled window's rect holds its title bar (18 px here); the
// workspace lies below a 32-px dock. The id is an address, past 32 bits.
Json i3_window(Json extra = Json::object()) {
    // The non-null `window` is what sets this node apart from a split container, which is also a
    // `con` but keeps the null from node().
    Json window = node("con", 94106088859040ULL, "xterm", rect(0, 32, 1280, 972),
                       {{"window", 10485772}, {"floating", "auto_off"}});
    // A second merge, after the window's own fields, so a case can override those as well:
    // `floating` becomes "user_on" in the floating cases, and `id` becomes a bad value in others.
    window.update(extra);
    return window;
}

// One output, a dock and a workspace holding `tiled` and `floating`.
std::string i3_tree(Json tiled, Json floating = Json::array(), bool workspace_focused = false) {
    // The workspace itself has `fullscreen_mode` 1 while the plain tiled case expects `fullscreen`
    // to be false. The flag therefore has to come from the window's own node and must not be
    // inherited from the workspace above it.
    Json workspace = node("workspace", 3, "1", rect(0, 32, 1280, 972),
                          {{"focused", workspace_focused}, {"fullscreen_mode", 1}});
    workspace["nodes"] = std::move(tiled);
    workspace["floating_nodes"] = std::move(floating);
    Json dock = node("dockarea", 4, "topdock", rect(0, 0, 1280, 32));
    // This child has a window id too, but it is unfocused and sits beside the workspace branch,
    // not under it. It gives the search a window to pass over before it reaches the tiled one.
    dock["nodes"] = {node("con", 5, nullptr, rect(0, 0, 1280, 32), {{"window", 6291462}})};
    // One more `con` level between the output and the workspace: a reader that looked for
    // workspaces only among an output's direct children would not find this one.
    Json content = node("con", 6, "content", rect(0, 32, 1280, 972));
    content["nodes"] = {std::move(workspace)};
    Json output = node("output", 2, "screen", rect(0, 0, 1280, 1024));
    // The braces give a JSON array here because the elements are objects. Two-element lists that
    // start with a string would be taken as key and value pairs and give an object instead.
    output["nodes"] = {std::move(dock), std::move(content)};
    Json root = node("root", 1, "root", rect(0, 0, 1280, 1024));
    root["nodes"] = {std::move(output)};
    return root.dump();
}

// sway: two outputs, a 23-px bar on each; the views' rects start below
// their 25-px title bars.
std::string sway_tree(Json first, Json second) {
    // The views go into `floating_nodes` and `nodes` stays empty, so a search that followed
    // `nodes` alone would find no view in these trees.
    Json left = node("workspace", 4, "1", rect(0, 23, 1280, 1001), {{"fullscreen_mode", 1}});
    left["floating_nodes"] = std::move(first);
    // This workspace starts at x 1280, so a result that forgot the output's offset, or took the
    // first workspace it met, shows up as a wrong area.
    Json right = node("workspace", 6, "2", rect(1280, 23, 1024, 745), {{"fullscreen_mode", 1}});
    right["floating_nodes"] = std::move(second);
    Json output1 = node("output", 3, "HEADLESS-1", rect(0, 0, 1280, 1024));
    output1["nodes"] = {std::move(left)};
    Json output2 = node("output", 5, "HEADLESS-2", rect(1280, 0, 1024, 768));
    output2["nodes"] = {std::move(right)};
    Json root = node("root", 1, "root", rect(0, 0, 2304, 1024));
    root["nodes"] = {std::move(output1), std::move(output2)};
    return root.dump();
}

// The rect starts at y 125 under a 25-px title bar, so the whole frame is y 100 and height 400.
// The x and y of `deco_rect` count from the second workspace's corner: 1380 - 1280 = 100 and 100 -
// 23 = 77. `window` stays null, so code that knew windows by that field alone would miss this
// view.
Json sway_view(std::uint64_t id, const char* title, bool focused) {
    return node(
        "floating_con", id, title, rect(1380, 125, 600, 375),
        {{"deco_rect", rect(100, 77, 600, 25)}, {"shell", "xdg_shell"}, {"focused", focused}});
}

// The tree's text with `placeholder` (a title) replaced by raw bytes, which
// a JSON writer would refuse to write.
std::string with_raw_title(std::string tree, const std::string& placeholder,
                           const std::string& bytes) {
    // Replaces the first occurrence only, and the placeholder must be in the tree: a failed find
    // gives npos, for which replace throws. The quotes around the title stay, so `bytes` is the
    // inside of a JSON string.
    return tree.replace(tree.find(placeholder), placeholder.size(), bytes);
}

// U+FFFD, the replacement character, in UTF-8. The expected titles hold one for each undecodable
// byte, so \xFF\xFE gives two, and one for each half of a surrogate pair that stands alone.
const std::string fffd = "\xEF\xBF\xBD";

// `area` is given by its edges and `frame` by corner and size. The same i3 rectangle is therefore
// {0, 32, 1280, 1004} as an area and {0, 32, 1280, 972} as a frame, since 32 + 972 = 1004.
struct Expected {
    std::uint64_t id;
    std::string title;
    WorkArea area;
    SnapRect frame;
    bool floating;
    bool fullscreen;
};

struct TreeCase {
    const char* label;
    Dialect dialect;
    std::string tree;
    Expected expected;
};

TEST(ReadFocusedContainer, FindsTheWindowItsFrameAndItsWorkspace) {
    const WorkArea i3_area{0, 32, 1280, 1004};
    // The second workspace as edges: 1280 + 1024 = 2304 on the right and 23 + 745 = 768 at the
    // bottom.
    const WorkArea sway_second{1280, 23, 2304, 768};
    const SnapRect sway_frame{1380, 100, 600, 400};
    const std::vector<TreeCase> cases = {
        {"i3, tiled: the rect is the frame, the dock is not in the work area",
         Dialect::i3,
         i3_tree({i3_window({{"focused", true}})}),
         {94106088859040ULL, "xterm", i3_area, {0, 32, 1280, 972}, false, false}},
        {"i3, floating inside its floating_con",
         Dialect::i3,
         i3_tree(Json::array(), {[] {
                     // The wrapper has its own id, 7, and a null `window`; the focus is on the
                     // window inside it. The expected id is the inner one, so the result must
                     // describe the focused node and not the container around it.
                     Json outer = node("floating_con", 7, nullptr, rect(100, 200, 640, 494));
                     outer["nodes"] = {i3_window({{"focused", true},
                                                  {"rect", rect(100, 200, 640, 494)},
                                                  {"floating", "user_on"}})};
                     return outer;
                 }()}),
         {94106088859040ULL, "xterm", i3_area, {100, 200, 640, 494}, true, false}},
        {"i3, fullscreen, no name",
         Dialect::i3,
         i3_tree({i3_window({{"focused", true}, {"fullscreen_mode", 1}, {"name", nullptr}})}),
         {94106088859040ULL, "", i3_area, {0, 32, 1280, 972}, false, true}},
        {"sway, a native view on the second output: the title bar is above the rect",
         Dialect::sway,
         sway_tree(Json::array(), {sway_view(9, "Native", true)}),
         {9, "Native", sway_second, sway_frame, true, false}},
        {"sway, bad bytes in another window's title hide nothing",
         Dialect::sway,
         with_raw_title(sway_tree({sway_view(8, "@other@", false)}, {sway_view(9, "Native", true)}),
                        "@other@", "bad \xFF\xFE title"),
         {9, "Native", sway_second, sway_frame, true, false}},
        {"sway, bad bytes in the focused title are decoded lossily",
         Dialect::sway,
         with_raw_title(sway_tree({}, {sway_view(9, "@focused@", true)}), "@focused@",
                        "bad \xFF\xFE title"),
         {9, "bad " + fffd + fffd + " title", sway_second, sway_frame, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<FocusedContainer> read = read_focused_container(c.tree, c.dialect);
        // An assertion, not an expectation, because the lines below dereference `read`. It leaves
        // the whole test, so the cases after a failing one do not run.
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->placeable);
        EXPECT_EQ(read->id, c.expected.id);
        EXPECT_EQ(read->title, c.expected.title);
        EXPECT_EQ(read->area, c.expected.area);
        EXPECT_EQ(read->frame, c.expected.frame);
        EXPECT_EQ(read->floating, c.expected.floating);
        EXPECT_EQ(read->fullscreen, c.expected.fullscreen);
    }
}

// The brackets are balanced, so the text is valid JSON. The root object adds one level around the
// arrays, so `levels` of max_reply_depth + 1 is past the limit whether or not a reader counts that
// object.
std::string nested(std::size_t levels) {
    return "{\"type\":\"root\",\"nodes\":" + std::string(levels, '[') + std::string(levels, ']') +
           "}";
}

TEST(ReadFocusedContainer, NoWindowWhenTheFocusIsOnNoneOrTheReplyIsNoTree) {
    // The first four are well-formed trees in which one condition is lacking: the focus is on a
    // workspace, on a container without a window, on nothing, or on a window with no workspace
    // above it to give a work area.
    const struct {
        const char* label;
        std::string tree;
    } cases[] = {
        {"an empty workspace has the focus", i3_tree(Json::array(), Json::array(), true)},
        {"a split container has the focus",
         i3_tree({node("con", 8, nullptr, rect(0, 32, 1280, 972), {{"focused", true}})})},
        {"nothing has the focus", i3_tree({i3_window()})},
        {"a focused window outside any workspace",
         node("root", 1, "root", rect(0, 0, 1, 1), {{"nodes", {i3_window({{"focused", true}})}}})
             .dump()},
        {"not JSON", "i3-ipc"},
        {"cut short", i3_tree({i3_window({{"focused", true}})}).substr(0, 200)},
        {"empty", ""},
        {"nested past the limit", nested(max_reply_depth + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both dialects are tried on the same text, since a reply that holds no usable window must
        // give none whichever compositor is assumed.
        EXPECT_FALSE(read_focused_container(c.tree, Dialect::i3).has_value());
        EXPECT_FALSE(read_focused_container(c.tree, Dialect::sway).has_value());
    }
}

// The tree's text with the first `placeholder` replaced by `text`, which a
// JSON writer would not write.
std::string with_raw(std::string tree, const std::string& placeholder, const std::string& text) {
    // The search includes the quotes, so the whole JSON string gives way to `text`. That lets a
    // bare number such as 1e400 stand there, while a replacement that is to be a string must bring
    // its own quotes.
    return with_raw_title(std::move(tree), "\"" + placeholder + "\"", text);
}

TEST(ReadFocusedContainer, OneBadValueCostsOnlyItself) {
    const Json focused = {{"focused", true}};
    const std::string other = "@other@";
    // Two windows: the focused xterm and another one whose values go bad.
    const auto tree_with = [&](const std::string& placeholder, const std::string& text,
                               Json focused_extra = Json::object()) {
        Json mine = i3_window(focused);
        mine.update(focused_extra);
        // The JSON library writes an object's keys in sorted order and only the first match is
        // replaced, so `text` for this placeholder lands in this window's name. The window also
        // comes before the focused one, so the reader has to get past the bad value to find the
        // focus.
        Json theirs = i3_window({{"id", 12}, {"name", other}, {"percent", other}});
        return with_raw(i3_tree({std::move(theirs), std::move(mine)}), placeholder, text);
    };
    const struct {
        const char* label;
        std::string tree;
        std::string title;
        bool placeable;
    } cases[] = {
        {"a number no reader holds, elsewhere", tree_with(other, "1e400"), "xterm", true},
        {"a number of 400 digits, elsewhere", tree_with(other, std::string(400, '9')), "xterm",
         true},
        {"a raw control character in another title", tree_with(other, "\"a\x01\x1f\tb\""), "xterm",
         true},
        {"half a surrogate pair in another title", tree_with(other, R"("a\ud800b")"), "xterm",
         true},
        {"an escape that names nothing in another title", tree_with(other, R"("a\x\u12G4")"),
         "xterm", true},
        {"raw control characters in the focused title are kept as characters",
         tree_with("@mine@", "\"tab\there\x01\"", {{"name", "@mine@"}}), "tab\there\x01", true},
        {"halves of surrogate pairs in the focused title are decoded lossily",
         tree_with("@mine@", R"("\udc00 lone \ud83d\ud83d\ude00 pair \ud800")",
                   {{"name", "@mine@"}}),
         fffd + " lone " + fffd + "\xF0\x9F\x98\x80 pair " + fffd, true},
        {"a float in the focused window's rect: its title, no snap",
         tree_with("@x@", "0.5", {{"rect", {{"x", "@x@"}, {"y", 0}, {"width", 1}, {"height", 1}}}}),
         "xterm", false},
        {"a coordinate past 32 bits in the focused window: no snap",
         tree_with(other, "0",
                   {{"rect", {{"x", 4294967296LL}, {"y", 0}, {"width", 1}, {"height", 1}}}}),
         "xterm", false},
        {"an edge past 32 bits in the focused window: no snap",
         tree_with(other, "0", {{"rect", rect(2147483000, 0, 1000, 5)}}), "xterm", false},
        {"a negative size: no snap", tree_with(other, "0", {{"rect", rect(0, 0, -1, 5)}}), "xterm",
         false},
        {"an id that is no number: no snap", tree_with(other, "0", {{"id", "7"}}), "xterm", false},
        {"a negative id: no snap", tree_with(other, "0", {{"id", -7}}), "xterm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<FocusedContainer> read = read_focused_container(c.tree, Dialect::i3);
        // A result is required even where no snap is possible: bad geometry or a bad id clears
        // `placeable`, but the title must still be there to show.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->title, c.title);
        EXPECT_EQ(read->placeable, c.placeable);
        // The id is compared only here because some of the other cases spoil the id itself,
        // leaving no right value to expect.
        if (c.placeable) {
            EXPECT_EQ(read->id, 94106088859040ULL);
        }
    }
}

TEST(ReadFocusedContainer, TheWorkAreaAndEveryFrameSentBackLieOnTheOutput) {
    // A workspace that claims nearly all of 32 bits on a 1280x1024 output,
    // and a floating window placed far past the output's edge.
    Json window = i3_window({{"focused", true},
                             {"floating", "user_on"},
                             {"rect", rect(2000000000, -2000000000, 100000, 50)}});
    // Huge, but every edge still fits in 32 bits: -1000000000 + 2147483647 = 1147483647. The same
    // holds for the window, so the numbers are accepted and then limited to the output, unlike the
    // overflowing edge that makes a window unplaceable.
    Json workspace =
        node("workspace", 3, "1", rect(-1000000000, -1000000000, 2147483647, 2147483647));
    workspace["nodes"] = {std::move(window)};
    Json output = node("output", 2, "screen", rect(0, 0, 1280, 1024));
    output["nodes"] = {std::move(workspace)};
    Json root = node("root", 1, "root", rect(0, 0, 1280, 1024));
    root["nodes"] = {std::move(output)};
    const std::optional<FocusedContainer> read = read_focused_container(root.dump(), Dialect::i3);
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->placeable);
    EXPECT_EQ(read->area, (WorkArea{0, 0, 1280, 1024}));
    // The width of 100000 is cut to the output's 1280, while the height of 50 already fits and is
    // kept. A frame as wide as the output can only start at x 0, and the y far above the top comes
    // back to 0.
    EXPECT_EQ(restore_commands(*read).text,
              "[con_id=94106088859040] resize set 1280 px 50 px, "
              "move absolute position 0 px 0 px");
}

// The widest tree read: as many empty objects as fit in max_reply_size
// beside the focused window. Read in linear time (half a second, seconds
// under the sanitizers; a reader that rescanned a container after each
// member took minutes); the bound is that of a fault, the figure is
// bench/core's.
TEST(ReadFocusedContainer, TheWidestTreeIsReadInLinearTime) {
    const std::string window = i3_tree({i3_window({{"focused", true}})});
    // The tree is built as text. The 8 bytes of slack in the loop cover the last "{}," (3 bytes)
    // and the closing "]}" (2 bytes), so the result stays within max_reply_size.
    std::string tree = R"({"type":"root","nodes":[)";
    while (tree.size() + window.size() + 8 < max_reply_size) tree += "{},";
    // The focused window's tree, with a root of its own, goes in as the last child, so the reader
    // must pass every empty object before it finds the focus.
    tree += window + "]}";
    ASSERT_LE(tree.size(), max_reply_size);
    // Processor time rather than wall time, so that other work on the machine does not count
    // against the bound.
    const std::clock_t start = std::clock();
    const std::optional<FocusedContainer> read = read_focused_container(tree, Dialect::i3);
    EXPECT_LT(qm::test::cpu_seconds_since(start), qm::test::fault_bound_seconds);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->title, "xterm");
}

TEST(ReadVersion, TellsSwayFromI3AndNothingElseForEither) {
    // A `variant` alone is not enough for sway, and a full version reply without one reads as i3.
    // The i3 text needs the raw string delimiter `j` because it contains a parenthesis followed by
    // a quote, which would end a plain raw string.
    const struct {
        const char* reply;
        std::optional<Dialect> expected;
    } cases[] = {
        {R"({"human_readable":"1.7","variant":"sway","major":1,"minor":7,"patch":0})",
         Dialect::sway},
        {R"j({"major":4,"minor":22,"patch":0,"human_readable":"4.22 (2023-01-02)"})j", Dialect::i3},
        {R"({"variant":"sway"})", std::nullopt},
        {R"([{"success":true}])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(read_version(c.reply), c.expected);
    }
}

TEST(CountSuccesses, CountsOnlyResultsThatSaySo) {
    // `count` is the number of commands sent, and the result does not exceed it: two successes for
    // one command count as 1. Missing results are not made up for, so one success for three
    // commands is 1. Only the boolean true counts, not the text "true", and a lone object outside
    // an array gives 0.
    const struct {
        const char* reply;
        std::size_t count;
        std::size_t expected;
    } cases[] = {
        {R"([{"success":true},{"success":true},{"success":true}])", 3, 3},
        {R"([{"success":true},{"success":false,"error":"Cannot move window/container out of bounds."}])",
         2, 1},
        {R"([{"success":true}])", 3, 1},                   // results missing
        {R"([{"success":true},{"success":true}])", 1, 1},  // more than asked for
        {R"([{"success":"true"},{},7])", 3, 0},
        {R"({"success":true})", 1, 0},
        {"not json", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(count_successes(c.reply, c.count), c.expected);
    }
}

}  // namespace
}  // namespace qm::i3ipc
