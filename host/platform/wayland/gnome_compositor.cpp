// See gnome_compositor.h. The extension's interface (org.quiltmark.Shell at
// /org/quiltmark/Shell):
//   FocusedWindow() -> (b found, s title, i left, i top, i right, i bottom)
//   PlaceFocusedWindow(i x, i y, i width, i height)   leaves maximized first
//   MaximizeFocusedWindow()
//   signal FocusedWindowChanged(b found, s title)
// An extension from before the signal (GNOME Shell keeps running the version
// it loaded at login until the next one) is found by its introspection data,
// which GDBus answers for it, once; with it the model is never trusted.
#include "gnome_compositor.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace qm::wayland {
namespace {

constexpr const char* object_path = "/org/quiltmark/Shell";
constexpr const char* interface = "org.quiltmark.Shell";
constexpr const char* changed_signal = "FocusedWindowChanged";

}  // namespace

GnomeCompositor::GnomeCompositor(SessionLink& link, std::string owner)
    : link_(link), owner_(std::move(owner)) {
    subscription_ = link_.in_context([&] {
        return g_dbus_connection_signal_subscribe(
            link_.bus(), owner_.c_str(), interface, changed_signal, object_path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &on_signal, this, nullptr);
    });
}

GnomeCompositor::~GnomeCompositor() {
    g_dbus_connection_signal_unsubscribe(link_.bus(), subscription_);
}

void GnomeCompositor::on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                const gchar*, GVariant* args, gpointer self) {
    auto* gnome = static_cast<GnomeCompositor*>(self);
    // Only the extension's own connection speaks for it.
    if (sender == nullptr || gnome->owner_ != sender) return;
    if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(bs)"))) return;
    gboolean found = FALSE;
    const gchar* title = nullptr;
    g_variant_get(args, "(b&s)", &found, &title);
    gnome->latest_ = KnownFocus{found ? std::optional<std::string>(title) : std::nullopt};
    gnome->latest_serial_ = gnome->link_.next_serial();
    // A signal alone says nothing of the changes made before we subscribed:
    // the model starts with a read.
    if (gnome->model_) gnome->model_ = gnome->latest_;
}

VariantPtr GnomeCompositor::call(const char* method, GVariant* args, const char* reply,
                                 Deadline deadline) {
    return link_.call(owner_.c_str(), object_path, interface, method, args, reply, deadline);
}

std::optional<KnownFocus> GnomeCompositor::known_focus() {
    return model_;
}

FocusRead GnomeCompositor::focused_window(Deadline deadline) {
    if (!introspected_) {
        const VariantPtr xml =
            link_.call(owner_.c_str(), object_path, "org.freedesktop.DBus.Introspectable",
                       "Introspect", nullptr, "(s)", deadline);
        if (xml) {
            introspected_ = true;
            const gchar* text = nullptr;
            g_variant_get(xml.get(), "(&s)", &text);
            signals_ = std::strstr(text, changed_signal) != nullptr;
            if (!signals_) {
                std::fprintf(stderr,
                             "quiltmark: GNOME Shell runs an older Quiltmark extension, which "
                             "does not report changes; asking it at every poll until you log "
                             "out and in again\n");
            }
        }
    }
    std::uint64_t arrival = 0;
    const VariantPtr reply = link_.call(owner_.c_str(), object_path, interface, "FocusedWindow",
                                        nullptr, "(bsiiii)", deadline, &arrival);
    if (!reply) return {};
    gboolean found = FALSE;
    const gchar* title = nullptr;
    WorkArea area;
    g_variant_get(reply.get(), "(b&siiii)", &found, &title, &area.left, &area.top, &area.right,
                  &area.bottom);
    // The answer is newer than every signal that came before it, and older
    // than one that came after it (in the same round of dispatching).
    if (signals_) {
        model_ = latest_serial_ > arrival
                     ? latest_
                     : KnownFocus{found ? std::optional<std::string>(title) : std::nullopt};
    }
    if (!found) return {true, std::nullopt};
    return {true, FocusedWindow{title, area}};
}

void GnomeCompositor::maximize_focused(Deadline deadline) {
    call("MaximizeFocusedWindow", nullptr, "()", deadline);
}

void GnomeCompositor::place_focused(const SnapRect& frame, Deadline deadline) {
    call("PlaceFocusedWindow", g_variant_new("(iiii)", frame.x, frame.y, frame.width, frame.height),
         "()", deadline);
}

}  // namespace qm::wayland
