// Quiltmark's bar on a Wayland compositor (tests/platform/wayland/quiltmark-bar runs it
// inside with-kwin or with-gnome-shell): the product's own start-up and
// window control, with probe_run.h's probe added. Another program keeps a
// native Wayland window titled TITLE focused; the bar must come to show that
// title, then Quiltmark closes itself.
//
//   e2e_bar TITLE
//
// Start reading at main().
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e_support.h"

namespace {

using qm::Json;
// The test helpers (gtk_test_support.h, probe_run.h, e2e_support.h) by their own names.
using namespace qm::test;
using namespace qm::e2e;

// Reports every text the bar shows.
constexpr std::string_view bar_probe = R"JS(
(function () {
  document.addEventListener('DOMContentLoaded', () => {
    const name = document.getElementById('activeWindowName');
    new MutationObserver(() => window.__QUILTMARK__.invoke('test_probe',
                                                           { event: 'title', text: name.textContent }))
      .observe(name, { childList: true, characterData: true, subtree: true });
  });
})();
)JS";

std::string bar_title;
bool bar_shown = false;

void on_bar_probe(const Json& report) {
    if (bar_shown || report.value("event", "") != "title" || report["text"] != bar_title) return;
    bar_shown = true;
    check(true, "the bar shows the focused window's title");
    later(100, [] {
        if (GtkWindow* window = qm::test::quiltmark_window()) gtk_window_close(window);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_bar TITLE\n");
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "e2e_bar: no X display\n");
        return 2;
    }
    bar_title = argv[1];
    const int status = qm::e2e::run_to_close({
        .probe_script = bar_probe,
        .on_report = on_bar_probe,
        .on_command = nullptr,
        .timeout_s = 90,
        .progress = nullptr,
    });
    check(bar_shown, "the bar showed " + bar_title);
    return failures == 0 && status == 0 ? 0 : 1;
}
