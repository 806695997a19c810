// Quiltmark in a hostile environment (tests/e2e/with-environment sets one up:
// no HOME or a read-only one, no XDG_RUNTIME_DIR, a read-only /tmp, the C or
// a Turkish locale, no session bus or one that is killed, the window manager
// killed, two instances). The product's own start-up, page, command handler
// and X11 window control, with a probe script; whatever the environment, the
// panel must come up and work:
//   - the bar shows the foreground window's title ("Quiltmark");
//   - a click on "Left Half" is answered ("Snapped — Left Half"), and the
//     window is placed there when a window manager runs to place it;
//   - the title is read again afterwards (polling goes on);
//   - closed: exit status 0.
// QM_TEST_KILL_AFTER_TITLE names a process (the session bus, the window
// manager) to kill once the page works, before the snap.
//
// Start reading at main().
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e_support.h"

namespace {

using qm::Json;
using namespace qm::test;
using namespace qm::e2e;

// Reports the bar's text each time it is written; clicks the button when
// asked to (the page's own handler runs, as for a user's click) and reports
// the toast.
constexpr std::string_view probe = R"JS(
(function () {
  const report = (event) => window.__QUILTMARK__.invoke('test_probe', event);
  document.addEventListener('DOMContentLoaded', () => {
    const name = document.getElementById('activeWindowName');
    const toast = document.getElementById('toast');
    new MutationObserver(() => report({ event: 'title', text: name.textContent }))
      .observe(name, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => report({ event: 'toast', text: toast.textContent }))
      .observe(toast, { childList: true, characterData: true, subtree: true });
    window.__qm_snap = () =>
      document.querySelector('.snap-btn[data-action="left-half"]').click();
  });
})();
)JS";

int titles = 0;
int title_reads = 0;  // get_active_window calls so far
bool snapped = false;
bool window_manager_gone = false;
std::string step = "waiting for the title";

void snap() {
    step = "waiting for the toast";
    GtkWindow* window = quiltmark_window();
    auto* view = window != nullptr ? WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))) : nullptr;
    if (view == nullptr) return;
    webkit_web_view_evaluate_javascript(view, "window.__qm_snap()", -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

// The page polls every 2 s: the next read must come; then the window closes.
void go_on_polling() {
    step = "waiting for the next title read";
    const int before = title_reads;
    later(2500, [before] {
        check(title_reads > before, "the page went on reading the title");
        step = "closing";
        close_quiltmark_window();
    });
}

// The window manager places the window asynchronously: wait up to 3 s for
// the frame to match, then check once.
void await_placement(int tries) {
    const auto target = qm::snap_layout("left-half", observer().work_area(), qm::snap_gap);
    const auto frame = observer().visible_rect(quiltmark_xid());
    const bool ok = frame && *frame == target.rect;
    if (!ok && tries < 60) {
        later(50, [tries] { await_placement(tries + 1); });
        return;
    }
    check(ok, "the window was placed on the left half: " + (frame ? text(*frame) : "gone") +
                  ", want " + text(target.rect));
    go_on_polling();
}

void on_report(const Json& report) {
    const std::string event = report.value("event", "");
    const std::string text = report.value("text", "");
    if (event == "title" && text == "Quiltmark" && ++titles == 1) {
        check(true, "the bar shows the foreground window's title");
        if (const char* pid = std::getenv("QM_TEST_KILL_AFTER_TITLE")) {
            const char* named = std::getenv("QM_TEST_KILL_WHAT");
            const std::string what = named != nullptr ? named : "the process";
            // Never 0 or below: that would be this process group, or every process.
            const int target = std::atoi(pid);
            check(target > 0 && kill(target, SIGKILL) == 0,
                  "killed " + what + " under the running panel");
            window_manager_gone = what == "the window manager";
        }
        later(500, snap);
    } else if (event == "toast" && text == "Snapped \u2014 Left Half" && !snapped) {
        snapped = true;
        check(true, "the snap was answered: " + text);
        step = "waiting for the window to be placed";
        // With two instances the window in front, which the snap acts on,
        // may be the other one's; with no window manager nothing places it.
        if (window_manager_gone || std::getenv("QM_TEST_TWO_INSTANCES") != nullptr) {
            later(300, go_on_polling);
        } else {
            await_placement(0);
        }
    }
}

}  // namespace

int main() {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "e2e_environment: no X display\n");
        return 2;
    }
    const int status = run_with_probe({
        .probe_script = probe,
        .on_report = on_report,
        .on_command =
            [](const qm::CommandCall& call) {
                if (call.name == "get_active_window") ++title_reads;
            },
        .timeout_s = 60,
        .progress = [] { return step; },
    });
    check(snapped, "the panel came up and snapped");
    check(status == 0, "closed: exit status " + std::to_string(status));
    return failures == 0 && status == 0 ? 0 : 1;
}
