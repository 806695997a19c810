// Plasma's compositor, KWin, driven through its scripting interface
// (org.kde.KWin /Scripting on the session bus) with the small scripts of
// kwin_script.h, whose reports come back to an object on our SessionLink's
// connection.
//
// The model: one script, loaded when this backend is made (at start, and
// again when KWin comes back after a restart, which makes a new backend),
// reports the active window and each change of it or of its caption. Until
// its first report, or for good when it cannot be loaded, the title read
// asks with a script run. Snaps are one script run each (run_script()).
// A report counts only from KWin's own connection and with the token of
// the script it answers.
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

inline constexpr const char* kwin_bus_name = "org.kde.KWin";

class KwinCompositor final : public Compositor {
  public:
    // `owner`: the unique name that owns kwin_bus_name now.
    KwinCompositor(SessionLink& link, std::string owner);
    ~KwinCompositor() override;
    KwinCompositor(const KwinCompositor&) = delete;
    KwinCompositor& operator=(const KwinCompositor&) = delete;

    std::optional<KnownFocus> known_focus() override;
    FocusRead focused_window(Deadline deadline) override;
    void maximize_focused(Deadline deadline) override;
    void place_focused(const SnapRect& frame, Deadline deadline) override;

  private:
    struct ModelLoad;
    // Runs the script `make` writes for the given report address; answers
    // its report's body, or nullopt when KWin refused it or did not report
    // by `deadline`.
    std::optional<std::string> run_script(
        const std::function<std::string(const ReportAddress&)>& make, Deadline deadline);
    void load_model();
    static void on_model_loaded(GObject* source, GAsyncResult* result, gpointer data);
    static void on_model_started(GObject* source, GAsyncResult* result, gpointer data);
    void model_failed(const char* why);
    void call_scripting(const char* method, GVariant* args);  // no answer awaited
    static void on_report(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                          const gchar* method, GVariant* args, GDBusMethodInvocation* invocation,
                          gpointer self);

    SessionLink& link_;
    std::string owner_;
    guint registration_ = 0;
    std::uint64_t runs_ = 0;
    std::string token_;                  // the run being waited for
    std::optional<std::string> report_;  // its report's body, once in

    std::string model_token_;  // the model script's, while it may report
    std::string model_name_;   // its name in KWin, to unload it at the end
    std::optional<KnownFocus> model_;
    Deadline model_due_;  // a model script that has not reported by then has failed
    bool model_failed_ = false;
    std::shared_ptr<ModelLoad> loading_;  // the load in progress, if any
};

}  // namespace qm::wayland
