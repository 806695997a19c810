// The engine's floor: what any GTK 3 + WebKitGTK program pays to show
// Quiltmark's page and answer its calls, with none of Quiltmark's own code.
// scripts/bench measures it side by side with Quiltmark, so every figure of
// Quiltmark can be given as a ratio to this one.
//
// Same as Quiltmark: one 800 x 600 window with one web view, the same packed
// page bytes (the generated table, Brotli-decoded here) served from a custom
// scheme with the same types, the same two page scripts (the same compiled-in
// text), and the same engine settings (Quiltmark's own table,
// host/shell/gtk/engine_settings.cpp), so that a difference is our code's and
// not a setting's. Different: each page message is answered at once with one
// fixed reply, without reading it, nothing touches X11, and the web view
// keeps its data where WebKitGTK puts it by default.
//
// Start reading at main(). With --roundtrip it shows the round-trip page
// instead (the same one invoke_roundtrip shows Quiltmark), times the arrival
// of its messages by counting them, prints the same line as invoke_roundtrip
// and quits. --engine defaults runs it with WebKitGTK's default settings
// instead of Quiltmark's, --engine NAME with one of Quiltmark's settings
// alone, to measure what the settings save; --list-engine-settings prints
// their names.
//
//   floor [--roundtrip] [--engine all|defaults|NAME] | --list-engine-settings
#include <brotli/decode.h>
#include <gtk/gtk.h>
#include <valgrind/callgrind.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table.h"
#include "bridge_scripts.h"
#include "engine_settings.h"
#include "roundtrip_times.h"

namespace qm {
// The generated page tables (only their data is linked).
const AssetTable& packed_asset_table();
const AssetTable& invoke_bench_asset_table();
}  // namespace qm

namespace {

constexpr const char* scheme = "quiltmark";
constexpr const char* page_url = "quiltmark://localhost/index.html";
constexpr const char* channel = "quiltmark";
// Any reply the page's bridge accepts; the page shows it as the title.
constexpr const char* fixed_reply = R"({"id":0,"ok":true,"value":"floor"})";

struct Type {
    std::string_view extension;
    const char* type;
};
constexpr std::array types{Type{".html", "text/html"}, Type{".js", "text/javascript"},
                           Type{".css", "text/css"}, Type{".svg", "image/svg+xml"}};

const char* type_of(std::string_view key) {
    for (const auto& [extension, type] : types) {
        if (key.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

// The whole file; empty on a corrupt stream (the table is our own build's).
std::vector<std::uint8_t> decode(std::span<const std::uint8_t> stream) {
    std::vector<std::uint8_t> out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    const std::uint8_t* in = stream.data();
    std::size_t in_left = stream.size();
    std::array<std::uint8_t, 65536> chunk{};
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next = chunk.data();
        std::size_t out_left = chunk.size();
        result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
        out.insert(out.end(), chunk.data(), next);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS) out.clear();
    return out;
}

const qm::AssetTable* table = nullptr;

// A linear search: the page has five files.
void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string_view key = path != nullptr ? path : "";
    const qm::AssetEntry* found = nullptr;
    for (const qm::AssetEntry& entry : table->entries) {
        if (entry.key == key) found = &entry;
    }
    if (found == nullptr) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* bytes = new std::vector<std::uint8_t>(decode(found->stream));
    GBytes* body = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(),
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    g_bytes_unref(body);
    const char* type = type_of(key);
    webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// --roundtrip: the page sends 50 warm-up calls, a start call, the 1000 timed
// calls and a report call; the timed calls are messages 52 to 1051.
constexpr std::size_t first_timed = 52;
constexpr std::size_t last_message = 1052;
bool roundtrip = false;
bool reported = false;
std::size_t messages = 0;
std::vector<std::chrono::steady_clock::time_point> arrivals;

void report() {
    if (const auto t = roundtrip_times(arrivals)) {
        std::printf(
            "floor: invoke round trip over %zu sequential calls: median %.3f ms, p90 %.3f ms, "
            "mean %.3f ms, min %.3f ms, max %.3f ms\n",
            t->calls, t->median_ms, t->p90_ms, t->mean_ms, t->min_ms, t->max_ms);
    }
    std::fflush(stdout);
    reported = true;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer window) {
    if (roundtrip) {
        ++messages;
        // Under callgrind, the timed calls' instructions alone (no-ops natively).
        if (messages == first_timed - 1) CALLGRIND_ZERO_STATS;
        if (messages == last_message) CALLGRIND_DUMP_STATS_AT("1000 calls");
        if (messages >= first_timed && messages < last_message) {
            arrivals.push_back(std::chrono::steady_clock::now());
        }
    }
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), fixed_reply);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    if (roundtrip && messages == last_message) {
        report();
        gtk_widget_destroy(static_cast<GtkWidget*>(window));
    }
    return TRUE;
}

WebKitWebContext* web_context(const qm::engine::EngineSelection& engine) {
    WebKitWebContext* context = qm::engine::new_web_context(nullptr, engine);
    webkit_web_context_register_uri_scheme(context, scheme, serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    return context;
}

WebKitUserContentManager* page_content(GtkWidget* window) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (const std::string_view source : {qm::bridge_script(), qm::link_opener_script()}) {
        const std::string text(source);
        WebKitUserScript* script =
            webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    g_signal_connect(content, "script-message-with-reply-received::quiltmark",
                     reinterpret_cast<GCallback>(on_message), window);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, channel,
                                                                           nullptr);
    return content;
}

}  // namespace

int main(int argc, char** argv) {
    qm::engine::EngineSelection engine = qm::engine::all_engine_settings();
    for (int at = 1; at < argc; ++at) {
        const std::string_view arg = argv[at];
        std::optional<qm::engine::EngineSelection> chosen;
        if (arg == "--list-engine-settings") {
            for (const auto& setting : qm::engine::engine_settings())
                std::printf("%.*s\n", static_cast<int>(setting.name.size()), setting.name.data());
            return 0;
        }
        if (arg == "--roundtrip") {
            roundtrip = true;
        } else if (arg == "--engine" && at + 1 < argc &&
                   (chosen = qm::engine::engine_selection_named(argv[at + 1]))) {
            engine = *chosen;
            ++at;
        } else {
            std::fprintf(stderr,
                         "usage: floor [--roundtrip] [--engine all|defaults|NAME] | "
                         "--list-engine-settings\n");
            return 2;
        }
    }
    table = roundtrip ? &qm::invoke_bench_asset_table() : &qm::packed_asset_table();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "floor: cannot open the display\n");
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(reinterpret_cast<GtkWindow*>(window), "floor");
    gtk_window_set_default_size(reinterpret_cast<GtkWindow*>(window), 800, 600);
    WebKitWebContext* context = web_context(engine);
    WebKitUserContentManager* content = page_content(window);
    auto* view = reinterpret_cast<WebKitWebView*>(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    qm::engine::apply_view_settings(webkit_web_view_get_settings(view), engine);
    gtk_container_add(reinterpret_cast<GtkContainer*>(window), reinterpret_cast<GtkWidget*>(view));
    g_signal_connect(window, "destroy", reinterpret_cast<GCallback>(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, page_url);
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(content);
    g_object_unref(context);
    return roundtrip && !reported ? 1 : 0;
}
