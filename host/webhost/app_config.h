// The compiled-in application configuration and the application context that
// start-up hands to the window shell.
//
// Everything here is fixed at build time: app_config.cpp holds the values as
// one table of constants, build_context() assembles the context around the
// asset store. Nothing is read from files, the environment or the command
// line. Start reading at AppContext, then build_context().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "asset_store.h"

namespace qm {

// The one window of the product, which carries the page.
inline constexpr std::string_view main_window_label = "main";

// major.minor.patch; the program's own version has no pre-release or build part.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Reads "MAJOR.MINOR.PATCH" (decimal, no leading zeros, nothing else); nothing
// for any other text.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

enum class WindowTheme { light, dark };

struct RgbaColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
};

// Keeps the window inside its monitor's work area, less a margin.
struct PreventOverflow {
    double margin_width = 0.0;
    double margin_height = 0.0;
};

// One window of the configuration; sizes are logical pixels. Unset settings
// leave the choice to the shell or the system.
struct WindowConfig {
    std::string label;
    std::string url;  // a packed page (a key without its leading "/"), not an outside address
    std::string title;
    double width = 0.0;
    double height = 0.0;
    std::optional<double> x;
    std::optional<double> y;
    bool center = false;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool visible_on_all_workspaces = false;
    std::optional<WindowTheme> theme;
    std::optional<RgbaColor> background_color;
    bool create = true;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    bool javascript_disabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    bool general_autofill_enabled = true;
    std::optional<bool> devtools;
    std::optional<bool> background_throttling;
    std::optional<std::string> user_agent;
    std::optional<std::string> window_classname;
    std::optional<std::string> parent;
    std::optional<std::string> proxy_url;
    std::optional<std::string> data_directory;
    std::optional<std::string> additional_browser_args;
};

struct BuildConfig {
    std::string page_dir;            // relative to the native host's folder
    std::vector<std::string> icons;  // bundle icon files, in order
};

struct SecurityConfig {
    std::optional<std::string> content_security_policy;
    bool freeze_prototype = false;
    bool with_global_bridge = true;
    nlohmann::json plugin_settings = nlohmann::json::object();
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    BuildConfig build;
    SecurityConfig security;
};

// A URL pattern of the link opener's scope: this scheme followed by any address.
struct UrlPattern {
    std::string scheme;
};

struct UrlScope {
    std::vector<UrlPattern> allow;
    std::vector<UrlPattern> deny;
};

// The one permission grant, resolved: which windows and pages it covers and
// which shell permission sets it grants. The program's own commands are
// outside this model.
struct Capability {
    std::vector<std::string> windows;   // label patterns ('*' matches any run)
    std::vector<std::string> webviews;  // label patterns
    bool local_pages_only = true;       // the app's own packed pages, no outside site
    std::vector<std::string> granted;   // permission set identifiers, resolved
    UrlScope opener_scope;
    std::vector<std::string> denied;  // permission identifiers
};

// True when label matches pattern, where '*' stands for any run of characters.
bool label_matches(std::string_view pattern, std::string_view label);

// A 16 x 16 straight (not premultiplied) RGBA image, rows top to bottom.
struct WindowIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The default window icon, generated at build time from host/icons/icon.ico.
WindowIcon default_window_icon();

struct PageScripts {
    std::string bridge;       // defines the bridge object; runs first
    std::string link_opener;  // the link opener's click handling
    // Lets the page paint when a style sheet from elsewhere hangs
    // (stylesheet_deadline.h); independent of the other two.
    std::string stylesheet_deadline;
};

// Everything start-up hands to the shell; built once, then read-only.
struct AppContext {
    AppConfig config;
    PackageInfo package;
    WindowIcon default_icon;
    Capability capability;
    AssetStore assets;
    PageScripts scripts;
};

// Builds the whole context around the given store. Throws std::runtime_error
// if a compiled-in value does not parse (the version or a window pattern);
// start-up treats that as fatal.
AppContext build_context(AssetStore assets);

}  // namespace qm
