// g_uri_parse in strict mode (no G_URI_FLAGS_PARSE_RELAXED): it refuses
// relative references, bad percent escapes and characters a URI cannot hold,
// which is what the scope check wants.
#include "glib_url.h"

#include <memory>

#include <glib.h>

namespace qm {

namespace {

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}  // namespace

std::optional<std::string> glib_uri_scheme(std::string_view url) {
    // GLib reads NUL-terminated text; an embedded NUL would cut the address
    // short and let a different address be judged, so refuse it outright.
    if (url.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string text(url);
    std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri) return std::nullopt;
    const char* scheme = g_uri_get_scheme(uri.get());
    if (scheme == nullptr) return std::nullopt;
    return std::string(scheme);
}

}  // namespace qm
