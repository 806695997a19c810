// Plasma's compositor, KWin, driven through its scripting interface
// (org.kde.KWin /Scripting on the session bus): each request is a small
// script from kwin_script.h, loaded, run and unloaded again, whose report
// comes back to an object on a bus connection of our own. Start at
// run_script() in the .cpp.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "compositor_window_control.h"
#include "kwin_script.h"
#include "session_bus.h"

namespace qm::wayland {

class KwinCompositor final : public Compositor {
  public:
    // Null when the session bus cannot be reached.
    static std::unique_ptr<KwinCompositor> connect();
    ~KwinCompositor() override;
    KwinCompositor(const KwinCompositor&) = delete;
    KwinCompositor& operator=(const KwinCompositor&) = delete;

    std::optional<FocusedWindow> focused_window() override;
    void maximize_focused() override;
    void place_focused(const SnapRect& frame) override;

  private:
    KwinCompositor(GMainContext* context, BusPtr bus);
    // Runs the script `make` writes for the given report address; answers
    // its report's body, or nullopt when KWin refused it or did not report
    // within bus_timeout_ms.
    std::optional<std::string> run_script(
        const std::function<std::string(const ReportAddress&)>& make);
    bool wait_for_report();
    static void on_report(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* args, GDBusMethodInvocation* invocation,
                          gpointer self);

    GMainContext* context_;  // where reports arrive: iterated only while waiting for one
    BusPtr bus_;             // a connection of our own, dispatching into context_
    guint registration_ = 0;
    std::uint64_t runs_ = 0;
    std::string token_;                  // the run being waited for
    std::optional<std::string> report_;  // its report's body, once in
};

}  // namespace qm::wayland
