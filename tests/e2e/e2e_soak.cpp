// Quiltmark soaked with page calls: the product's own start-up, page, command
// handler and X11 window control in the GTK shell, on Xvfb + openbox, with a
// probe script (probe_run.h) that makes 10 000 mixed page calls with the
// title polled every 200 ms. Each call settles once as expected, and the heap
// in use grows by at most 1 MB after 2 000 calls of warm-up.
//
// Start reading at main(), then on_soak_probe().
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e_support.h"

namespace {

using qm::Json;
// The test helpers (gtk_test_support.h, probe_run.h, e2e_support.h) by their own names.
using namespace qm::test;
using namespace qm::e2e;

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

int main() {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "e2e_soak: no X display\n");
        return 2;
    }
    const int status = qm::e2e::run_to_close({.probe_script = soak_probe,
                                              .on_report = on_soak_probe,
                                              .on_command = nullptr,
                                              .timeout_s = 90,
                                              .progress = nullptr});
    check(soak_done, "the soak ran to the end");
    return failures == 0 && status == 0 ? 0 : 1;
}
