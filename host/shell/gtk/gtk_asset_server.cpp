// See gtk_asset_server.h.
#include "gtk_asset_server.h"

#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_request.h"
#include "gtk_gobject.h"

namespace qm::shell::gtk {
namespace {

void respond_with_asset(WebKitURISchemeRequest* request, const AssetStore& assets) {
    // Only quiltmark://localhost/ is the app; any other host gets nothing.
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<AppAsset> asset =
        resolve_app_request(assets, app_origin, uri != nullptr ? uri : "");

    int status = 200;
    const char* reason = "OK";
    GBytes* body = nullptr;
    if (asset) {
        auto* owned = new std::vector<std::uint8_t>(std::move(asset->bytes));
        body = g_bytes_new_with_free_func(
            owned->data(), owned->size(),
            [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
    } else {
        status = 404;
        reason = "Not Found";
        body = g_bytes_new(nullptr, 0);
    }
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    const auto length = static_cast<gint64>(g_bytes_get_size(body));
    g_bytes_unref(body);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    const std::string type = asset ? std::string(asset->content_type) : "text/plain";
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The type also as a header, as an HTTP server would send it: the page's
    // own fetches and the engine's strict MIME checks read it there.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_asset(WebKitURISchemeRequest* request, gpointer assets) {
    // Nothing may unwind through WebKit's C frames.
    try {
        respond_with_asset(request, *static_cast<const AssetStore*>(assets));
    } catch (...) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "asset not served");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

}  // namespace

void serve_app_scheme(WebKitWebContext* context, const AssetStore& assets) {
    // WebKit's callback takes a mutable pointer; serve_asset() only reads.
    webkit_web_context_register_uri_scheme(context, app_scheme, &serve_asset,
                                           const_cast<AssetStore*>(&assets), nullptr);
    // Secure, so that the page's https font request is not mixed content;
    // CORS-enabled, so that the font service's CORS answers apply to it.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
}

}  // namespace qm::shell::gtk
