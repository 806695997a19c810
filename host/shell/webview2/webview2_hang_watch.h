// The Windows shell's watch over a web view's renderer: when to reload a
// page whose renderer hangs, as the GTK shell's HangWatch decides it for
// WebKitGTK's web process (gtk/gtk_hang_watch.h). WebView2 reports an
// unresponsive renderer again and again ("The ProcessFailed event will
// continue to be raised every few seconds until the renderer process has
// become responsive again", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE),
// and a busy machine or a resume from sleep can hang it for many seconds
// without anything being wrong with the page. So a hang is waited for: the
// page is reloaded only once it has been unresponsive for
// engine_hang_reload_ms, the GTK shell's wait too, and then the wait starts
// over. A hang is never a process that ended, so it never counts towards
// giving up (engine_restarts.h).
//
// Portable: times are the caller's monotonic milliseconds.
#pragma once

#include <cstdint>
#include <optional>

#include "engine_restarts.h"

namespace qm::shell::webview2 {

class HangWatch {
  public:
    // Reports come every few seconds while the hang lasts; a longer silence
    // means the renderer answered in between, and the next report is a new
    // hang. (A page that answers also sends its messages again, which clear
    // the hang at once: the panel asks for the title every 2 s.)
    static constexpr std::int64_t report_gap_ms = 7'000;

    // One report at `now_ms`: true when the page should be reloaded now.
    bool report(std::int64_t now_ms) {
        if (!since_ || now_ms - last_ > report_gap_ms || now_ms < last_) since_ = now_ms;
        last_ = now_ms;
        if (now_ms - *since_ < engine_hang_reload_ms) return false;
        since_.reset();
        return true;
    }

    // The page said something: its renderer answers.
    void heard() { since_.reset(); }
    // The page is new (a new web view, or loaded again): a hang of the one
    // before is over.
    void restart() { since_.reset(); }

  private:
    std::optional<std::int64_t> since_;
    std::int64_t last_ = 0;
};

}  // namespace qm::shell::webview2
