// A test program built on the real GTK shell and start-up, with its own
// packed pages (tests/shell/gtk/app), a fake window control and a recording link
// opener. The pages drive a scenario and report through the test-only
// command test_report; this program checks the report against its tables,
// prints PASS or FAIL lines, and closes its window as a window manager would.
// The history scenario also presses keys and mouse buttons with xdotool.
//
//   shell_test_app bridge | links | foreign | font | history | no-main
//
// Exit status: start-up's own (0 after the window closed, 101 after a fatal
// error), or 1 when a check failed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"
#include "bridge.h"
#include "commands.h"
#include "fake_window_control.h"
#include "gtk_test_support.h"
#include "startup.h"
#include "x_property.h"

namespace qm {
// Declared here by hand, so name and namespace must match the definition or the link fails. main
// wraps the table in the AssetStore of the context it builds.
const AssetTable& shell_test_asset_table();
}

namespace {

using qm::Json;
using qm::test::check;
using qm::test::failures;

// What one scenario records while the main loop runs. The command handler, the link opener and the
// server handler write it and the check functions read it. A process runs a single scenario, so
// nothing is reset.
struct Run {
    std::string scenario;
    // The dash and the check mark are not ASCII, so each comparison of this title also shows that
    // UTF-8 survives the way to the page and back.
    qm::test::FakeWindowControl windows{"Fake — Title ✓"};
    // URLs in the order the link opener in main received them. They are recorded and not opened.
    std::vector<std::string> opened;
    // Raised at the start of each test_report, before its checks run. The foreign scenario relies
    // on it still being 0 when the outside page posts its results.
    int reports = 0;
    // Empty until the server listens; test_config takes the empty string to mean that it has yet
    // to be started.
    std::string foreign_url;
    std::string server_url;
    // An owned reference, null in a scenario that never asks for test_config. main drops it after
    // the loop has ended.
    SoupServer* server = nullptr;
};
Run run;

// Compares whole JSON values, so an extra key or a different array order fails too. The two dumps
// are added to the line just on a mismatch.
void check_eq(const Json& actual, const Json& expected, const std::string& what) {
    const bool ok = actual == expected;
    check(ok, what + (ok ? "" : ": got " + actual.dump() + ", want " + expected.dump()));
}

// As a window manager closes a window: a delete request, which GTK turns into
// the window's destruction, and the loop ends after the last one.
void close_windows() {
    // Deferred to the main loop because callers are often inside a command that still has to be
    // answered: check_bridge calls this before test_command resolves the call.
    g_idle_add(
        [](gpointer) -> gboolean {
            // The list is the caller's but the windows in it are not. gtk_window_close merely
            // queues the delete event, so no window is destroyed while the list is walked.
            GList* windows = gtk_window_list_toplevels();
            for (GList* item = windows; item != nullptr; item = item->next) {
                gtk_window_close(reinterpret_cast<GtkWindow*>(item->data));
            }
            // Frees the list nodes alone; GTK still owns the windows.
            g_list_free(windows);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// The window's _NET_WM_ICON as the window manager reads it: width, height,
// then ARGB pixels, not premultiplied.
std::vector<unsigned long> window_icon_property() {
    // Xlib hands over 32-bit property items as longs, whatever the size of a long, hence the
    // element type.
    std::vector<unsigned long> values;
    GList* windows = gtk_window_list_toplevels();
    // Stops at the first visible window that yields a value; a window without the property leaves
    // the vector empty and the search goes on.
    for (GList* item = windows; item != nullptr && values.empty(); item = item->next) {
        auto* widget = reinterpret_cast<GtkWidget*>(item->data);
        // A toplevel that was never shown may have no GdkWindow yet, and the calls below need one.
        if (!gtk_widget_get_visible(widget)) continue;
        GdkWindow* gdk = gtk_widget_get_window(widget);
        Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk));
        const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
        // A property that can't be read becomes an empty vector, which check_icon then reports as
        // a mismatch.
        values = qm::test::read_property32(display, gdk_x11_window_get_xid(gdk), icon, XA_CARDINAL)
                     .value_or(std::vector<unsigned long>{});
    }
    g_list_free(windows);
    return values;
}

// Rebuilds the property from the product's default icon and compares it with what the X server
// holds. It needs the window to be up, so it is called once the page has reported.
void check_icon() {
    const qm::WindowIcon expected = qm::default_window_icon();
    // The property starts with the two sizes, so the first pixel is value 2.
    std::vector<unsigned long> want{expected.width, expected.height};
    for (std::size_t i = 0; i + 3 < expected.rgba.size(); i += 4) {
        const auto& p = expected.rgba;
        // Turns RGBA bytes into one ARGB number: 10 20 30 ff (hex) becomes ff102030. The casts
        // come before the shifts because an alpha of 80 hex or more, shifted by 24, does not fit
        // in a signed int.
        want.push_back((static_cast<unsigned long>(p[i + 3]) << 24) |
                       (static_cast<unsigned long>(p[i]) << 16) |
                       (static_cast<unsigned long>(p[i + 1]) << 8) | p[i + 2]);
    }
    const auto got = window_icon_property();
    std::string where;
    // Finds the first differing value for the message. When one list is merely shorter, no
    // position is found, and the comparison of the whole vectors below still fails.
    for (std::size_t i = 0; i < want.size() && i < got.size() && where.empty(); ++i) {
        if (got[i] != want[i])
            where = " (value " + std::to_string(i) + ": got " + std::to_string(got[i]) + ", want " +
                    std::to_string(want[i]) + ")";
    }
    // 16 x 16 pixels of 4 bytes make 1024 bytes. Checking this separately keeps an empty or
    // cut-off default icon from matching an equally wrong property.
    check(expected.rgba.size() == 1024 && got == want,
          "the window's icon is the 16 x 16 default window icon" + where);
}

// The visible toplevel's X window, for xdotool.
unsigned long main_window_xid() {
    // Stays 0 when no toplevel is visible.
    unsigned long xid = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr && xid == 0; item = item->next) {
        auto* widget = reinterpret_cast<GtkWidget*>(item->data);
        if (gtk_widget_get_visible(widget))
            xid = gdk_x11_window_get_xid(gtk_widget_get_window(widget));
    }
    g_list_free(windows);
    return xid;
}

// Runs xdotool on the main window without waiting for it: the page's next
// arrival is what the test waits for.
void xdotool(const std::vector<std::string>& steps) {
    // Looked up on each call and put in place of the word "XID", because the table of steps is
    // built before the window exists.
    const std::string xid = std::to_string(main_window_xid());
    std::vector<std::string> words{"xdotool"};
    for (const std::string& step : steps) words.push_back(step == "XID" ? xid : step);
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must be complete before this loop;
    // adding to it later could move the strings.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    // Catches just a failure to start xdotool. Its exit status is not seen: if the key or click
    // does nothing, the next arrival is missing and the time limit in main ends the run.
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                       nullptr, &error)) {
        check(false, std::string("run xdotool: ") + error->message);
        g_error_free(error);
        // No input was sent, so no further arrival would come to end the test.
        close_windows();
    }
}

