// The application context as start-up hands it to the shell: identity,
// package information, the main window's definition, security settings,
// capability, the default window icon and the page scripts, and which of
// them the shells inject.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_config.h"
#include "bridge_scripts.h"
#include "injected_scripts.h"
#include "stylesheet_deadline.h"

namespace {

// Built on the first call and kept for the rest of the process, so the tests that go through here
// share one const context and none can change it for the next. A test that has to alter a setting
// builds a context of its own, as the injected scripts test does.
const qm::AppContext& context() {
    static const qm::AppContext built = qm::build_context(qm::packed_assets());
    return built;
}

TEST(AppConfig, IdentityAndPackage) {
    const auto& c = context();
    EXPECT_EQ(c.config.product_name, "quiltmark");
    EXPECT_EQ(c.config.version, "0.1.0");
    EXPECT_EQ(c.config.identifier, "com.quiltmark.app");
    EXPECT_EQ(c.package.name, "quiltmark");
    // The extra parentheses keep the preprocessor from splitting the braced value at its commas
    // into further macro arguments.
    EXPECT_EQ(c.package.version, (qm::SemanticVersion{0, 1, 0}));
    EXPECT_EQ(c.package.authors, "Quiltmark");
    EXPECT_EQ(c.package.description, "Quiltmark \xE2\x80\x94 Smart Window Management");
    EXPECT_EQ(c.package.package_name, "quiltmark");
}

TEST(AppConfig, MainWindowDefinition) {
    // ASSERT, not EXPECT: the next line takes element 0, so the test has to stop here when the
    // list is empty.
    ASSERT_EQ(context().config.windows.size(), 1u);
    const qm::WindowConfig& w = context().config.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "quiltmark");
    EXPECT_EQ(w.width, 800.0);
    EXPECT_EQ(w.height, 600.0);
    // One row per flag, so that a failure names it.
    struct Flag {
        const char* name;
        bool value;
        bool expected;
    };
    // The rows named "is set" look at has_value() alone. They require the optional to be left out
    // altogether: an x of 0 would fail its row just as an x of 50 would.
    const Flag flags[] = {
        {"resizable", w.resizable, true},
        {"maximizable", w.maximizable, true},
        {"minimizable", w.minimizable, true},
        {"closable", w.closable, true},
        {"decorations", w.decorations, true},
        {"shadow", w.shadow, true},
        {"visible", w.visible, true},
        {"focus", w.focus, true},
        {"focusable", w.focusable, true},
        {"create", w.create, true},
        {"drag_drop_enabled", w.drag_drop_enabled, true},
        {"general_autofill_enabled", w.general_autofill_enabled, true},
        {"center", w.center, false},
        {"transparent", w.transparent, false},
        {"fullscreen", w.fullscreen, false},
        {"maximized", w.maximized, false},
        {"always_on_top", w.always_on_top, false},
        {"always_on_bottom", w.always_on_bottom, false},
        {"skip_taskbar", w.skip_taskbar, false},
        {"content_protected", w.content_protected, false},
        {"visible_on_all_workspaces", w.visible_on_all_workspaces, false},
        {"zoom_hotkeys_enabled", w.zoom_hotkeys_enabled, false},
        {"incognito", w.incognito, false},
        {"javascript_disabled", w.javascript_disabled, false},
        {"browser_extensions_enabled", w.browser_extensions_enabled, false},
        {"use_https_scheme", w.use_https_scheme, false},
        {"x is set", w.x.has_value(), false},
        {"y is set", w.y.has_value(), false},
        {"min_width is set", w.min_width.has_value(), false},
        {"min_height is set", w.min_height.has_value(), false},
        {"max_width is set", w.max_width.has_value(), false},
        {"max_height is set", w.max_height.has_value(), false},
        {"prevent_overflow is set", w.prevent_overflow.has_value(), false},
        {"theme is set", w.theme.has_value(), false},
        {"background_color is set", w.background_color.has_value(), false},
        {"devtools is set", w.devtools.has_value(), false},
        {"background_throttling is set", w.background_throttling.has_value(), false},
        {"user_agent is set", w.user_agent.has_value(), false},
        {"window_classname is set", w.window_classname.has_value(), false},
        {"parent is set", w.parent.has_value(), false},
        {"proxy_url is set", w.proxy_url.has_value(), false},
        {"data_directory is set", w.data_directory.has_value(), false},
        {"additional_browser_args is set", w.additional_browser_args.has_value(), false},
    };
    // EXPECT lets the loop run on after a mismatch, so one run reports every wrong flag.
    for (const Flag& flag : flags) EXPECT_EQ(flag.value, flag.expected) << flag.name;
}

TEST(AppConfig, BuildAndSecuritySettings) {
    const auto& c = context().config;
    EXPECT_EQ(c.build.page_dir, "../src");
    // The vectors are compared element by element, so the order of the icons counts as well as
    // their names.
    EXPECT_EQ(c.build.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                       "icons/128x128@2x.png", "icons/icon.icns",
                                                       "icons/icon.ico"}));
    // An absent policy is not the same as an empty one: an empty string stored here would still
    // have a value and fail.
    EXPECT_FALSE(c.security.content_security_policy.has_value());
    EXPECT_FALSE(c.security.freeze_prototype);
    EXPECT_TRUE(c.security.with_global_bridge);
    // The kind is checked along with the emptiness, so the settings have to be an object without
    // entries and not some other empty value.
    EXPECT_TRUE(c.security.plugin_settings.is_object());
    EXPECT_TRUE(c.security.plugin_settings.empty());
}

