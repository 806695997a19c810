// What Quiltmark reads from i3's and sway's JSON replies, and the commands it
// writes for them. The tree (GET_TREE) is the whole desktop: outputs, their
// workspaces and, inside those, containers; exactly one node is "focused".
// The focused window's workspace rect is its output less what bars reserve
// (i3's docks, sway's layer-shell exclusive zones), which is the work area.
//
// Replies are hostile input. One bad value costs only itself: bytes that are
// not UTF-8, raw control characters and halves of surrogate pairs in strings
// are decoded lossily (sway passes window titles through byte for byte, and
// one bad title must not hide every window), a number no reader can hold
// reads as null, and a field of the focused window that does not fit keeps
// the window from snaps but not its title from the bar. Nesting is capped,
// the work area and every frame sent back lie on the window's output, and a
// reply that is not what its request asks for reads as no answer. The tree
// is read in time linear in its length and walked with a stack of its own,
// never by recursion.
//
// No OS header here: the unit tests feed it text. Start at
// read_focused_container().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "snap_layout.h"

namespace qm::i3ipc {

// Levels of JSON nesting read in a reply; a container is two (its object and
// its parent's "nodes" array), so this is far deeper than any real layout.
inline constexpr int max_reply_depth = 256;

// The two speak one protocol, but their trees place a window's title bar
// differently: i3's rect holds it, sway's rect starts below it (deco_rect
// has its height).
enum class Dialect : std::uint8_t { i3, sway };

// GET_VERSION's reply: sway says so in "variant"; nullopt when the reply is
// not a version at all (so nothing that answers it is taken for i3).
std::optional<Dialect> read_version(std::string_view reply);

struct FocusedContainer {
    std::string title;  // the window's name as the tree has it; empty when none
    // The rest is what a snap needs, set only when the tree's values for it
    // are all usable (a bad one hides the window from snaps, not its title).
    bool placeable = false;
    std::uint64_t id = 0;  // as criteria name it: [con_id=ID]
    WorkArea area;         // its workspace's rect, within the output
    SnapRect output;       // the output's rect: nothing sent reaches past it
    SnapRect frame;        // window, border and title bar
    bool floating = false;
    bool fullscreen = false;
};

// The focused window of a GET_TREE reply; nullopt when the focus is on no
// window (an empty workspace, a split container) or the reply cannot be read
// even once its bad values are mended.
std::optional<FocusedContainer> read_focused_container(std::string_view tree, Dialect dialect);

// A RUN_COMMAND payload: commands joined by commas after one set of criteria,
// so that each acts on the container that was read, not on whatever has the
// focus by the time the command runs. `count` is how many results its reply
// holds.
struct CommandList {
    std::string text;
    std::size_t count = 0;
};

// Out of fullscreen, floating, then the size and the position of the whole
// frame (both compositors size and place a floating container with its
// border and title bar).
CommandList place_commands(const FocusedContainer& con, const SnapRect& frame);
// Back to the state the container was read in, after a placement that the
// compositor refused part of (its frame moved onto the output where the
// tree put it past the edge).
CommandList restore_commands(const FocusedContainer& con);

// How many of the first `count` results of a RUN_COMMAND reply succeeded;
// a result missing or unreadable counts as a failure.
std::size_t count_successes(std::string_view reply, std::size_t count);

}  // namespace qm::i3ipc