// Each arrival on a page of the history test and what follows it: the page
// follows its link, or xdotool presses a key or a mouse button on the window.
struct HistoryStep {
    // The path the page must report as its address on this arrival.
    const char* page;
    // Serves as the label of the next arrival's check, and, when input is empty, as the action
    // itself: "close", or a word sent back to the page.
    const char* then;
    // Arguments for xdotool; when there are some, they decide the step and the label is not acted
    // on.
    std::vector<std::string> input;
};
// The order is the test: each row names the page that the row before must lead to. Row 1 expects
// history-next.html and presses Alt+Left, so row 2 expects history.html. X numbers the back and
// forward mouse buttons 8 and 9. The key steps first wait with --sync until the window is active,
// as keys go to the focused window.
const std::vector<HistoryStep> history_steps = {
    {"/history.html", "follow", {}},
    {"/history-next.html",
     "Alt+Left",
     {"windowactivate", "--sync", "XID", "key", "--clearmodifiers", "alt+Left"}},
    {"/history.html",
     "Alt+Right",
     {"windowactivate", "--sync", "XID", "key", "--clearmodifiers", "alt+Right"}},
    {"/history-next.html",
     "mouse back button",
     {"mousemove", "--window", "XID", "200", "200", "click", "8"}},
    {"/history.html",
     "mouse forward button",
     {"mousemove", "--window", "XID", "200", "200", "click", "9"}},
    {"/history-next.html", "close", {}},
};

