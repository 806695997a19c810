// See session_window_control.h. A name's watch only notes the owner it
// hears of, and a generation that counts its appearances (a GNOME extension
// disabled and enabled again keeps GNOME Shell's connection, and so its
// unique name, but missed the changes in between); backends are made and
// dropped in current() alone, at the start of a command, never in the middle
// of one's wait. A backend that has never answered is passed over
// (CompositorWindowControl::silent), so a program that merely holds a
// compositor's name costs one read's wait and no more.
#include "session_window_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::wayland {
namespace {

constexpr auto first_word_limit = std::chrono::seconds(1);

// What a watch of one bus name has heard.
struct NameWatch {
    guint id = 0;
    bool heard = false;            // it has said something
    std::string owner;             // as last heard; empty: none
    std::uint64_t generation = 0;  // appearances heard

    void start(SessionLink& link, const char* name) {
        id = link.in_context([&] {
            return g_bus_watch_name_on_connection(
                link.bus(), name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar* name_owner, gpointer data) {
                    auto* watch = static_cast<NameWatch*>(data);
                    watch->heard = true;
                    watch->owner = name_owner;
                    ++watch->generation;
                },
                [](GDBusConnection*, const gchar*, gpointer data) {
                    auto* watch = static_cast<NameWatch*>(data);
                    watch->heard = true;
                    watch->owner.clear();
                },
                this, nullptr);
        });
    }
    void stop() {
        if (id != 0) g_bus_unwatch_name(id);
        id = 0;
    }
};

}  // namespace

bool is_wayland_session() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (display != nullptr && *display != '\0') ||
           (type != nullptr && std::strcmp(type, "wayland") == 0);
}

struct SessionWindowControl::Row {
    explicit Row(const CompositorRow& of) : kind(of) {}
    const CompositorRow& kind;
    NameWatch name;
    NameWatch host;              // of kind.host_name, when it has one
    std::uint64_t made_for = 0;  // the generation `control` was made for
    std::string squatter_told;   // the last owner we said is not the compositor
    std::unique_ptr<CompositorWindowControl> control;

    bool heard() const { return name.heard && (kind.host_name == nullptr || host.heard); }
    // The owner of bus_name is the compositor's own connection.
    bool owner_is_host() const { return kind.host_name == nullptr || host.owner == name.owner; }
};

SessionWindowControl::SessionWindowControl(std::unique_ptr<SessionLink> link,
                                           std::span<const CompositorRow> compositors,
                                           MakeFallback make_fallback)
    : link_(std::move(link)), make_fallback_(std::move(make_fallback)) {
    for (const CompositorRow& kind : compositors) {
        auto row = std::make_unique<Row>(kind);
        row->name.start(*link_, kind.bus_name);
        if (kind.host_name != nullptr) row->host.start(*link_, kind.host_name);
        rows_.push_back(std::move(row));
    }
    link_->wait_until(
        [&] {
            for (const auto& row : rows_) {
                if (!row->heard()) return false;
            }
            return true;
        },
        Clock::now() + first_word_limit);
}

SessionWindowControl::~SessionWindowControl() {
    for (auto& row : rows_) {
        row->control.reset();
        row->name.stop();
        row->host.stop();
    }
}

// Said once per owner: its name is taken, and nothing of ours is sent to it.
void SessionWindowControl::tell_squatter(Row& row) {
    if (row.squatter_told == row.name.owner) return;
    row.squatter_told = row.name.owner;
    std::fprintf(stderr,
                 "quiltmark: the session bus name %s is held by %s, which is not %s's own "
                 "connection; Quiltmark does not use it\n",
                 row.kind.bus_name, link_->describe_connection(row.name.owner).c_str(),
                 row.kind.host_name);
}

WindowControl& SessionWindowControl::current(bool for_read) {
    link_->drain();
    WindowControl* chosen = nullptr;
    for (auto& row : rows_) {
        const bool there = !row->name.owner.empty();
        if (there && row->host.heard && !row->owner_is_host()) tell_squatter(*row);
        const bool usable = there && row->owner_is_host() &&
                            (!row->kind.needs_client_name || link_->owns_client_name());
        if (!usable) {
            row->control.reset();
            continue;
        }
        // Rows below the one chosen are not made yet: nothing goes to them.
        if (chosen != nullptr) continue;
        if (!row->control || row->made_for != row->name.generation) {
            row->control.reset();
            row->control =
                std::make_unique<CompositorWindowControl>(row->kind.make(*link_, row->name.owner));
            row->made_for = row->name.generation;
        }
        if (!row->control->silent(for_read)) chosen = row->control.get();
    }
    if (chosen != nullptr) return *chosen;
    if (!fallback_) fallback_ = make_fallback_();
    return *fallback_;
}

std::optional<WindowTitle> SessionWindowControl::foreground_window_title() {
    return current(true).foreground_window_title();
}

void SessionWindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    current(false).snap_foreground_window(action, gap);
}

}  // namespace qm::wayland
