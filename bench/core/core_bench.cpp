// Benchmarks of the portable core, run by scripts/bench:
//   - snap_layout for each action (and an unrecognized one), with the number
//     of allocations per iteration; any allocation fails the benchmark;
//   - one snap_window call dispatched to the handler with JSON arguments on a
//     fake window control, and, to subtract, building that call alone;
//   - the UTF-16 to UTF-8 conversion of a 255-unit window title.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "command_call.h"
#include "commands.h"
#include "counting_allocator.h"
#include "fake_window_control.h"
#include "snap_layout.h"
#include "utf16.h"

namespace qm {
namespace {

// Reports allocations per iteration of the timed loop as a counter.
class AllocationScope {
  public:
    explicit AllocationScope(benchmark::State& state)
        : state_(state), start_(bench::allocation_count()) {}
    std::uint64_t finish() {
        const std::uint64_t made = bench::allocation_count() - start_;
        state_.counters["allocs_per_iter"] =
            benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
        return made;
    }

  private:
    benchmark::State& state_;
    std::uint64_t start_;
};

void snap_layout_of(benchmark::State& state, std::string_view action) {
    WorkArea area{1920, 37, 3200, 1024};
    std::int32_t gap = 6;
    AllocationScope allocations(state);
    for (auto _ : state) {
        // Hidden from the optimiser, so nothing is computed once and reused.
        benchmark::DoNotOptimize(action);
        benchmark::DoNotOptimize(area);
        benchmark::DoNotOptimize(gap);
        SnapTarget target = snap_layout(action, area, gap);
        benchmark::DoNotOptimize(target);
    }
    if (allocations.finish() != 0) state.SkipWithError("snap_layout allocated");
}

// Unrecognized, of the same length as a known action, so the bytes are compared.
constexpr std::string_view unrecognized_action = "Left-Half";

// The call as the shell builds it from a decoded page message: the arguments
// are a fresh JSON object each time, and so is the responder.
CommandCall make_call(const Json& args, int& answered) {
    return {"snap_window", args, Responder([&answered](bool, const Json&) { ++answered; })};
}

void BM_build_snap_window_call(benchmark::State& state) {
    const Json args = {{"action", "left-half"}};
    int answered = 0;
    AllocationScope allocations(state);
    for (auto _ : state) {
        CommandCall call = make_call(args, answered);
        call.responder.resolve(nullptr);
        benchmark::DoNotOptimize(call);
    }
    allocations.finish();
}
BENCHMARK(BM_build_snap_window_call);

void BM_dispatch_snap_window(benchmark::State& state) {
    test::FakeWindowControl windows;
    windows.record = false;
    const CommandHandlerFn handler = make_command_handler(windows);
    const Json args = {{"action", "left-half"}};
    int answered = 0;
    AllocationScope allocations(state);
    for (auto _ : state) dispatch_call(handler, make_call(args, answered));
    allocations.finish();
    if (answered != static_cast<int>(state.iterations())) state.SkipWithError("calls not answered");
}
BENCHMARK(BM_dispatch_snap_window);

// A 255-unit title, the most the title read converts: ASCII with a few
// two- and three-byte characters and one surrogate pair, as real titles are.
std::u16string mixed_title() {
    std::u16string title = u"Quarterly report \u2014 \u00DCbersicht (\U0001F4C8) ";
    while (title.size() < 255) title += u"draft notes ";
    title.resize(255);
    return title;
}

void BM_utf16_title(benchmark::State& state, std::u16string title) {
    AllocationScope allocations(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(title.data());
        std::string text = utf16_to_utf8_lossy(title);
        benchmark::DoNotOptimize(text);
    }
    allocations.finish();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(title.size() * 2));
}
BENCHMARK_CAPTURE(BM_utf16_title, ascii_255, std::u16string(255, u'a'));
BENCHMARK_CAPTURE(BM_utf16_title, mixed_255, mixed_title());

// One benchmark per action, named after it.
[[maybe_unused]] const bool registered = [] {
    for (const auto& entry : snap_actions) {
        benchmark::RegisterBenchmark(("BM_snap_layout/" + std::string(entry.name)).c_str(),
                                     snap_layout_of, entry.name);
    }
    benchmark::RegisterBenchmark(("BM_snap_layout/" + std::string(unrecognized_action)).c_str(),
                                 snap_layout_of, unrecognized_action);
    return true;
}();

}  // namespace
}  // namespace qm
