// Quiltmark end to end, as a user drives it: the product's own start-up, packed
// page, command handler and X11 window control in the GTK shell, on Xvfb +
// openbox. The only addition is a probe script (run after the shell's own
// scripts) that tells this program, through the test-only command
// `test_probe`, what the page shows: where the buttons are, the toast's text,
// the active-window bar. Every input is real (xdotool at screen positions,
// the window manager's close request); every placement is read back through
// a separate Xlib connection (client geometry plus _NET_FRAME_EXTENTS,
// _NET_WM_STATE, _NET_WORKAREA), never through the window control under test.
//
//   e2e_app flow [DIR]  the fourteen snap buttons in page order, settings
//                  and back, an xterm's title in the bar, close -> exit 0;
//                  with DIR, screenshots of both views are saved there
//   e2e_app bar TITLE  on a Wayland compositor (tests/wayland/with-quiltmark):
//                  the bar comes to show TITLE, the focused window's, within
//                  60 s of start; then Quiltmark closes itself
//   e2e_app soak   10 000 mixed page calls with the title polled every
//                  200 ms: each settles once as expected, and the heap in
//                  use grows by at most 1 MB after 2 000 calls of warm-up
//
// Start reading at main(), then on_flow_probe() / on_soak_probe().
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "asset_store.h"
#include "commands.h"
#include "gtk_test_support.h"
#include "platform.h"
#include "snap_layout.h"
#include "startup.h"
#include "x11_desktop.h"

