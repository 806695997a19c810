// See snap_action.h. Parsing dispatches on the text's length first, then
// compares the bytes of the one to three names of that length.
#include "snap_action.h"

namespace qm {
namespace {

constexpr std::size_t shortest = 8;
constexpr std::size_t longest = 16;

// The buckets below rely on the table's order, and snap_action_row on the
// enum following it; a name put in the wrong row would otherwise silently
// never match, and a region would go to another action.
constexpr bool table_in_order() {
    for (std::size_t i = 0; i < snap_actions.size(); ++i) {
        if (static_cast<std::size_t>(snap_actions[i].action) != i + 1) return false;
        if (i > 0 && snap_actions[i - 1].name.size() > snap_actions[i].name.size()) return false;
    }
    return snap_actions.front().name.size() == shortest &&
           snap_actions.back().name.size() == longest;
}
static_assert(table_in_order());

struct Bucket {
    std::uint8_t first = 0;
    std::uint8_t count = 0;
};

// buckets[length - shortest]: where the names of that length sit in the table.
constexpr std::array<Bucket, longest - shortest + 1> buckets = [] {
    std::array<Bucket, longest - shortest + 1> out{};
    for (std::size_t i = 0; i < snap_actions.size(); ++i) {
        Bucket& b = out[snap_actions[i].name.size() - shortest];
        if (b.count == 0) b.first = static_cast<std::uint8_t>(i);
        ++b.count;
    }
    return out;
}();

}  // namespace

SnapAction parse_snap_action(std::string_view text) noexcept {
    if (text.size() < shortest || text.size() > longest) return SnapAction::unrecognized;
    const Bucket b = buckets[text.size() - shortest];
    for (std::size_t i = b.first; i < std::size_t{b.first} + b.count; ++i) {
        if (snap_actions[i].name == text) return snap_actions[i].action;
    }
    return SnapAction::unrecognized;
}

std::string_view snap_action_name(SnapAction action) noexcept {
    const SnapActionRow* row = snap_action_row(action);
    return row != nullptr ? row->name : std::string_view();
}

}  // namespace qm
