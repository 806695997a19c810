// The application configuration as constants, and the context builder.
//
// The values are the program's fixed configuration: one window, the page packed
// from ../src, no content-security policy, the bridge object on, and one
// capability for the main window that lets the link opener hand only mailto,
// tel, http and https addresses to the system.
#include "app_config.h"

#include <charconv>
#include <stdexcept>

#include "bridge_scripts.h"
#include "generated_data.h"
#include "stylesheet_deadline.h"

namespace qm {

namespace {

constexpr std::string_view product_name = "quiltmark";
// From the project version in the top CMakeLists, which the resources share.
constexpr std::string_view version_text = QM_VERSION;
constexpr std::string_view identifier = "com.quiltmark.app";

WindowConfig main_window() {
    WindowConfig window;
    window.label = main_window_label;
    window.url = "index.html";
    window.title = product_name;  // start-up retitles it once the window exists
    window.width = 800.0;
    window.height = 600.0;
    // Every other setting keeps the default written beside it in the header:
    // resizable, decorated, visible, focused, created at start-up, keyboard
    // zoom off, no position, size limit, theme or colour of its own.
    return window;
}

AppConfig app_config() {
    AppConfig config;
    config.product_name = product_name;
    config.version = version_text;
    config.identifier = identifier;
    config.windows = {main_window()};
    config.build.page_dir = "../src";
    config.build.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"};
    // No content-security policy, no prototype freezing, the bridge object on,
    // no plug-in settings: the defaults of SecurityConfig.
    return config;
}

PackageInfo package_info(const SemanticVersion& version) {
    return PackageInfo{
        .name = std::string(product_name),
        .version = version,
        .authors = "Quiltmark",
        .description = "Quiltmark \u2014 Smart Window Management",
        .package_name = std::string(product_name),
    };
}

Capability main_capability() {
    Capability capability;
    capability.windows = {std::string(main_window_label)};
    capability.local_pages_only = true;
    // The shell's core default set, resolved into its nine command groups,
    // then the link opener's default set.
    capability.granted = {
        "core:paths:default",     "core:events:default",       "core:window:default",
        "core:webview:default",   "core:app:default",          "core:image:default",
        "core:resources:default", "core:menu:default",         "core:tray:default",
        "opener:open-url",        "opener:reveal-item-in-dir",
    };
    capability.opener_scope.allow = {{"mailto"}, {"tel"}, {"http"}, {"https"}};
    return capability;
}

// A window pattern is a label with optional '*' wildcards; an empty one would
// name no window and is a mistake in the table above.
void check_window_patterns(const Capability& capability) {
    for (const auto& pattern : capability.windows) {
        if (pattern.empty())
            throw std::runtime_error("empty window label pattern in the capability");
    }
}

bool parse_number(std::string_view text, std::uint64_t& value) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        if (!parse_number(text.substr(0, dot), *parts[i])) return std::nullopt;
        if (!last) text.remove_prefix(dot + 1);
    }
    return version;
}

bool label_matches(std::string_view pattern, std::string_view label) {
    // Greedy wildcard match with one back-tracking point, linear in practice.
    std::size_t p = 0, l = 0, star = std::string_view::npos, star_l = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_l = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++star_l;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

WindowIcon default_window_icon() {
    const auto pixels = default_window_icon_rgba();
    return WindowIcon{16, 16, std::vector<std::uint8_t>(pixels.begin(), pixels.end())};
}

AppContext build_context(AssetStore assets) {
    const auto version = parse_semantic_version(version_text);
    if (!version)
        throw std::runtime_error("the compiled-in version text is not a semantic version");
    Capability capability = main_capability();
    check_window_patterns(capability);
    return AppContext{
        .config = app_config(),
        .package = package_info(*version),
        .default_icon = default_window_icon(),
        .capability = std::move(capability),
        .assets = assets,
        .scripts = {std::string(bridge_script()), std::string(link_opener_script()),
                    std::string(stylesheet_deadline_script())},
    };
}

}  // namespace qm