namespace {

using qm::Json;
using Clock = std::chrono::steady_clock;
using qm::test::check;
using qm::test::click;
using qm::test::failures;
using qm::test::later;
using qm::test::quiltmark_window;
using qm::test::quiltmark_xid;
using qm::test::spawn_sync;

std::unique_ptr<qm::WindowControl> windows;
int title_reads = 0;  // get_active_window calls that reached the handler

// ---------------------------------------------------------------------------
// The desktop as seen from outside: a connection of our own to the X server
// (tests/platform's XDesktop). Opened on first use, from within the loop, so
// that GTK has set up its X error handling first and XDesktop's goes on top.

qm::testing::XDesktop& observer() {
    static qm::testing::XDesktop desktop;
    return desktop;
}

std::string text(const qm::SnapRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// ---------------------------------------------------------------------------
// Quiltmark's own window, as the user sees it.

// With a folder given, the window's current look, for the README.
std::string screenshot_dir;
void screenshot(const std::string& name) {
    if (!screenshot_dir.empty()) qm::test::screenshot(screenshot_dir, name);
}

// Closes the window as the user does: the window manager's close request.
void close_by_window_manager() {
    if (!spawn_sync({"wmctrl", "-i", "-c", std::to_string(quiltmark_xid())})) {
        check(false, "wmctrl sent the close request");
        if (GtkWindow* window = quiltmark_window()) gtk_window_close(window);
    }
}

// ---------------------------------------------------------------------------
// flow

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
    const auto frame = observer().outer_rect(xid);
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

// ---------------------------------------------------------------------------
// bar: another program focuses a window titled bar_title; the bar shows it.

std::string bar_title;
bool bar_shown = false;

void on_bar_probe(const Json& report) {
    if (bar_shown || report.value("event", "") != "title" || report["text"] != bar_title) return;
    bar_shown = true;
    check(true, "the bar shows the focused window's title");
    later(100, [] {
        if (GtkWindow* window = quiltmark_window()) gtk_window_close(window);
    });
}

// ---------------------------------------------------------------------------
// soak

constexpr int soak_calls = 10000;
constexpr int soak_warmup = 2000;

// Keeps 8 calls in flight; each is counted as it settles, and every promise
// handler must run exactly once. Polls the title every 200 ms beside the
// page's own 2 s reads.
constexpr std::string_view soak_probe = R"JS(
(function () {
  const bridge = window.__QUILTMARK__;
  const report = (event) => bridge.invoke('test_probe', event);
  const TOTAL = 10000, WARMUP = 2000, IN_FLIGHT = 8;
  const actions = ['left-half', 'right-half', 'maximize', 'top-left', 'bottom-right', 'center-third'];
  const kinds = [
    ['snap', (i) => bridge.invoke('snap_window', { action: actions[i % actions.length] }), 'ok'],
    ['title', () => bridge.invoke('get_active_window'), 'ok'],
    ['unknown-action', () => bridge.invoke('snap_window', { action: 'Left-Half ' }), 'ok'],
    ['no-action', () => bridge.invoke('snap_window', {}), 'missing required key action'],
    ['null', () => bridge.invoke('snap_window', { action: null }), 'invalid type: null'],
    ['number', (i) => bridge.invoke('snap_window', { action: i }), 'invalid type: integer'],
    ['float', () => bridge.invoke('snap_window', { action: 0.5 }), 'invalid type: floating point'],
    ['array', () => bridge.invoke('snap_window', { action: ['left-half'] }), 'invalid type: sequence'],
    ['bytes', (i) => bridge.invoke('snap_window', new Uint8Array([i & 255, 1, 2])), 'bytes payload'],
    ['unknown-name', () => bridge.invoke('snap_windows', { action: 'left-half' }), 'Command snap_windows not found'],
    ['title-args', () => bridge.invoke('get_active_window', { action: 7, extra: [1] }), 'ok'],
  ];
  const settled = new Uint8Array(TOTAL);
  const wrong = [];
  let started = 0, done = 0, polls = 0;
  const expect = (i, name, want) => [
    (value) => { settled[i]++; if (want !== 'ok') wrong.push([name, 'fulfilled', value]); return ++done; },
    (error) => { settled[i]++; if (want === 'ok' || !String(error).includes(want)) wrong.push([name, 'rejected', String(error)]); return ++done; },
  ];
  const startOne = () => {
    if (started >= TOTAL) return;
    const i = started++;
    const [name, call, want] = kinds[i % kinds.length];
    const [ok, bad] = expect(i, name, want);
    call(i).then(ok, bad).then((n) => {
      if (n === WARMUP) measure('warm').then(startOne, startOne);
      else if (n === TOTAL) setTimeout(() => measure('measured').then(finish), 1000);
      else startOne();
    });
  };
  // Memory is compared with the window in the same place and size both times:
  // the web view's backing store follows the window's size.
  const measure = (event) => bridge.invoke('snap_window', { action: 'left-half' })
    .then(() => new Promise((r) => setTimeout(r, 500))).then(() => report({ event }));
  const finish = () => {
    clearInterval(poller);
    let once = 0;
    for (const n of settled) if (n === 1) once++;
    report({ event: 'done', total: TOTAL, once, polls, wrong: wrong.slice(0, 5), wrongCount: wrong.length });
  };
  const poller = setInterval(() => { polls++; bridge.invoke('get_active_window').catch(() => {}); }, 200);
  document.addEventListener('DOMContentLoaded', () => {
    for (let k = 0; k < IN_FLIGHT; k++) startOne();
  });
})();
)JS";

// Resident memory of this (the UI) process, printed for the record. It is
// not what the bound is checked on: with WebKit's garbage-collected heap and
// drawing buffers in this process it swings by 10-20 MB from one moment to the
// next with no trend.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
#define QM_E2E_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_E2E_ASAN 1
#endif
#endif

#ifdef QM_E2E_ASAN
// The sanitizer runtime's count of live heap bytes (its own allocator
// replaces malloc, so mallinfo2 would see nothing).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Heap in use by this process's malloc, where anything our bridge, command
// handler, window control or GTK kept per call would pile up.
long heap_in_use_kib() {
#ifdef QM_E2E_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

long warm_rss = -1;
long warm_heap = -1;
long end_rss = -1;
long end_heap = -1;
bool soak_done = false;

void on_soak_probe(const Json& report) {
    const std::string event = report.value("event", "");
    if (event == "warm") {
        warm_rss = resident_kib();
        warm_heap = heap_in_use_kib();
        std::printf("after %d calls: heap in use %ld KiB, resident %ld KiB\n", soak_warmup,
                    warm_heap, warm_rss);
    } else if (event == "measured") {
        end_rss = resident_kib();
        end_heap = heap_in_use_kib();
    } else if (event == "done" && !soak_done) {
        soak_done = true;
        std::printf("after %d calls: heap in use %ld KiB, resident %ld KiB; title polls: %d\n",
                    soak_calls, end_heap, end_rss, report.value("polls", 0));
        check(report["once"] == soak_calls, "every call settled exactly once (" +
                                                report["once"].dump() + " of " +
                                                std::to_string(soak_calls) + ")");
        check(report["wrongCount"] == 0,
              "every call answered as expected; first wrong ones: " + report["wrong"].dump());
        check(report.value("polls", 0) >= 10, "the title was polled every 200 ms meanwhile");
#ifdef QM_E2E_ASAN
        // Under the sanitizer the live-byte count also holds what WebKit's
        // garbage-collected objects keep alive until a collection the slower
        // run does not reach (about 2.7 MB here, and less with forced
        // collections), so the bound would measure the collector's timing.
        // This build checks instead that nothing leaked: LeakSanitizer runs at
        // exit, and a leak fails the test (see tests/e2e/CMakeLists.txt).
        std::printf("heap in use after warm-up grew by %ld KiB (bounded in the plain build)\n",
                    end_heap - warm_heap);
#else
        check(warm_heap > 0 && end_heap >= 0 && end_heap - warm_heap <= 1024,
              "heap in use after warm-up grew by " + std::to_string(end_heap - warm_heap) +
                  " KiB (at most 1024)");
#endif
        later(100, close_by_window_manager);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario != "flow" && scenario != "soak" && !(scenario == "bar" && argc == 3)) {
        std::fprintf(stderr, "usage: e2e_app flow | soak | bar TITLE\n");
        return 2;
    }
    const bool bar = scenario == "bar";
    if (bar) bar_title = argv[2];
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "e2e_app: no X display\n");
        return 2;
    }
    const bool soak = scenario == "soak";
    if (argc > 2 && !bar) screenshot_dir = argv[2];
    static bool timed_out = false;
    g_timeout_add_seconds(
        90,
        [](gpointer) -> gboolean {
            timed_out = true;
            check(false, "the scenario finished within 90 s");
            if (GtkWindow* window = quiltmark_window()) gtk_window_close(window);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    const int status = qm::run_quiltmark({
        .link_opener = qm::shell::default_link_opener(),
        .command_handler =
            [soak, bar](qm::CommandCall& call) {
                if (call.name == "test_probe") {
                    const Json* report = std::get_if<Json>(&call.args);
                    if (report != nullptr && bar) {
                        on_bar_probe(*report);
                    } else if (report != nullptr) {
                        soak ? on_soak_probe(*report) : on_flow_probe(*report);
                    }
                    call.responder.resolve(nullptr);
                    return true;
                }
                if (!windows) windows = qm::make_window_control();
                if (call.name == "get_active_window") {
                    note_xterm_activation();
                    ++title_reads;
                }
                return qm::handle_command(*windows, call);
            },
        .build_context =
            [soak] {
                qm::AppContext context = qm::build_context(qm::packed_assets());
                context.scripts.link_opener += soak ? soak_probe : flow_probe;
                return context;
            },
    });
    windows.reset();
    check(status == 0, "closed by the window manager: exit status " + std::to_string(status));
    if (bar)
        check(bar_shown, "the bar showed " + bar_title);
    else if (soak)
        check(soak_done, "the soak ran to the end");
    else
        check(flow.stage == Stage::closing && !timed_out, "every step of the flow ran");
    return failures == 0 && status == 0 ? 0 : 1;
}
