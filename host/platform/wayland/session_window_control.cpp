// See session_window_control.h. A name's watch only notes the owner it
// hears of, and a generation that counts its appearances (a GNOME extension
// disabled and enabled again keeps GNOME Shell's connection, and so its
// unique name, but missed the changes in between); backends are made and
// dropped in current() alone, at the start of a command, never in the middle
// of one's wait.
#include "session_window_control.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "gnome_compositor.h"
#include "kwin_compositor.h"

namespace qm::wayland {
namespace {

constexpr auto first_word_limit = std::chrono::seconds(1);

struct CompositorRow {
    // The name whose owner speaks for the compositor.
    const char* bus_name;
    // The compositor answers only the owner of client_bus_name, so the
    // backend is of use only while we hold it.
    bool needs_client_name;
    std::unique_ptr<Compositor> (*make)(SessionLink& link, const std::string& owner);
};

// In order of preference. KWin first: a Plasma session never has our GNOME
// extension's name.
const std::array<CompositorRow, 2> compositor_rows{{
    {kwin_bus_name, false,
     [](SessionLink& link, const std::string& owner) -> std::unique_ptr<Compositor> {
         return std::make_unique<KwinCompositor>(link, owner);
     }},
    {gnome_extension_name, true,
     [](SessionLink& link, const std::string& owner) -> std::unique_ptr<Compositor> {
         return std::make_unique<GnomeCompositor>(link, owner);
     }},
}};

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
    guint watch = 0;
    bool heard = false;            // the watch has said something
    std::string owner;             // as the watch last heard it; empty: none
    std::uint64_t generation = 0;  // appearances heard
    std::uint64_t made_for = 0;    // the generation `control` was made for
    std::unique_ptr<CompositorWindowControl> control;
};

SessionWindowControl::SessionWindowControl(std::unique_ptr<SessionLink> link,
                                           MakeFallback make_fallback)
    : link_(std::move(link)), make_fallback_(std::move(make_fallback)) {
    for (const CompositorRow& kind : compositor_rows) {
        auto row = std::make_unique<Row>(kind);
        Row* self = row.get();
        row->watch = link_->in_context([&] {
            return g_bus_watch_name_on_connection(
                link_->bus(), kind.bus_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
                    auto* r = static_cast<Row*>(data);
                    r->heard = true;
                    r->owner = owner;
                    ++r->generation;
                },
                [](GDBusConnection*, const gchar*, gpointer data) {
                    auto* r = static_cast<Row*>(data);
                    r->heard = true;
                    r->owner.clear();
                },
                self, nullptr);
        });
        rows_.push_back(std::move(row));
    }
    link_->wait_until(
        [&] {
            for (const auto& row : rows_) {
                if (!row->heard) return false;
            }
            return true;
        },
        Clock::now() + first_word_limit);
}

SessionWindowControl::~SessionWindowControl() {
    for (auto& row : rows_) {
        row->control.reset();
        g_bus_unwatch_name(row->watch);
    }
}

WindowControl& SessionWindowControl::current() {
    link_->drain();
    WindowControl* chosen = nullptr;
    for (auto& row : rows_) {
        const bool usable =
            !row->owner.empty() && (!row->kind.needs_client_name || link_->owns_client_name());
        if (!usable) {
            row->control.reset();
            continue;
        }
        if (!row->control || row->made_for != row->generation) {
            row->control.reset();
            row->control =
                std::make_unique<CompositorWindowControl>(row->kind.make(*link_, row->owner));
            row->made_for = row->generation;
        }
        if (chosen == nullptr) chosen = row->control.get();
    }
    if (chosen != nullptr) return *chosen;
    if (!fallback_) fallback_ = make_fallback_();
    return *fallback_;
}

std::optional<WindowTitle> SessionWindowControl::foreground_window_title() {
    return current().foreground_window_title();
}

void SessionWindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    current().snap_foreground_window(action, gap);
}

}  // namespace qm::wayland