// Answers the page's report with what it does next ("follow" or null).
Json check_history(const Json& report) {
    // Kept on this side because each arrival is a new document, whose script state starts afresh.
    static std::size_t arrivals = 0;
    const std::size_t at = arrivals++;
    // An extra arrival, such as a key that navigates twice, would otherwise index past the table.
    if (at >= history_steps.size()) {
        check(false, "no arrival after the last step, got " + report.dump());
        close_windows();
        return nullptr;
    }
    const HistoryStep& step = history_steps[at];
    // Named after the action that caused it: arrival 2 is reported as "arrival after Alt+Left".
    const std::string name =
        std::string("arrival after ") + (at == 0 ? "start" : history_steps[at - 1].then);
    check_eq(report["at"], step.page, name);
    check_eq(report["title"], "Fake — Title ✓", name + ": the bridge answers");
    if (!step.input.empty()) {
        xdotool(step.input);
    } else if (std::string_view(step.then) == "close") {
        close_windows();
    } else {
        // The answer becomes the resolved value of the page's test_report call, and null tells the
        // page to wait for the input.
        return step.then;
    }
    return nullptr;
}

// The common start of the argument errors in the table below; each case adds its own detail.
const std::string snap_invalid = "invalid args `action` for command `snap_window`: ";

// Compares by position, so this table must keep the order in which the page reports its cases. A
// case without a "value" key has just its "ok" checked.
void check_bridge(const Json& report) {
    const std::vector<std::pair<std::string, Json>> expected = {
        {"title", {{"ok", true}, {"value", "Fake — Title ✓"}}},
        {"title-with-args", {{"ok", true}, {"value", "Fake — Title ✓"}}},
        {"snap", {{"ok", true}, {"value", nullptr}}},
        {"snap-unknown-action", {{"ok", true}, {"value", nullptr}}},
        {"snap-no-action",
         {{"ok", false},
          {"value", snap_invalid + "command snap_window missing required key action"}}},
        {"snap-null",
         {{"ok", false}, {"value", snap_invalid + "invalid type: null, expected a string"}}},
        {"snap-integer",
         {{"ok", false}, {"value", snap_invalid + "invalid type: integer `5`, expected a string"}}},
        {"snap-sequence",
         {{"ok", false}, {"value", snap_invalid + "invalid type: sequence, expected a string"}}},
        {"snap-boolean",
         {{"ok", false},
          {"value", snap_invalid + "invalid type: boolean `true`, expected a string"}}},
        {"snap-float",
         {{"ok", false},
          {"value", snap_invalid + "invalid type: floating point `1.5`, expected a string"}}},
        {"snap-map",
         {{"ok", false}, {"value", snap_invalid + "invalid type: map, expected a string"}}},
        {"snap-args-not-object",
         {{"ok", false},
          {"value", snap_invalid + "command snap_window missing required key action"}}},
        {"snap-bytes",
         {{"ok", false},
          {"value", snap_invalid + "command snap_window expected a value for key action but the "
                                   "IPC call used a bytes payload"}}},
        {"snap-buffer",
         {{"ok", false},
          {"value", snap_invalid + "command snap_window expected a value for key action but the "
                                   "IPC call used a bytes payload"}}},
        {"echo-bytes", {{"ok", true}, {"value", Json::array({0, 1, 2, 255})}}},
        {"unknown", {{"ok", false}, {"value", "Command Snap_Window not found"}}},
        {"not-serialisable", {{"ok", false}}},
        {"lone-surrogate",
         {{"ok", false},
          {"value",
           "the bridge message is not valid JSON: parse error at line 1, column 46: "
           "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF "
           "must be followed by U+DC00..U+DFFF"}}},
        {"too-deep", {{"ok", false}, {"value", "the bridge message nests deeper than 128 levels"}}},
        {"too-deep-to-send", {{"ok", false}}},
        {"title-after", {{"ok", true}, {"value", "Fake — Title ✓"}}},
        {"raw-nul",
         {{"ok", true},
          {"value",
           {{"id", 1},
            {"ok", false},
            {"value", "the bridge message is not valid JSON: a NUL byte at byte 20"}}}}},
        {"raw-no-id", {{"ok", false}, {"value", "malformed bridge message"}}},
        {"asset-escaped", {{"ok", true}, {"value", {200, "text/javascript", true}}}},
        {"asset-root", {{"ok", true}, {"value", {200, "text/html", true}}}},
        {"asset-missing", {{"ok", true}, {"value", {404, "text/plain", false}}}},
        {"in-flight", {{"ok", true}, {"value", {{"right", 200}, {"settles", 200}}}}},
        {"frozen", {{"ok", true}, {"value", true}}},
    };
    const Json& results = report["results"];
    // The loop below ends with the shorter list, so a missing or surplus case would show up here
    // alone.
    check_eq(Json(results.size()), Json(expected.size()), "every case reported once");
    for (std::size_t i = 0; i < expected.size() && i < results.size(); ++i) {
        const auto& [name, want] = expected[i];
        // A copy, since the keys that are not to be compared are taken out of it.
        Json got = results[i];
        check_eq(got["name"], name, "case order");
        // With the name gone the rest is compared as a whole, so an unexpected extra key fails the
        // case.
        got.erase("name");
        if (!want.contains("value")) got.erase("value");  // the engine's own wording
        check_eq(got, want, name);
    }
    // Only the two valid snaps reached the window control; the rejected ones
    // never did.
    check_eq(Json(run.windows.calls),
             Json::array({"title", "title", "snap left-half 6", "snap ? 6", "title"}),
             "window control calls");
    // A page has reported, so the window is on the screen and its icon can be read back.
    check_icon();
    close_windows();
}

