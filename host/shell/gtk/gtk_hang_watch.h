// The GTK shell's watch over a web view's web process, for the hang that
// WebKitGTK does not report: it checks the process only after key presses,
// so a process that stops while the user clicks, or while nobody touches
// the panel, would hang it for good, and the clicks queued for it would be
// applied whenever it woke up, to whatever window is in front then.
//
// The page speaks every 2 s (its title poll): each message is a sign of
// life, noted with one store. Once a second the watch looks (a GLib timer of
// whole seconds, woken with the program's other such timers); a page silent
// for 3 s is asked a question only its web process can answer (whether it
// could copy now), and the answer is a sign of life too. When the process stays silent for
// engine_hang_reload_ms, the shell is told (EngineHangWatch has the rule).
//
// Start at GtkHangWatch::start().
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "engine_restarts.h"

namespace qm::shell {

class GtkHangWatch {
  public:
    GtkHangWatch() = default;
    ~GtkHangWatch() { stop(); }
    GtkHangWatch(const GtkHangWatch&) = delete;
    GtkHangWatch& operator=(const GtkHangWatch&) = delete;

    // Watches `view`'s web process from now on; `on_hung` is called on the
    // main loop when it hangs (the watch goes on, and starts over at the
    // next restart()).
    void start(WebKitWebView* view, std::function<void()> on_hung);
    void stop();
    // The page said something.
    void heard() { heard_ = true; }
    // The page is in a new web process: whatever was asked of the old one is
    // no longer awaited.
    void restart();

  private:
    struct Question;
    static gboolean on_tick(gpointer self);
    static void on_answer(GObject* view, GAsyncResult* result, gpointer question);
    void ask();
    void forget_question();

    WebKitWebView* view_ = nullptr;
    std::function<void()> on_hung_;
    EngineHangWatch watch_;
    guint tick_ = 0;
    bool heard_ = false;
    Question* question_ = nullptr;  // the one unanswered, owned by its callback
};

}  // namespace qm::shell
