// Memory growth per snap, in both of Quiltmark's processes that run its code:
// its own (UI) process and WebKit's web process, which runs the page. The
// product's own start-up, page, command handler and X11 window control, with
// a probe script (tests/support/probe_run.h) that clicks the page's snap
// buttons itself, as a user's click does from the page's handler on (the
// snap, its reply, the toast and its timers). Input through the X server is
// WebKit's own path and is left out, so that the figure is the code of
// Quiltmark and its page; --how x clicks the same buttons through the X
// server instead (xdotool, as a mouse does), to measure that path too.
//
// After WARMUP snaps, and again after SNAPS more, with the window at the same
// place, the toast gone and the page idle for 2.5 s, it reads:
//   - the UI process: heap in use (mallinfo2, after malloc_trim) and resident
//     memory;
//   - the web process: resident memory, the page's elements and text nodes;
// and prints each difference per snap.
//
//   snap_growth [--snaps N] [--warmup N] [--actions a,b,...] [--how click|x|invoke|title|raw]
//               [--every N]     (also prints the figures every N snaps)
// Needs a display: scripts/bench runs it under scripts/with-desktop.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtk_test_support.h"
#include "probe_run.h"

namespace {

using qm::Json;
using namespace qm::test;

int snaps = 10000;
int warmup = 2000;
std::string actions = "left-half,right-half";
std::string how = "click";
int every = 0;

// Clicks one snap button after the other, each once the previous snap has
// been answered and its toast shown, alternating among the actions; the marks
// fall after the same action, so the window stands in the same place.
constexpr std::string_view probe_template = R"JS(
(function () {
  const bridge = window.__QUILTMARK__;
  const report = (event) => bridge.invoke('test_probe', event);
  const SNAPS = @SNAPS@, WARMUP = @WARMUP@, EVERY = @EVERY@, ACTIONS = @ACTIONS@, HOW = '@HOW@';
  const count = (xpath) =>
    document.evaluate(xpath, document, null, XPathResult.NUMBER_TYPE, null).numberValue;
  document.addEventListener('DOMContentLoaded', () => {
    const toast = document.getElementById('toast');
    const buttons = ACTIONS.map((a) => document.querySelector(`.snap-btn[data-action="${a}"]`));
    let done = 0;
    const mark = (event, then) => setTimeout(() => report({
      event, done, elements: count('count(//*)'), text_nodes: count('count(//text())'),
    }).then(then), 2500);  // the toast's 1800 + 200 ms are over
    const next = () => {
      if (done === WARMUP) return mark('warm', step);
      if (done === WARMUP + SNAPS) return mark('end', () => {});
      if (EVERY > 0 && done > WARMUP && (done - WARMUP) % EVERY === 0) return mark('mark', step);
      step();
    };
    // click: the button's own handler, toast included; invoke: the same
    // snap through the bridge alone; title: a title read instead of a snap;
    // raw: the same read as a bare WebKit message with reply, without the
    // bridge script's promise and bookkeeping.
    const handler = window.webkit.messageHandlers.quiltmark;
    const raw = (cmd) => handler.postMessage(`${done} {"cmd":"${cmd}","args":{}}`);
    const step = () => {
      const i = done++;
      if (HOW === 'invoke') return bridge.invoke('snap_window', { action: ACTIONS[i % ACTIONS.length] }).then(next);
      if (HOW === 'title') return bridge.invoke('get_active_window', {}).then(next);
      if (HOW === 'raw') return raw('get_active_window').then(next);
      const observer = new MutationObserver(() => {
        observer.disconnect();
        next();
      });
      observer.observe(toast, { childList: true, characterData: true, subtree: true });
      const button = buttons[i % buttons.length];
      if (HOW !== 'x') return button.click();
      // The native side clicks there through the X server.
      const r = button.getBoundingClientRect();
      report({ event: 'press', scale: window.devicePixelRatio,
               at: { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } });
    };
    next();
  });
})();
)JS";

std::string probe_script() {
    std::string list = "[";
    for (std::size_t start = 0; start <= actions.size();) {
        const auto comma = actions.find(',', start);
        const auto stop = comma == std::string::npos ? actions.size() : comma;
        list += (list.size() > 1 ? ",'" : "'") + actions.substr(start, stop - start) + "'";
        start = stop + 1;
    }
    list += "]";
    std::string text(probe_template);
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"@SNAPS@", std::to_string(snaps)},
          {"@WARMUP@", std::to_string(warmup)},
          {"@ACTIONS@", list},
          {"@HOW@", how},
          {"@EVERY@", std::to_string(every)}}) {
        text.replace(text.find(key), key.size(), value);
    }
    return text;
}