// Leaves the window open: the scenario goes on until the next page reports "links-followed", and
// test_command closes it then.
void check_links(const Json& report) {
    check_eq(
        report["seen"],
        Json::array({"blank-https:taken", "blank-mailto:taken", "blank-javascript:left",
                     "blank-file:left", "blank-ftp:left", "self-https:left", "self-https:taken",
                     "self-https:taken", "blank-https:left", "blank-https:left", "blank-https:left",
                     "blank-empty:left", "cancelled:taken"}),
        "clicks taken over by the link opener");
    check_eq(report["direct"], "rejected: Not allowed to open url file:///etc/passwd",
             "open-URL command rechecks the scope natively");
    check_eq(Json(run.opened),
             Json::array({"https://example.com/docs?a=1&b=2", "mailto:someone@example.com",
                          "https://example.org/ctrl", "https://example.org/ctrl"}),
             "URLs opened natively");
}

// Called from the server and not from test_command, because the outside page's own test_report
// must be refused and its results arrive by HTTP instead.
void check_foreign(const Json& report) {
    for (const char* name : {"title", "snap", "report", "open"}) {
        check_eq(report[name], "rejected: " + std::string(qm::foreign_origin_text),
                 std::string("foreign page call ") + name);
    }
    check(run.windows.calls.empty(), "foreign page ran no command");
    check(run.opened.empty(), "foreign page opened nothing");
    check_eq(Json(run.reports), Json(0), "foreign page reached no test command");
}

