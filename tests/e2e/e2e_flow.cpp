// Quiltmark end to end, as a user drives it: the product's own start-up, packed
// page, command handler and X11 window control in the GTK shell, on Xvfb +
// openbox (probe_run.h adds the probe script). Every input is real (xdotool
// at screen positions, the window manager's close request); every placement
// is read back through a separate Xlib connection, never through the window
// control under test.
//
//   e2e_flow [DIR]  the fourteen snap buttons in page order, settings and
//                   back, an xterm's title in the bar, close -> exit 0; with
//                   DIR, screenshots of both views are saved there
//
// Start reading at main(), then on_flow_probe().
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using qm::Json;
// The test helpers (gtk_test_support.h, probe_run.h, e2e_support.h) by their own names.
using namespace qm::test;
using namespace qm::e2e;
using Clock = std::chrono::steady_clock;

int title_reads = 0;  // get_active_window calls that reached the handler

// With a folder given, the window's current look, for the README.
std::string screenshot_dir;
void screenshot(const std::string& name) {
    if (!screenshot_dir.empty()) qm::test::screenshot(screenshot_dir, name);
}

// Reports what the flow waits for; button centres in CSS pixels relative to
// the web view, sent again after every resize since the layout may reflow.
constexpr std::string_view flow_probe = R"JS(
(function () {
  const report = (event) => window.__QUILTMARK__.invoke('test_probe', event);
  const centre = (el) => {
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  };
  const layout = () => {
    const buttons = {};
    for (const b of document.querySelectorAll('.snap-btn')) buttons[b.dataset.action] = centre(b);
    return { scale: window.devicePixelRatio, buttons, order: [...document.querySelectorAll('.snap-btn')].map((b) => b.dataset.action),
             settings: centre(document.getElementById('settingsBtn')), back: centre(document.getElementById('backBtn')) };
  };
  document.addEventListener('DOMContentLoaded', () => {
    const name = document.getElementById('activeWindowName');
    const settings = document.getElementById('settingsView');
    const toast = document.getElementById('toast');
    let inSettings = false;
    window.addEventListener('resize', () => requestAnimationFrame(() => report({ event: 'layout', layout: layout() })));
    new MutationObserver(() => report({ event: 'title', text: name.textContent,
                                        elements: name.childElementCount, layout: layout() }))
      .observe(name, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      const shown = !settings.classList.contains('hidden');
      if (shown !== inSettings) {
        inSettings = shown;
        requestAnimationFrame(() => report({ event: shown ? 'settings' : 'main', layout: layout() }));
      }
    }).observe(settings, { attributes: true, attributeFilter: ['class'] });
    new MutationObserver(() => { if (toast.textContent) report({ event: 'toast', text: toast.textContent }); })
      .observe(toast, { childList: true, characterData: true, subtree: true });
  });
})();
)JS";

// The toast each action shows, in the words the page uses.
const std::map<std::string, std::string> toast_texts = {
    {"left-half", "Snapped — Left Half"},       {"right-half", "Snapped — Right Half"},
    {"maximize", "Snapped — Maximized"},        {"top-left", "Snapped — Top Left"},
    {"top-right", "Snapped — Top Right"},       {"bottom-left", "Snapped — Bottom Left"},
    {"bottom-right", "Snapped — Bottom Right"}, {"top-half", "Snapped — Top Half"},
    {"bottom-half", "Snapped — Bottom Half"},   {"left-third", "Snapped — Left Third"},
    {"center-third", "Snapped — Center"},       {"right-third", "Snapped — Right Third"},
    {"left-two-thirds", "Snapped — Left 2/3"},  {"right-two-thirds", "Snapped — Right 2/3"},
};

// Markup that must stay text, and a character outside the BMP.
const std::string xterm_title = "<b>Bold</b> & <i>x</i> \xF0\x9D\x84\x9E clef";

enum class Stage { start, settings, back, snap, xterm, closing };

struct Flow {
    Stage stage = Stage::start;
    Json layout;
    std::vector<std::string> order;
    std::size_t next = 0;     // index into order of the snap in progress
    bool toast_seen = false;  // for the snap in progress
    GPid xterm = 0;
    int reads_at_activation = -1;
    Clock::time_point activated;
    Json last_title;
};
Flow flow;

double scale() {
    return flow.layout.value("scale", 1.0);
}

void next_snap();
void await_xterm_active(int tries);
void finish_flow();

// After a snap: the window manager applies the placement asynchronously, so
// wait (up to 3 s) until the frame matches, then check once and go on.
void await_placement(const std::string& action, int tries) {
    const Window xid = quiltmark_xid();
    const auto target = qm::snap_layout(action, observer().work_area(), qm::snap_gap);
    const auto frame = observer().visible_rect(xid);
    const bool maximized = observer().maximized(xid);
    bool ok = false;
    std::string got = frame ? text(*frame) : "no window";
    std::string want;
    if (target.kind == qm::SnapKind::Maximize) {
        ok = maximized;
        want = "maximized";
        got += maximized ? " maximized" : " not maximized";
    } else if (target.kind == qm::SnapKind::Place) {
        ok = frame && *frame == target.rect && !maximized;
        want = text(target.rect);
    }
    if (!ok && tries < 60) {
        later(50, [action, tries] { await_placement(action, tries + 1); });
        return;
    }
    check(ok, action + ": outer rectangle " + got + ", want " + want);
    // The page reflows after the resize; let its layout report arrive.
    later(400, next_snap);
}