TEST(AppConfig, CapabilityCoversTheMainWindowAndTheFourSchemes) {
    const auto& cap = context().capability;
    EXPECT_EQ(cap.windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(cap.webviews.empty());
    EXPECT_TRUE(cap.local_pages_only);
    EXPECT_EQ(cap.granted.size(), 11u);  // nine core command groups, two opener permissions
    std::vector<std::string> schemes;
    // Collects the schemes in the order of the allow list, so the comparison below also fixes
    // their number and order: a fifth pattern, or https ahead of http, would fail.
    for (const auto& pattern : cap.opener_scope.allow) schemes.push_back(pattern.scheme);
    EXPECT_EQ(schemes, (std::vector<std::string>{"mailto", "tel", "http", "https"}));
    EXPECT_TRUE(cap.opener_scope.deny.empty());
    EXPECT_TRUE(cap.denied.empty());
    // The entries of the windows list are patterns. "main" holds no wildcard, so it has to cover
    // the whole label, and "main2", which merely starts with it, is refused.
    EXPECT_TRUE(qm::label_matches(cap.windows[0], "main"));
    EXPECT_FALSE(qm::label_matches(cap.windows[0], "main2"));
}

TEST(AppConfig, ContextCarriesTheStoreIconAndScripts) {
    const auto& c = context();
    // The store is asked with a leading slash, while the window's url is written without one.
    EXPECT_TRUE(c.assets.get("/index.html").has_value());
    EXPECT_EQ(c.default_icon.width, 16u);
    EXPECT_EQ(c.default_icon.height, 16u);
    // Four bytes for each pixel: 16 x 16 x 4 = 1024.
    EXPECT_EQ(c.default_icon.rgba.size(), 1024u);
    EXPECT_EQ(c.scripts.bridge, qm::bridge_script());
    EXPECT_EQ(c.scripts.link_opener, qm::link_opener_script());
    EXPECT_EQ(c.scripts.stylesheet_deadline, qm::stylesheet_deadline_script());
    // The comparison with bridge_script() would also hold if both were empty, so the text is
    // required separately.
    EXPECT_FALSE(c.scripts.bridge.empty());
}

// The same decision for both shells: the link opener's script needs the
// bridge and a registered link opener; nothing goes in without the bridge.
TEST(InjectedScripts, FollowTheGlobalBridgeAndTheLinkOpener) {
    // A context of this test's own, since the loop below writes to it. It has to outlive the
    // expected lists, which hold pointers into its scripts.
    qm::AppContext c = qm::build_context(qm::packed_assets());
    const std::string* bridge = &c.scripts.bridge;
    const std::string* opener = &c.scripts.link_opener;
    // The style sheets' deadline needs neither: it keeps the page drawing.
    const std::string* deadline = &c.scripts.stylesheet_deadline;
    const struct {
        bool global_bridge;
        bool link_opener;
        // Compared by address and in order: the result has to point at the strings inside this
        // context, so a copy with equal text would not match.
        std::vector<const std::string*> injected;
    } cases[] = {
        {true, true, {bridge, opener, deadline}},
        {true, false, {bridge, deadline}},
        {false, true, {deadline}},
        {false, false, {deadline}},
    };
    for (const auto& k : cases) {
        // Set afresh for each row, so no row depends on the one before. The link opener's state is
        // not part of the context and goes in as an argument.
        c.config.security.with_global_bridge = k.global_bridge;
        EXPECT_EQ(qm::injected_scripts(c, k.link_opener), k.injected)
            << k.global_bridge << " " << k.link_opener;
    }
}

TEST(SemanticVersion, ParsesOnlyPlainVersions) {
    struct Case {
        std::string_view text;
        std::optional<qm::SemanticVersion> version;
    };
    // Each row names Case because a range-for over a bare braced list needs elements of one
    // deducible type. The third row is 2^64 - 1, the largest 64-bit unsigned number; the fourth is
    // one more and has to be refused, not wrapped round to 0. A lone 0 is a valid part, but a
    // leading zero, as in "01", is not.
    for (const auto& c : {
             Case{"0.1.0", qm::SemanticVersion{0, 1, 0}},
             Case{"10.20.30", qm::SemanticVersion{10, 20, 30}},
             Case{"18446744073709551615.0.0", qm::SemanticVersion{18446744073709551615u, 0, 0}},
             Case{"18446744073709551616.0.0", std::nullopt},
             Case{"0.1", std::nullopt},
             Case{"0.1.0.0", std::nullopt},
             Case{"01.1.0", std::nullopt},
             Case{"0.1.0-beta", std::nullopt},
             Case{"0.1.0+build", std::nullopt},
             Case{"0..0", std::nullopt},
             Case{"-1.0.0", std::nullopt},
             Case{"", std::nullopt},
         }) {
        // Two empty optionals are equal and an empty one never equals a filled one, so this
        // catches a wrong number, a wrongly accepted text and a wrongly refused one alike.
        EXPECT_EQ(qm::parse_semantic_version(c.text), c.version) << c.text;
    }
}

TEST(LabelPattern, Wildcards) {
    struct Case {
        std::string_view pattern, label;
        bool matches;
    };
    // A star stands for any run of characters, even none. In "a*b*c" against "abbbc" the two stars
    // share the two spare b's; "acb" fails because the label has to end in c. In "*-panel" the
    // star takes "a-b", hyphen included. Case counts, and an empty pattern matches the empty label
    // but not "main".
    for (const auto& c :
         {Case{"main", "main", true}, Case{"main", "Main", false}, Case{"*", "anything", true},
          Case{"m*n", "main", true}, Case{"m*n", "mains", false},
          Case{"*-panel", "a-b-panel", true}, Case{"a*b*c", "abbbc", true},
          Case{"a*b*c", "acb", false}, Case{"", "", true}, Case{"", "main", false}}) {
        EXPECT_EQ(qm::label_matches(c.pattern, c.label), c.matches) << c.pattern << " " << c.label;
    }
}

}  // namespace
