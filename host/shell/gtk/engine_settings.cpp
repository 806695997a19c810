// The engine settings table and the two functions that apply it. Start at
// the table; each entry says why it is there.
#include "engine_settings.h"

#include <array>

namespace qm::engine {
namespace {

// How often the web process measures its own memory (WebKit's default is 30 s).
constexpr double memory_check_interval_s = 300.0;

// Walks WebKit's whole feature list and compares identifiers exactly, for switches that have no
// setter of their own in WebKitSettings. An identifier that the running engine doesn't list
// matches nothing, and the settings stay as they were, with no error.
void set_feature(WebKitSettings* settings, std::string_view identifier, bool enabled) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (identifier == webkit_feature_get_identifier(feature))
            webkit_settings_set_feature_enabled(settings, feature, enabled);
    }
    // The features fetched in the loop belong to this list, so it is released only after the last
    // one has been used.
    webkit_feature_list_unref(features);
}

// Each entry fills one hook: view, memory or context. The hook decides when the entry takes
// effect: memory before the web context is built, context right after, view when
// apply_view_settings() runs. Selections hold pointers into this table, so entries must stay where
// they are. "all" and "defaults" can't serve as entry names, because engine_selection_named()
// tests for them first.
const std::array settings_table{
    EngineSetting{
        .name = "no-gpu-compositing",
        .view =
            [](WebKitSettings* settings) {
                webkit_settings_set_hardware_acceleration_policy(
                    settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            },
    },
    EngineSetting{
        .name = "memory-check-5-min",
        .memory =
            [](WebKitMemoryPressureSettings* memory) {
                // In seconds: 300 s gives 12 checks an hour, where 30 s gives 120. The entry's
                // name states the same interval, so change both together.
                webkit_memory_pressure_settings_set_poll_interval(memory, memory_check_interval_s);
            },
    },
    EngineSetting{
        .name = "document-viewer-cache",
        .context =
            [](WebKitWebContext* context) {
                webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
            },
    },
    EngineSetting{
        .name = "no-webgl",
        .view = [](WebKitSettings* settings) { webkit_settings_set_enable_webgl(settings, FALSE); },
    },
    EngineSetting{
        .name = "no-media",
        .view = [](WebKitSettings* settings) { webkit_settings_set_enable_media(settings, FALSE); },
    },
    EngineSetting{
        .name = "no-webaudio",
        .view =
            [](WebKitSettings* settings) { webkit_settings_set_enable_webaudio(settings, FALSE); },
    },
    EngineSetting{
        .name = "no-mediasource",
        .view =
            [](WebKitSettings* settings) {
                webkit_settings_set_enable_mediasource(settings, FALSE);
                // Media streams are a separate switch from Media Source; this one entry turns off
                // both.
                webkit_settings_set_enable_media_stream(settings, FALSE);
            },
    },
    EngineSetting{
        .name = "no-gstreamer",
        .view = [](WebKitSettings* settings) { set_feature(settings, "GStreamer", false); },
    },
    EngineSetting{
        .name = "no-back-forward-cache",
        .view =
            [](WebKitSettings* settings) {
                // "Page cache" is WebKitGTK's name for the back/forward cache.
                webkit_settings_set_enable_page_cache(settings, FALSE);
            },
    },
    EngineSetting{
        .name = "no-storage",
        .view =
            [](WebKitSettings* settings) {
                webkit_settings_set_enable_html5_local_storage(settings, FALSE);
                webkit_settings_set_enable_html5_database(settings, FALSE);
            },
    },
    EngineSetting{
        .name = "no-smooth-scrolling",
        .view =
            [](WebKitSettings* settings) {
                webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
            },
    },
    EngineSetting{
        .name = "no-threaded-scrolling",
        .view = [](WebKitSettings* settings) { set_feature(settings, "ThreadedScrolling", false); },
    },
    EngineSetting{
        .name = "no-site-quirks",
        .view =
            [](WebKitSettings* settings) {
                webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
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

// An empty selection and nullopt mean different things: "defaults" is a valid choice that changes
// nothing, while nullopt reports an unknown name. "no-webgl" gives a selection of one pointer.
std::optional<EngineSelection> engine_selection_named(std::string_view name) {
    if (name == "all") return all_engine_settings();
    if (name == "defaults") return EngineSelection{};
    for (const EngineSetting& setting : settings_table) {
        if (setting.name == name) return EngineSelection{&setting};
    }
    return std::nullopt;
}

// Handles the memory and context hooks of the selection; view hooks are left to
// apply_view_settings(). The caller owns the returned reference.
WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data,
                                  const EngineSelection& selection) {
    // Construct-only properties, each given only when set, so that
    // "defaults" is exactly what WebKitGTK does on its own.
    std::vector<const char*> names;
    std::vector<GValue> values;
    // At most two properties are added below, so the vector never reallocates and the references
    // returned by add stay valid. Raise this along with any further property.
    values.reserve(2);
    // Grows both vectors in step, since GObject pairs names[i] with values[i].
    const auto add = [&](const char* name, GType type) -> GValue& {
        names.push_back(name);
        GValue& value = values.emplace_back(GValue G_VALUE_INIT);
        g_value_init(&value, type);
        return value;
    };
    // The value takes its own reference to the manager; the caller's is untouched.
    if (data != nullptr)
        g_value_set_object(&add("website-data-manager", WEBKIT_TYPE_WEBSITE_DATA_MANAGER), data);
    WebKitMemoryPressureSettings* memory = nullptr;
    for (const EngineSetting* setting : selection) {
        if (setting->memory == nullptr) continue;
        // Created at the first memory hook and shared by the later ones, so null after the loop
        // means that none was selected.
        if (memory == nullptr) memory = webkit_memory_pressure_settings_new();
        setting->memory(memory);
    }
    if (memory != nullptr)
        g_value_take_boxed(&add("memory-pressure-settings", WEBKIT_TYPE_MEMORY_PRESSURE_SETTINGS),
                           memory);
    auto* context = reinterpret_cast<WebKitWebContext*>(g_object_new_with_properties(
        WEBKIT_TYPE_WEB_CONTEXT, static_cast<guint>(names.size()), names.data(), values.data()));
    // Drops the manager reference and frees the memory settings, which the value took over; only
    // possible once construction has read them.
    for (GValue& value : values) g_value_unset(&value);
    for (const EngineSetting* setting : selection) {
        if (setting->context != nullptr) setting->context(context);
    }
    return context;
}

// Hooks run in selection order, so a later entry wins where two set the same switch.
void apply_view_settings(WebKitSettings* settings, const EngineSelection& selection) {
    for (const EngineSetting* setting : selection) {
        if (setting->view != nullptr) setting->view(settings);
    }
}

}  // namespace qm::engine
