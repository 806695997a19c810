// Quiltmark when its web engine dies, with the real WebKitGTK under Xvfb +
// openbox: the product's own page, command handler and X11 window control,
// plus a probe script that reports what the page shows through the test-only
// command test_probe. The web process is killed for real (SIGKILL to the
// WebKitWebProcess child of this process, by its pid).
//
//   engine_restart_test recover  kill the web process once the bar shows
//                                "Quiltmark": the page must come back in a new
//                                web process (the bar shows the title again),
//                                a click on "Left Half" must snap, and the
//                                program must run on until its window closes
//                                (exit 0)
//   engine_restart_test give-up  kill the web process each time the page
//                                loads: the program must give up after the
//                                third end and exit 101 with its message,
//                                without loading the page a fourth time
//   engine_restart_test hang     stop the web process (SIGSTOP) and click
//                                "Left Half" while it is stopped: the page
//                                must come back in a new web process once
//                                the hang has lasted 10 s, the click must
//                                never be applied, and the hang must not
//                                count as an end (two kills after it are
//                                still recovered from)
//
// Start reading at main(), then on_recover_probe() / on_give_up_probe().
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_restarts.h"
#include "gtk_test_support.h"
#include "probe_run.h"

namespace {

using qm::Json;
using Clock = std::chrono::steady_clock;
// The test helpers (gtk_test_support.h, probe_run.h) by their own names.
using namespace qm::test;

std::string mode;
int steps = 0;
int loads = 0;
std::set<pid_t> killed;
Clock::time_point killed_at;
std::set<pid_t> stopped;
Clock::time_point stopped_at;
GdkRectangle frame_before{};

// Reports each page load, the bar once it shows "Quiltmark" (with where the
// "Left Half" button is) and the toast's text.
constexpr std::string_view probe_script = R"JS(
(function () {
  const report = (event) => window.__QUILTMARK__.invoke('test_probe', event);
  document.addEventListener('DOMContentLoaded', () => {
    report({ event: 'loaded' });
    const name = document.getElementById('activeWindowName');
    const toast = document.getElementById('toast');
    let titled = false;
    new MutationObserver(() => {
      if (titled || name.textContent !== 'Quiltmark') return;
      titled = true;
      const r = document.querySelector('.snap-btn[data-action="left-half"]').getBoundingClientRect();
      report({ event: 'title', scale: window.devicePixelRatio,
               snap: { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } });
    }).observe(name, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      if (toast.textContent) report({ event: 'toast', text: toast.textContent });
    }).observe(toast, { childList: true, characterData: true, subtree: true });
  });
})();
)JS";

struct ProcessEntry {
    pid_t parent = 0;
    std::string name;
};

// /proc/PID/stat: "pid (name) state ppid ..."; the name may hold spaces and
// parentheses, so it ends at the last ')'.
bool read_process(pid_t pid, ProcessEntry& entry) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return false;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    entry.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    rest >> state >> entry.parent;
    return state != "Z" && state != "X";  // a zombie is already dead
}

// The live web processes started by this process (WebKit's process names
// are cut to 15 characters by the kernel).
std::set<pid_t> web_processes() {
    std::set<pid_t> found;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (proc == nullptr) return found;
    while (const char* name = g_dir_read_name(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(name, &end, 10);
        ProcessEntry entry;
        if (*end != '\0' || pid <= 0 || !read_process(static_cast<pid_t>(pid), entry)) continue;
        if (entry.parent == getpid() && entry.name.rfind("WebKitWebProces", 0) == 0)
            found.insert(static_cast<pid_t>(pid));
    }
    g_dir_close(proc);
    return found;
}

bool alive(pid_t pid) {
    ProcessEntry entry;
    return read_process(pid, entry);
}

void kill_web_processes() {
    const std::set<pid_t> pids = web_processes();
    check(!pids.empty(), "found the web process to kill (" + std::to_string(pids.size()) + ")");
    for (const pid_t pid : pids) {
        check(kill(pid, SIGKILL) == 0, "SIGKILL to web process " + std::to_string(pid));
        killed.insert(pid);
    }
    killed_at = Clock::now();
}

void on_recover_probe(const Json& report) {
    const std::string event = report.value("event", "");
    if (event == "title" && steps == 0) {
        ++steps;
        later(200, kill_web_processes);
    } else if (event == "title" && steps == 1) {
        ++steps;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed_at).count();
        check(true,
              "the bar shows \"Quiltmark\" again, " + std::to_string(ms) + " ms after the kill");
        bool all_gone = true;
        for (const pid_t pid : killed) all_gone = all_gone && !alive(pid);
        check(all_gone, "the killed web process is gone");
        bool fresh = false;
        for (const pid_t pid : web_processes()) fresh = fresh || killed.count(pid) == 0;
        check(fresh, "the page runs in a new web process");
        const Json snap = report["snap"];
        const double scale = report.value("scale", 1.0);
        later(300, [snap, scale] { click(snap, scale); });
    } else if (event == "toast" && steps == 2) {
        ++steps;
        check(report["text"] == "Snapped — Left Half", "toast reads " + report["text"].dump());
        later(200, [] {
            qm::test::check_snapped("left-half");
            close_quiltmark_window();
        });
    }
}