long status_kib(const std::string& path, const char* key) {
    std::ifstream status(path);
    std::string line;
    const std::string prefix = key;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// WebKit's web process: the child of this one named WebKitWebProces(s).
long web_process_rss_kib() {
    const std::string self = std::to_string(getpid());
    DIR* proc = opendir("/proc");
    long found = -1;
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto close = text.rfind(')');
        if (close == std::string::npos || text.find("(WebKitWebProces") == std::string::npos)
            continue;
        const std::string rest = text.substr(close + 4);  // after ") S ": the parent's pid
        if (rest.substr(0, rest.find(' ')) == self)
            found = status_kib("/proc/" + pid + "/status", "VmRSS:");
    }
    if (proc != nullptr) closedir(proc);
    return found;
}

struct Mark {
    double heap_bytes = 0;
    double rss_kib = 0;
    double web_rss_kib = 0;
    Json page;
};
Mark warm;
std::vector<Mark> marks;  // warm, every --every snaps, the end
bool measured = false;

Mark take(const Json& page) {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return {static_cast<double>(info.uordblks + info.hblkhd),
            static_cast<double>(status_kib("/proc/self/status", "VmRSS:")),
            static_cast<double>(web_process_rss_kib()), page};
}

void print(const char* what, const Mark& m) {
    std::printf("%s: UI heap %.0f B, UI RSS %.0f KiB, web RSS %.0f KiB, page %s\n", what,
                m.heap_bytes, m.rss_kib, m.web_rss_kib, m.page.dump().c_str());
    std::fflush(stdout);
}

// The median over the intervals between marks of the growth per snap: a
// one-off release or allocation in one interval (the UI heap gives back about
// 1 MB once, at a different moment in each run) does not move it.
void print_interval_medians() {
    const auto median_of = [](auto field) {
        std::vector<double> rates;
        for (std::size_t i = 1; i < marks.size(); ++i) {
            const double snaps_between =
                marks[i].page.value("done", 0.0) - marks[i - 1].page.value("done", 0.0);
            if (snaps_between > 0)
                rates.push_back((field(marks[i]) - field(marks[i - 1])) / snaps_between);
        }
        std::sort(rates.begin(), rates.end());
        const std::size_t n = rates.size();
        return n == 0 ? 0.0 : n % 2 == 1 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
    };
    std::printf(
        "snap_growth median over %zu intervals of %d snaps: UI process heap %+.4f kB per snap, UI "
        "RSS %+.4f kB per snap; web process RSS %+.4f kB per snap\n",
        marks.size() - 1, every, median_of([](const Mark& m) { return m.heap_bytes; }) / 1000,
        median_of([](const Mark& m) { return m.rss_kib; }) * 1.024,
        median_of([](const Mark& m) { return m.web_rss_kib; }) * 1.024);
    std::fflush(stdout);
}

void on_report(const Json& report) {
    const std::string event = report.value("event", "");
    if (event == "press") {
        const Json at = report["at"];
        const double scale = report.value("scale", 1.0);
        later(10, [at, scale] { click(at, scale); });
    } else if (event == "warm") {
        warm = take(report);
        marks.push_back(warm);
        print("after the warm-up", warm);
    } else if (event == "mark") {
        marks.push_back(take(report));
        print(("after " + std::to_string(report.value("done", 0)) + " snaps").c_str(),
              marks.back());
    } else if (event == "end" && !measured) {
        measured = true;
        const Mark end = take(report);
        marks.push_back(end);
        print("at the end", end);
        if (marks.size() > 2) print_interval_medians();
        const auto per_snap = [](double before, double after) { return (after - before) / snaps; };
        const auto page = [&](const char* key) {
            return per_snap(warm.page.value(key, 0.0), end.page.value(key, 0.0));
        };
        std::printf(
            "snap_growth over %d snaps (%s, %s) after %d: UI process heap %+.4f kB per snap, UI "
            "RSS "
            "%+.4f kB per snap; web process RSS %+.4f kB per snap, elements %+.5f, text nodes "
            "%+.5f per snap\n",
            snaps, how.c_str(), actions.c_str(), warmup,
            per_snap(warm.heap_bytes, end.heap_bytes) / 1000,
            per_snap(warm.rss_kib, end.rss_kib) * 1.024,
            per_snap(warm.web_rss_kib, end.web_rss_kib) * 1.024, page("elements"),
            page("text_nodes"));
        std::fflush(stdout);
        later(100, close_quiltmark_window);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--snaps") {
            snaps = std::atoi(argv[i + 1]);
        } else if (option == "--warmup") {
            warmup = std::atoi(argv[i + 1]);
        } else if (option == "--actions") {
            actions = argv[i + 1];
        } else if (option == "--every") {
            every = std::atoi(argv[i + 1]);
        } else if (option == "--how") {
            how = argv[i + 1];
        }
    }
    const std::string script = probe_script();
    const int status = run_with_probe({
        .probe_script = script,
        .on_report = on_report,
        .on_command = nullptr,
        .timeout_s = static_cast<unsigned>(120 + (snaps + warmup) / (how == "x" ? 10 : 50)),
        .progress = nullptr,
    });
    return measured && status == 0 ? 0 : 1;
}
