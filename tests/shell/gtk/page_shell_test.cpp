// The control panel page in the real product setup: the packed page, the real
// command handler and the X11 window control, in the GTK shell under Xvfb +
// openbox. A probe script added after the shell's own scripts watches the page
// and reports through a test-only command; this program answers each report
// with the next real input (xdotool at a button's position) and checks:
//   - the bar shows the foreground window's title ("Quiltmark") from the
//     page's first read, which it makes as soon as its script starts;
//   - a click on "Left Half" snaps the Quiltmark window itself and the toast
//     "Snapped — Left Half" appears;
//   - the zoom keys leave the page's zoom alone;
// and saves 800 x 600 screenshots of the main and settings views.
//
//   page_shell_test SCREENSHOT_DIR
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gtk_test_support.h"
#include "probe_run.h"

namespace {

using qm::Json;
using Clock = std::chrono::steady_clock;
// The test helpers (gtk_test_support.h, probe_run.h) by their own names.
using namespace qm::test;

const Clock::time_point started = Clock::now();
std::string screenshot_dir;
int steps = 0;
int title_reads = 0;  // get_active_window calls so far

// Reports each change the test waits for: the title in the bar, the settings
// view shown, the main view back, the toast's text. Button centres are sent
// along in CSS pixels relative to the web view.
constexpr std::string_view probe_script = R"JS(
(function () {
  const report = (event) => window.__QUILTMARK__.invoke('test_probe', event);
  const centre = (selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  };
  const targets = () => ({
    scale: window.devicePixelRatio,
    snap: centre('.snap-btn[data-action="left-half"]'),
    settings: centre('#settingsBtn'),
    back: centre('#backBtn'),
  });
  document.addEventListener('DOMContentLoaded', () => {
    const name = document.getElementById('activeWindowName');
    const settings = document.getElementById('settingsView');
    const toast = document.getElementById('toast');
    let titled = false, inSettings = false;
    new MutationObserver(() => {
      if (!titled && name.textContent === 'Quiltmark') {
        titled = true;
        report({ event: 'title', text: name.textContent, targets: targets() });
      }
    }).observe(name, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      const shown = !settings.classList.contains('hidden');
      if (shown !== inSettings) {
        inSettings = shown;
        requestAnimationFrame(() => report({ event: shown ? 'settings' : 'main', targets: targets() }));
      }
    }).observe(settings, { attributes: true, attributeFilter: ['class'] });
    new MutationObserver(() => {
      if (toast.textContent) report({ event: 'toast', text: toast.textContent });
    }).observe(toast, { childList: true, characterData: true, subtree: true });
  });
})();
)JS";

double zoom_level() {
    GtkWindow* window = quiltmark_window();
    GtkWidget* child =
        window != nullptr ? gtk_bin_get_child(reinterpret_cast<GtkBin*>(window)) : nullptr;
    if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) return -1.0;
    return webkit_web_view_get_zoom_level(reinterpret_cast<WebKitWebView*>(child));
}

void on_probe(const Json& report) {
    const std::string event = report.value("event", "");
    const Json targets = report.value("targets", Json::object());
    const double scale = targets.value("scale", 1.0);
    if (event == "title" && steps == 0) {
        ++steps;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        // The page reads the title when its script starts and then every 2 s:
        // "within 2 s" means the very first read already finds the window in
        // front. The time is printed, not asserted: on a loaded machine the
        // web process alone can take that long to start.
        check(title_reads == 1, "bar shows \"Quiltmark\" from the page's first title read (" +
                                    std::to_string(ms) + " ms after start)");
        later(300, [targets, scale] { click(targets["settings"], scale); });
    } else if (event == "settings" && steps == 1) {
        ++steps;
        later(300, [targets, scale] {
            qm::test::screenshot(screenshot_dir, "webkitgtk-settings.png");
            click(targets["back"], scale);
        });
    } else if (event == "main" && steps == 2) {
        ++steps;
        // The main view is shot on the way back, not at start: right after
        // the first title read the web process may not have painted yet.
        later(300, [targets, scale] {
            qm::test::screenshot(screenshot_dir, "webkitgtk-main.png");
            click(targets["snap"], scale);
        });
    } else if (event == "toast" && steps == 3) {
        ++steps;
        check(report["text"] == "Snapped — Left Half", "toast reads " + report["text"].dump());
        later(200, [] {
            qm::test::check_snapped("left-half");
            // Zoom hotkeys are off: the page keeps its size.
            spawn_sync({"xdotool", "key", "ctrl+plus", "ctrl+equal", "ctrl+minus"});
            later(300, [] {
                check(zoom_level() == 1.0,
                      "zoom hotkeys are off: zoom level " + std::to_string(zoom_level()));
                close_quiltmark_window();
            });
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    screenshot_dir = argc > 1 ? argv[1] : ".";
    const int status = qm::test::run_with_probe({
        .probe_script = probe_script,
        .on_report = on_probe,
        .on_command =
            [](const qm::CommandCall& call) {
                if (call.name == "get_active_window") ++title_reads;
            },
        .timeout_s = 30,
        .progress = [] { return "step " + std::to_string(steps); },
    });
    if (status != 0) return status;
    check(steps == 4, "every step of the page test ran");
    return failures == 0 ? 0 : 1;
}