GdkRectangle quiltmark_frame() {
    GdkRectangle frame{};
    if (GtkWindow* window = quiltmark_window()) {
        gdk_window_get_frame_extents(gtk_widget_get_window(reinterpret_cast<GtkWidget*>(window)),
                                     &frame);
    }
    return frame;
}

void stop_web_processes() {
    const std::set<pid_t> pids = web_processes();
    check(!pids.empty(), "found the web process to stop (" + std::to_string(pids.size()) + ")");
    for (const pid_t pid : pids) {
        check(kill(pid, SIGSTOP) == 0, "SIGSTOP to web process " + std::to_string(pid));
        stopped.insert(pid);
    }
    stopped_at = Clock::now();
}

// Steps: 0 the page is up: stop its process, click; 1 the page is back
// after the hang; 2 and 3 killed after each load; 4 back a third time.
void on_hang_probe(const Json& report) {
    const std::string event = report.value("event", "");
    if (event == "toast") {
        check(false, "no snap is applied, yet the toast reads " + report["text"].dump());
    } else if (event == "title" && steps == 0) {
        ++steps;
        frame_before = quiltmark_frame();
        const Json snap = report["snap"];
        const double scale = report.value("scale", 1.0);
        later(200, [snap, scale] {
            stop_web_processes();
            later(300, [snap, scale] { click(snap, scale); });
        });
    } else if (event == "loaded" && steps == 1) {
        ++steps;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped_at)
                .count();
        check(ms >= qm::engine_hang_reload_ms,
              "the page came back " + std::to_string(ms) + " ms after the web process stopped");
        bool all_gone = true;
        for (const pid_t pid : stopped) all_gone = all_gone && !alive(pid);
        check(all_gone, "the hung web process is gone");
        later(200, kill_web_processes);
    } else if (event == "loaded" && steps == 2) {
        ++steps;
        later(200, kill_web_processes);
    } else if (event == "title" && steps == 3) {
        ++steps;
        check(true, "the page is back after the hang and two ends: the hang did not count");
        later(500, [] {
            const GdkRectangle now = quiltmark_frame();
            check(now.x == frame_before.x && now.y == frame_before.y &&
                      now.width == frame_before.width && now.height == frame_before.height,
                  "the click made during the hang moved no window");
            close_quiltmark_window();
        });
    }
}

// Each load of the page ends its web process at once; the shell must load
// the page again twice and then give up.
void on_give_up_probe(const Json& report) {
    if (report.value("event", "") != "loaded") return;
    ++loads;
    std::fprintf(stderr, "page load %d\n", loads);
    check(loads <= 3, "page load " + std::to_string(loads) + " comes before the give-up");
    later(100, kill_web_processes);
}

}  // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "recover";
    const int status = qm::test::run_with_probe({
        .probe_script = probe_script,
        .on_report = mode == "give-up" ? on_give_up_probe
                     : mode == "hang"  ? on_hang_probe
                                       : on_recover_probe,
        .on_command = nullptr,
        .timeout_s = 60,
        .progress =
            [] {
                return mode + " test, step " + std::to_string(steps) + ", loads " +
                       std::to_string(loads);
            },
    });
    if (mode == "give-up") {
        check(loads == 3, "the page was loaded 3 times, then the shell gave up");
        return status;
    }
    if (status != 0) return status;
    check(steps == (mode == "hang" ? 4 : 3), "every step of the " + mode + " test ran");
    return qm::test::failures == 0 ? 0 : 1;
}
