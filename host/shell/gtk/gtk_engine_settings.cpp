// The engine settings table and the two functions that apply it. Start at
// the table; each entry says why it is there and what it was measured to
// save (the floor with WebKitGTK's defaults plus that one setting, against
// the defaults alone: scripts/bench, QM_BENCH_ONLY=engine).
//
// Tried and left out, because none saved anything measurable at start-up or
// in idle memory (within the run-to-run spread of the defaults): the
// document-viewer cache model, WebGL, media elements, Web Audio, Media Source
// and media streams, GStreamer, the back/forward cache, local storage and
// databases, smooth scrolling, threaded scrolling and site-specific quirks.
// Each of them is off or never used until a page asks for it, and this page
// asks for none. Spell checking is already off by default.
#include "gtk_engine_settings.h"

#include <array>

namespace qm::shell::gtk {
namespace {

// How often the web process measures its own memory (WebKit's default is 30 s).
constexpr double memory_check_interval_s = 300.0;

const std::array settings_table{
    // The panel is a small static page: drawing it without GPU compositing
    // costs nothing visible, while compositing keeps a GL context alive that
    // redraws on every text change (every title poll) and, on machines
    // without a GPU, runs in software: about 1 % of a core at idle against
    // 0.2 % without it. Alone against the defaults it saved about 100 MiB of
    // resident and 80 MiB of proportional memory at idle and a third of the
    // cold start to first paint.
    EngineSetting{
        .name = "no-gpu-compositing",
        .view =
            [](WebKitSettings* settings) {
                webkit_settings_set_hardware_acceleration_policy(
                    settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            },
    },
    // The web process's memory check reads /proc/self/smaps: 15-40 ms of CPU
    // each time here, more than the whole idle budget of a panel that sits
    // still for hours. The page is small and fixed, so a check every five
    // minutes still catches a runaway in time. It saves idle CPU, not memory
    // or start-up (scripts/bench's idle CPU rows show it).
    EngineSetting{
        .name = "memory-check-5-min",
        .memory =
            [](WebKitMemoryPressureSettings* memory) {
                webkit_memory_pressure_settings_set_poll_interval(memory, memory_check_interval_s);
            },
    },
};

}  // namespace

std::span<const EngineSetting> engine_settings() {
    return settings_table;
}

EngineSelection all_engine_settings() {
    EngineSelection all;
    for (const EngineSetting& setting : settings_table) all.push_back(&setting);
    return all;
}

std::optional<EngineSelection> engine_selection_named(std::string_view name) {
    if (name == "all") return all_engine_settings();
    if (name == "defaults") return EngineSelection{};
    for (const EngineSetting& setting : settings_table) {
        if (setting.name == name) return EngineSelection{&setting};
    }
    return std::nullopt;
}

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data,
                                  const EngineSelection& selection) {
    // Construct-only properties, each given only when set, so that
    // "defaults" is exactly what WebKitGTK does on its own.
    std::array<const char*, 2> names{};
    std::array<GValue, 2> values{};  // zeroed: G_VALUE_INIT
    guint count = 0;
    if (data != nullptr) {
        names[count] = "website-data-manager";
        g_value_init(&values[count], WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
        g_value_set_object(&values[count++], data);
    }
    WebKitMemoryPressureSettings* memory = nullptr;
    for (const EngineSetting* setting : selection) {
        if (setting->memory == nullptr) continue;
        if (memory == nullptr) memory = webkit_memory_pressure_settings_new();
        setting->memory(memory);
    }
    if (memory != nullptr) {
        names[count] = "memory-pressure-settings";
        g_value_init(&values[count], WEBKIT_TYPE_MEMORY_PRESSURE_SETTINGS);
        g_value_take_boxed(&values[count++], memory);
    }
    auto* context = reinterpret_cast<WebKitWebContext*>(
        g_object_new_with_properties(WEBKIT_TYPE_WEB_CONTEXT, count, names.data(), values.data()));
    for (guint i = 0; i < count; ++i) g_value_unset(&values[i]);
    return context;
}

void apply_view_settings(WebKitSettings* settings, const EngineSelection& selection) {
    for (const EngineSetting* setting : selection) {
        if (setting->view != nullptr) setting->view(settings);
    }
}

}  // namespace qm::shell::gtk