void next_snap() {
    if (flow.next >= flow.order.size()) {
        // Another application's window comes to the front.
        flow.stage = Stage::xterm;
        std::vector<std::string> argv{"xterm", "-u8",       "-xrm", "XTerm*utf8Title: true",
                                      "-T",    xterm_title, "-e",   "sleep",
                                      "60"};
        std::vector<char*> args;
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        GError* error = nullptr;
        const bool started =
            g_spawn_async(nullptr, args.data(), nullptr,
                          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                          nullptr, nullptr, &flow.xterm, &error);
        if (error != nullptr) g_error_free(error);
        check(started, "xterm started");
        await_xterm_active(0);
        later(8000, [] {
            if (flow.stage != Stage::xterm) return;
            check(false, "the bar shows the xterm's title within 8 s; last shown: " +
                             flow.last_title.dump());
            finish_flow();
        });
        return;
    }
    const std::string action = flow.order[flow.next];
    flow.toast_seen = false;
    click(flow.layout["buttons"][action], scale());
    // The toast must follow; if it never does, the check below says so.
    later(3000, [index = flow.next] {
        if (flow.stage == Stage::snap && flow.next == index && !flow.toast_seen) {
            check(false, flow.order[index] + ": a toast within 3 s of the click");
            ++flow.next;
            next_snap();
        }
    });
}

// Notes when the xterm first is the active window: polled from the loop
// every 10 ms, and also right before each title read, so that a read cannot
// overtake the poll.
void note_xterm_activation() {
    if (flow.stage != Stage::xterm || flow.reads_at_activation >= 0) return;
    const auto active = observer().active_window();
    if (active && *active != quiltmark_xid()) {
        flow.reads_at_activation = title_reads;
        flow.activated = Clock::now();
    }
}

void await_xterm_active(int tries) {
    note_xterm_activation();
    if (flow.reads_at_activation < 0 && tries < 1000)
        later(10, [tries] { await_xterm_active(tries + 1); });
}

void finish_flow() {
    flow.stage = Stage::closing;
    if (flow.xterm != 0) {
        kill(flow.xterm, SIGTERM);
        g_spawn_close_pid(flow.xterm);
    }
    later(200, close_by_window_manager);
}

void on_flow_probe(const Json& report) {
    const std::string event = report.value("event", "");
    if (report.contains("layout")) flow.layout = report["layout"];
    if (flow.stage == Stage::start && event == "title" && report["text"] == "Quiltmark") {
        flow.order = flow.layout["order"].get<std::vector<std::string>>();
        check(flow.order.size() == 14, "fourteen snap buttons on the page");
        flow.stage = Stage::settings;
        later(300, [] { click(flow.layout["settings"], scale()); });
    } else if (flow.stage == Stage::settings && event == "settings") {
        check(true, "the settings view opened");
        flow.stage = Stage::back;
        later(300, [] {
            screenshot("settings.png");
            click(flow.layout["back"], scale());
        });
    } else if (flow.stage == Stage::back && event == "main") {
        check(true, "back in the main view");
        flow.stage = Stage::snap;
        later(300, [] {
            screenshot("main.png");
            next_snap();
        });
    } else if (flow.stage == Stage::snap && event == "toast" && !flow.toast_seen &&
               flow.next < flow.order.size()) {
        flow.toast_seen = true;
        const std::string action = flow.order[flow.next];
        const auto want = toast_texts.find(action);
        check(want != toast_texts.end() && report["text"] == want->second,
              action + ": toast reads " + report["text"].dump());
        ++flow.next;
        await_placement(action, 0);
    } else if (flow.stage == Stage::xterm && event == "title") {
        flow.last_title = report["text"];
        if (report["text"] != xterm_title) return;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - flow.activated)
                .count();
        // The page reads every 2 s, so "within 2 s" means the first read after
        // the xterm became active already shows it. The time is printed for
        // the record, not asserted.
        check(flow.reads_at_activation >= 0 && title_reads == flow.reads_at_activation + 1,
              "the bar shows the xterm's title from the first read after it became active (" +
                  std::to_string(ms) + " ms)");
        check(report["elements"] == 0, "the title's markup stays text");
        finish_flow();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "e2e_flow: no X display\n");
        return 2;
    }
    if (argc > 1) screenshot_dir = argv[1];
    const int status = qm::e2e::run_to_close({
        .probe_script = flow_probe,
        .on_report = on_flow_probe,
        .on_command =
            [](const qm::CommandCall& call) {
                if (call.name != "get_active_window") return;
                note_xterm_activation();
                ++title_reads;
            },
        .timeout_s = 90,
        .progress = nullptr,
    });
    check(flow.stage == Stage::closing, "every step of the flow ran");
    return failures == 0 && status == 0 ? 0 : 1;
}
