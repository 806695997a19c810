// GNOME Shell's compositor, through the extension Quiltmark installs
// (packaging/gnome-shell-extension): it owns gnome_extension_name on the
// session bus, answers the three requests below for the focused window, and
// signals each change of the focused window or its title to the owner of
// client_bus_name, which is our SessionLink's connection. GNOME Shell offers
// other programs nothing of the kind itself.
//
// The model: the signal, accepted only from the extension's unique name, on
// top of one read made once subscribed (signals sent before that read are
// older than its answer, signals after it newer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "compositor_window_control.h"
#include "session_bus.h"

namespace qm::wayland {

inline constexpr const char* gnome_extension_name = "org.quiltmark.Shell";
// GNOME Shell's own name: the extension runs inside GNOME Shell, so its name
// has the same owner.
inline constexpr const char* gnome_shell_bus_name = "org.gnome.Shell";

class GnomeCompositor final : public Compositor {
  public:
    // `owner`: the unique name that owns gnome_extension_name now.
    GnomeCompositor(SessionLink& link, std::string owner);
    ~GnomeCompositor() override;
    GnomeCompositor(const GnomeCompositor&) = delete;
    GnomeCompositor& operator=(const GnomeCompositor&) = delete;

    std::optional<KnownFocus> known_focus() override;
    FocusRead focused_window(Deadline deadline) override;
    void maximize_focused(Deadline deadline) override;
    void place_focused(const SnapRect& frame, Deadline deadline) override;

  private:
    static void on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                          const gchar*, GVariant* args, gpointer self);
    VariantPtr call(const char* method, GVariant* args, const char* reply, Deadline deadline);

    SessionLink& link_;
    std::string owner_;
    guint subscription_ = 0;
    bool introspected_ = false;        // the extension's interface looked at, once
    bool signals_ = false;             // it has the change signal
    std::optional<KnownFocus> model_;  // set by the first read, kept by signals
    KnownFocus latest_;                // the last signal's, and when it came
    std::uint64_t latest_serial_ = 0;
};

}  // namespace qm::wayland