// The outside page: it has the bridge object too (every page of the window
// gets it), but each of its calls must be refused.
constexpr std::string_view foreign_page = R"(<!doctype html><meta charset="utf-8"><script>
(async function () {
  const bridge = window.__QUILTMARK__;
  async function attempt(cmd, args) {
    try { return 'resolved: ' + JSON.stringify(await bridge.invoke(cmd, args)); }
    catch (error) { return 'rejected: ' + error; }
  }
  const report = {
    title: await attempt('get_active_window'),
    snap: await attempt('snap_window', { action: 'left-half' }),
    report: await attempt('test_report', { scenario: 'bridge', results: [] }),
    open: await attempt('shell:open_url', { url: 'https://example.com/' }),
  };
  await fetch('/report', { method: 'POST', body: JSON.stringify(report) });
  // Leaving for an app page, and calling while the navigation is under way:
  // the window's address is already the app's, the document is still this one.
  location.href = 'quiltmark://localhost/next.html';
  for (let i = 0; i < 50; i++) bridge.invoke('snap_window', { action: 'right-half' }).catch(() => {});
  const spam = setInterval(() => bridge.invoke('snap_window', { action: 'maximize' }).catch(() => {}), 1);
  setTimeout(() => clearInterval(spam), 2000);
})();
</script>)";

// A font the machine has, served as a web font would be: with a CORS answer.
constexpr std::string_view font_css =
    "@font-face { font-family: QmTestFont; src: url(font.ttf) format('truetype'); }";
// Read from disk at each request for /font.ttf, so the font scenario needs this font installed.
constexpr const char* font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Answers all paths of the local server: the style sheet and font, the outside page, and the
// address to which that page posts its results.
void serve_foreign(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                   gpointer) {
    const std::string_view at = path;
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    if (at == "/font.css" || at == "/font.ttf") {
        // The app's pages have another origin than this server, and a web font is fetched with
        // CORS, so without this header WebKit would refuse the font.
        soup_message_headers_replace(headers, "Access-Control-Allow-Origin", "*");
        gchar* contents = nullptr;
        gsize size = 0;
        if (at == "/font.css") {
            // Static memory is neither copied nor freed by libsoup, which suits a constant that
            // lives as long as the program.
            soup_server_message_set_response(message, "text/css", SOUP_MEMORY_STATIC,
                                             font_css.data(), font_css.size());
        } else if (g_file_get_contents(font_file, &contents, &size, nullptr)) {
            // libsoup takes over the buffer and frees it, so contents must not be freed here.
            soup_server_message_set_response(message, "font/ttf", SOUP_MEMORY_TAKE, contents, size);
        }
        soup_server_message_set_status(message, 200, nullptr);
        return;
    }
    if (at == "/foreign.html") {
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC,
                                         foreign_page.data(), foreign_page.size());
        return;
    }
    if (at == "/report") {
        SoupMessageBody* body = soup_server_message_get_request_body(message);
        GBytes* bytes = soup_message_body_flatten(body);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // The view points into bytes, so the release has to wait until the text has been parsed
        // and checked.
        check_foreign(Json::parse(std::string_view(data, size), nullptr, false));
        g_bytes_unref(bytes);
        // The page awaits this answer before it leaves for the app page, so the checks above are
        // done before its calls during the navigation begin.
        soup_server_message_set_status(message, 204, nullptr);
        return;
    }
    soup_server_message_set_status(message, 404, nullptr);
}

