// See injected_scripts.h.
#include "injected_scripts.h"

namespace qm {
namespace {

// What decides whether one script is injected.
struct InjectedScriptRule {
    const std::string PageScripts::*script;
    bool needs_global_bridge;  // only while security.with_global_bridge is on
    bool needs_link_opener;    // only when the plan registers a link opener
};

// In the order they run. The link opener's script calls the bridge object, so
// it goes after the bridge and never without it.
constexpr InjectedScriptRule rules[] = {
    {&PageScripts::bridge, true, false},
    {&PageScripts::link_opener, true, true},
    // Independent of the bridge: keeps the page drawing while a style sheet
    // from another origin hangs.
    {&PageScripts::stylesheet_deadline, false, false},
};

}  // namespace

std::vector<const std::string*> injected_scripts(const AppContext& context,
                                                 bool link_opener_registered) {
    std::vector<const std::string*> scripts;
    for (const InjectedScriptRule& rule : rules) {
        if (rule.needs_global_bridge && !context.config.security.with_global_bridge) continue;
        if (rule.needs_link_opener && !link_opener_registered) continue;
        const std::string& text = context.scripts.*rule.script;
        if (!text.empty()) scripts.push_back(&text);
    }
    return scripts;
}

}  // namespace qm
