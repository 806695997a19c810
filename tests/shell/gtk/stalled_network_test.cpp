// Quiltmark behind a web proxy that stalls (tests/support/with-stalled-proxy),
// as the product starts, with the real page and the real WebKitGTK: the
// page's web-font style sheet goes through the proxy, which holds the request
// unanswered (hang) or answers "502" after 300 ms (refused). Either way the
// panel is drawn in its fallback faces and works:
//   - the page's script ran (it waits for every style sheet in the head) and
//     the bar shows the foreground window's title;
//   - the window shows the page's background colour, read from the screen;
//   - hang: the font's style sheet was taken out of the document, while the
//     proxy still held the request; refused: the style sheet failed in time
//     and was left as it was;
//   - the proxy saw the font service's request (the network really stalled);
// then the window is closed: status 0.
//
//   stalled_network_test hang|refused      (inside with-stalled-proxy)
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gtk_test_support.h"
#include "probe_run.h"

namespace {

using qm::Json;
using namespace qm::test;

// The page's scripts must have run within this long of the navigation's
// start: far past the style sheet's deadline, so that a busy machine does not
// fail it, and far short of a network's timeouts (minutes), so that a page
// that waits for the network does. The time itself is benchmarked.
constexpr double scripts_ran_within_ms = 8000;

std::string scenario;
bool reported = false;

// Reports once the page's own script has filled the bar and two frames have
// been drawn since.
constexpr std::string_view probe_script = R"JS(
(function () {
  const report = (event) => window.__QUILTMARK__.invoke('test_probe', event);
  document.addEventListener('DOMContentLoaded', () => {
    const loaded_at = performance.now();
    const name = document.getElementById('activeWindowName');
    const font_link = () =>
      document.querySelector('link[rel="stylesheet"][href^="https://fonts.googleapis.com/"]');
    const send = () => requestAnimationFrame(() => requestAnimationFrame(() => report({
      loaded_at, title: name.textContent, font_link: font_link() !== null,
    })));
    if (name.textContent) return send();
    new MutationObserver((_, observer) => { observer.disconnect(); send(); })
      .observe(name, { childList: true, characterData: true, subtree: true });
  });
})();
)JS";

std::string proxy_log() {
    const char* path = std::getenv("QM_STALLED_PROXY_LOG");
    std::ifstream file(path != nullptr ? path : "");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The colour the window shows far right of the page's column, where only the
// page's own background is drawn (before the page is drawn: the web view's
// white).
std::string colour_far_right() {
    GtkWindow* window = quiltmark_window();
    GdkWindow* gdk = window ? gtk_widget_get_window(reinterpret_cast<GtkWidget*>(window)) : nullptr;
    if (gdk == nullptr) return "no window";
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk, gdk_window_get_width(gdk) - 40,
                                                  gdk_window_get_height(gdk) - 40, 1, 1);
    if (pixel == nullptr) return "unreadable";
    const guchar* p = gdk_pixbuf_get_pixels(pixel);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", p[0], p[1], p[2]);
    g_object_unref(pixel);
    return text;
}

void on_probe(const Json& report) {
    if (reported) return;
    reported = true;
    const double loaded_at = report.value("loaded_at", -1.0);
    std::printf("the page's scripts ran %.0f ms after the navigation started\n", loaded_at);
    check(loaded_at >= 0 && loaded_at < scripts_ran_within_ms,
          "the page's scripts ran within " + std::to_string(int(scripts_ran_within_ms)) +
              " ms of the navigation's start");
    check(report.value("title", "") == "Quiltmark",
          "the bar shows the foreground window's title: " + report.value("title", ""));
    check(report.value("font_link", true) == (scenario == "refused"),
          scenario == "refused" ? "the failed font style sheet was left in the document"
                                : "the hanging font style sheet was taken out of the document");
    const std::string log = proxy_log();
    check(log.find("CONNECT fonts.googleapis.com:443") != std::string::npos,
          "the font service's request went to the stalling proxy; its log:\n" + log);
    // The page has drawn two frames by now; give the X server a moment to
    // have the last one.
    later(300, [] {
        const std::string colour = colour_far_right();
        check(colour == "#1c1c1e", "the window shows the page's background: " + colour);
        close_quiltmark_window();
    });
}

}  // namespace

int main(int argc, char** argv) {
    scenario = argc > 1 ? argv[1] : "";
    const char* proxy = std::getenv("QM_STALLED_PROXY");
    if ((scenario != "hang" && scenario != "refused") || proxy == nullptr) {
        std::fprintf(stderr, "usage: with-stalled-proxy stalled_network_test hang|refused\n");
        return 2;
    }
    // As a user's proxy is configured: GIO (and so WebKit's network process,
    // started later with this environment) reads it from here.
    g_setenv("https_proxy", proxy, TRUE);
    g_setenv("http_proxy", proxy, TRUE);
    g_unsetenv("no_proxy");
    g_unsetenv("NO_PROXY");
    const int status = run_with_probe({
        .probe_script = probe_script,
        .on_report = on_probe,
        .on_command = nullptr,
        .timeout_s = 40,
        .progress = [] { return reported ? "page reported" : "the page never reported"; },
    });
    check(reported, "the page was drawn and its script ran");
    check(status == 0, "closed: exit status " + std::to_string(status));
    return failures == 0 ? 0 : 1;
}