void start_foreign_server() {
    run.server = soup_server_new(nullptr, nullptr);
    // The null path registers the handler for all paths.
    soup_server_add_handler(run.server, nullptr, serve_foreign, nullptr, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so test runs side by side do not collide.
    if (!soup_server_listen_local(run.server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        check(false, "start the server on 127.0.0.1");
        return;
    }
    GSList* uris = soup_server_get_uris(run.server);
    char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
    run.server_url = base;
    run.foreign_url = std::string(base) + "foreign.html";
    g_free(base);
    // Both the list and the URIs in it belong to the caller.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

// Sits in front of the product's handler: it answers the commands starting with "test_" itself and
// passes the rest on.
bool test_command(qm::CommandCall& call) {
    if (call.name == "test_report") {
        ++run.reports;
        // std::get throws when the call carried a raw body, so pages must send their report as
        // JSON.
        const Json& report = std::get<Json>(call.args);
        const std::string scenario = report.value("scenario", "");
        // Chosen by the name in the report, not by the command line, since one run can report
        // under two names: "links" and then "links-followed".
        if (scenario == "bridge") check_bridge(report);
        if (scenario == "links") check_links(report);
        if (scenario == "font") {
            // The control panel's typeface comes from a font service: the app's
            // own origin must be able to load a cross-origin style sheet and
            // its CORS-fetched font. (The service is https; offline, the test
            // server is http on 127.0.0.1, which is trustworthy to WebKit too.)
            check_eq(report["css"], "loaded", "cross-origin style sheet from the app's origin");
            check_eq(report["font"], "loaded", "cross-origin web font from the app's origin");
            close_windows();
        }
        // Two scenarios end with a "links-followed" report, so the one being run decides what is
        // checked.
        if (scenario == "links-followed" && run.scenario == "links") {
            check_eq(report["at"], "quiltmark://localhost/next.html",
                     "plain link followed in place");
            close_windows();
        }
        if (scenario == "history") {
            // The one report whose answer matters to the page. It returns at once so that the call
            // is not resolved again with null below.
            call.responder.resolve(check_history(report));
            return true;
        }
        if (scenario == "links-followed" && run.scenario == "foreign") {
            // Back on an app page: whatever the outside page sent while it
            // was being left has still run nothing.
            check(run.windows.calls.empty(), "foreign page ran no command while navigating away");
            close_windows();
        }
        // Reached after the checks have asked for the window to close; as closing waits for the
        // main loop, the page's call is still answered first.
        call.responder.resolve(nullptr);
        return true;
    }
    if (call.name == "test_echo") {
        // Raw bytes come back as a JSON array of numbers, which is how the "echo-bytes" case can
        // expect 0, 1, 2, 255.
        if (const auto* body = std::get_if<qm::RawBody>(&call.args)) {
            call.responder.resolve(Json(body->bytes));
        } else {
            call.responder.resolve(std::get<Json>(call.args));
        }
        return true;
    }
    if (call.name == "test_config") {
        // Starts the server on first use, so scenarios that don't ask run without one, and a later
        // call gets the same addresses.
        if (run.foreign_url.empty()) start_foreign_server();
        call.responder.resolve(Json{{"foreign_url", run.foreign_url}, {"server", run.server_url}});
        return true;
    }
    // The real handler works on the fake window control, whose list of calls the checks then
    // compare.
    return qm::handle_command(run.windows, call);
}

// Returns string literals, so the pointer stays valid. "bridge", "no-main" and unknown names get
// index.html.
const char* start_page(std::string_view scenario) {
    if (scenario == "links") return "links.html";
    if (scenario == "foreign") return "foreign.html";
    if (scenario == "font") return "font.html";
    if (scenario == "history") return "history.html";
    return "index.html";
}

}  // namespace

int main(int argc, char** argv) {
    run.scenario = argc > 1 ? argv[1] : "bridge";
    // A scenario that stalls fails instead of hanging the test run.
    g_timeout_add_seconds(
        60,
        [](gpointer) -> gboolean {
            // The failed check is what makes the run fail: the window then closes normally, which
            // by itself would give status 0.
            check(false, "scenario finished in time");
            close_windows();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    // Returns after the window has closed or start-up has failed. The callbacks capture nothing
    // and share their state through run.
    const int status = qm::run_quiltmark({
        .link_opener = {[](std::string_view url) {
            run.opened.emplace_back(url);
            return true;
        }},
        .command_handler = test_command,
        .build_context =
            [] {
                qm::AppContext context =
                    qm::build_context(qm::AssetStore(qm::shell_test_asset_table()));
                // Changed before start-up uses the context, so the window opens directly on the
                // scenario's page.
                context.config.windows.at(0).url = start_page(run.scenario);
                if (run.scenario == "no-main") context.config.windows.at(0).label = "other";
                return context;
            },
    });
    if (run.server != nullptr) g_object_unref(run.server);
    // Start-up's own status goes first, so a fatal error keeps its number and is not turned into 1
    // by the checks below.
    if (status != 0) return status;
    // A window that closed before its page reported would otherwise pass without a single check
    // made.
    check(run.reports > 0 || run.scenario == "foreign", "the page reported");
    return failures == 0 ? 0 : 1;
}
