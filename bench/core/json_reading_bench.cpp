// The JSON reading of outside input, in time linear in the text: the bridge's
// reader (read_bridge_json) and the i3 tree read (read_focused_container)
// on a document of N empty objects, N = 4 000, 40 000 and 400 000, and the
// tree read on an i3 tree of N window containers shaped like a real one.
// Ten times the objects should cost about ten times the time; scripts/bench
// prints the ratios. (The 400 000 bridge document is past the bridge's
// message limit, which parse_bridge_message checks before reading.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bridge.h"
#include "i3_tree.h"

namespace {

std::string empty_objects(std::int64_t count) {
    std::string text = "{\"cmd\":\"get_active_window\",\"args\":{\"list\":[";
    for (std::int64_t i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
    return text + "]}}";
}

// A tree whose root holds the empty objects beside one output with the
// focused window, so that the reader has to read them all.
std::string tree_of_empty_objects(std::int64_t count) {
    std::string text = R"({"type":"root","id":1,"nodes":[)";
    for (std::int64_t i = 0; i < count; ++i) text += "{},";
    return text + R"({"type":"output","id":2,"rect":{"x":0,"y":0,"width":1280,"height":1024},
        "nodes":[{"type":"workspace","id":3,"rect":{"x":0,"y":0,"width":1280,"height":1024},
        "nodes":[{"type":"con","id":4,"name":"xterm","window":5,"focused":true,
        "rect":{"x":0,"y":0,"width":1280,"height":1024}}]}]}]})";
}

// Window containers with the fields i3 4.22 writes for each (about 700
// bytes), all on one workspace, the last one focused.
std::string real_tree(std::int64_t count) {
    std::string text =
        R"({"id":1,"type":"root","name":"root","rect":{"x":0,"y":0,"width":1280,"height":1024},
        "nodes":[{"id":2,"type":"output","name":"screen","rect":{"x":0,"y":0,"width":1280,
        "height":1024},"nodes":[{"id":3,"type":"workspace","name":"1","rect":{"x":0,"y":0,
        "width":1280,"height":1024},"nodes":[)";
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += R"({"id":)" + std::to_string(94106088859040 + i) +
                R"(,"type":"con","orientation":"none","scratchpad_state":"none","percent":0.0001,
            "urgent":false,"marks":[],"focused":)" +
                (i + 1 == count ? "true" : "false") +
                R"(,"output":"screen","layout":"splith","workspace_layout":"default",
            "last_split_layout":"splith","border":"normal","current_border_width":2,
            "rect":{"x":0,"y":18,"width":1280,"height":1006},"deco_rect":{"x":0,"y":0,
            "width":1280,"height":18},"window_rect":{"x":2,"y":0,"width":1276,"height":1004},
            "geometry":{"x":0,"y":0,"width":484,"height":316},"name":"xterm )" +
                std::to_string(i) + R"(","window":)" + std::to_string(10485772 + i) +
                R"(,"window_type":"normal","window_properties":{"class":"XTerm",
            "instance":"xterm","title":"xterm","transient_for":null},"nodes":[],
            "floating_nodes":[],"focus":[],"fullscreen_mode":0,"sticky":false,
            "floating":"auto_off","swallows":[]})";
    }
    return text + "]}]}]}";
}

void bridge_empty_objects(benchmark::State& state) {
    const std::string text = empty_objects(state.range(0));
    for (auto _ : state) {
        auto read = qm::read_bridge_json(text);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(bridge_empty_objects)->Arg(4000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);

void i3_tree_empty_objects(benchmark::State& state) {
    const std::string text = tree_of_empty_objects(state.range(0));
    for (auto _ : state) {
        auto read = qm::i3ipc::read_focused_container(text, qm::i3ipc::Dialect::i3);
        if (!read) state.SkipWithError("the focused window was not read");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(i3_tree_empty_objects)->Arg(4000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);

void i3_tree_windows(benchmark::State& state) {
    const std::string text = real_tree(state.range(0));
    for (auto _ : state) {
        auto read = qm::i3ipc::read_focused_container(text, qm::i3ipc::Dialect::i3);
        if (!read) state.SkipWithError("the focused window was not read");
        benchmark::DoNotOptimize(read);
    }
    state.counters["reply_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(i3_tree_windows)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
