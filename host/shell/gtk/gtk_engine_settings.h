// The web engine's settings: the one place that says how WebKitGTK runs the
// panel's page, as a table (gtk_engine_settings.cpp) with the reason for each
// entry and what it saves. Quiltmark's shell (gtk_shell.cpp) and the floor
// program (bench/shell/floor.cpp) both make their web context and their
// views' settings here, so that the floor pays for the engine exactly what
// Quiltmark pays, and it links nothing else of Quiltmark for it.
//
// The floor can also run with none of them (WebKitGTK's own defaults) or
// with one alone, so that scripts/bench measures what each one saves.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qm::shell::gtk {

struct EngineSetting {
    std::string_view name;  // as the floor's --engine option takes it
    // Either hook may be null. The memory check's settings exist only while
    // the context is made; the rest is set on each view.
    void (*memory)(WebKitMemoryPressureSettings*) = nullptr;
    void (*view)(WebKitSettings*) = nullptr;
};

// Every setting Quiltmark applies.
std::span<const EngineSetting> engine_settings();

using EngineSelection = std::vector<const EngineSetting*>;

EngineSelection all_engine_settings();

// "all", "defaults" (none: WebKitGTK's own), or the name of one setting
// (that one alone); nothing for any other text.
std::optional<EngineSelection> engine_selection_named(std::string_view name);

// A new web context (the caller owns it) with the data manager given (null:
// WebKitGTK's default one) and the selection's memory check.
WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data,
                                  const EngineSelection& selection = all_engine_settings());

// The selection's settings on a view's WebKitSettings, before it loads.
void apply_view_settings(WebKitSettings* settings,
                         const EngineSelection& selection = all_engine_settings());

}  // namespace qm::shell::gtk
