// Reading addresses: origins, the path of a request to an origin and its asset
// key; and the link opener's scope over the program's capability, with each
// URI reader this build has: the portable RFC 3986 reader everywhere, GLib's
// g_uri_parse on Linux. Both must agree on every address of the scope cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_config.h"
#include "url_scope.h"
#ifdef QM_HAVE_GLIB_URL
#include "glib_url.h"
#endif

namespace {

// A URI reader under test; the name serves to tell in a failure message which one disagreed.
struct Reader {
    std::string name;
    qm::UriSchemeParser parse;
};

// The portable reader comes first and is present in every build; the GLib one joins only where
// QM_HAVE_GLIB_URL is defined. Tests that loop over this list therefore hold each reader to the
// same expectations.
std::vector<Reader> readers() {
    std::vector<Reader> all{{"rfc3986", qm::parse_uri_scheme}};
#ifdef QM_HAVE_GLIB_URL
    all.push_back({"glib", qm::glib_uri_scheme});
#endif
    return all;
}

// Built once, on the first call. The scope is an object of its own and not a reference into the
// context, which is a temporary and gone once the initialisation ends.
const qm::UrlScope& program_scope() {
    static const qm::UrlScope scope =
        qm::build_context(qm::packed_assets()).capability.opener_scope;
    return scope;
}

struct Case {
    std::string_view url;
    bool allowed;
};

// Each expectation holds for every reader, so a row on which two readers differ fails for one of
// them. Addresses that a reader might tolerate, such as those with raw spaces or controls, must
// still come out as refused.
constexpr Case scope_cases[] = {
    {"https://example.com/path?q=1#top", true},
    {"http://example.com", true},
    {"HTTPS://EXAMPLE.COM/", true},
    {"HtTp://example.com/a%20b", true},
    {"mailto:someone@example.com", true},
    {"MAILTO:someone@example.com?subject=hi", true},
    {"tel:+1-555-0100", true},
    // Schemes outside the scope.
    {"file:///etc/passwd", false},
    {"FILE:///C:/Windows/win.ini", false},
    {"javascript:alert(1)", false},
    {"data:text/plain,hello", false},
    {"data:text/html;base64,PGI+eDwvYj4=", false},
    {"ftp://example.com/file", false},
    {"smb://server/share", false},
    {"ms-settings:display", false},
    {"vbscript:msgbox", false},
    {"about:blank", false},
    {"blob:https://example.com/0f0e", false},
    {"shell:startup", false},
    // Not an absolute URI: refused because it does not parse.
    {"/etc/passwd", false},
    {"example.com/path", false},
    {"//example.com/path", false},
    {"C:\\Windows\\System32\\calc.exe", false},
    {"\\\\server\\share", false},
    {"", false},
    {":", false},
    {"https", false},
    {"1http://example.com", false},
    {"https://exa%zzmple.com/", false},
    {"https://example.com/%", false},
    // Raw spaces and controls: refused whatever the reader thinks of them.
    {"http://example.com/a b", false},
    {"http://example.com/\n", false},
    {" https://example.com", false},
    {"https://example.com\t", false},
    {"https://exam\x7Fple.com", false},
};

TEST(UrlScope, ProgramScopeAllowsOnlyMailtoTelHttpHttps) {
    for (const auto& reader : readers()) {
        for (const auto& c : scope_cases) {
            EXPECT_EQ(qm::url_in_scope(c.url, program_scope(), reader.parse), c.allowed)
                << reader.name << ": " << c.url;
        }
    }
}

TEST(UrlScope, EmbeddedNulIsRefused) {
    // The explicit length keeps the NUL and what follows: 19 characters of address, the NUL and 5
    // more make 25. Without it the string would end at the NUL and be an ordinary https address,
    // which the scope allows.
    const std::string url("https://example.com\0.evil", 25);
    for (const auto& reader : readers()) {
        EXPECT_FALSE(qm::url_in_scope(url, program_scope(), reader.parse)) << reader.name;
    }
}

TEST(UrlScope, DenyWinsOverAllowAndCaseIsIgnored) {
    const qm::UrlScope scope{.allow = {{"https"}, {"HTTP"}}, .deny = {{"HTTPS"}}};
    EXPECT_FALSE(qm::url_in_scope("https://example.com", scope, qm::parse_uri_scheme));
    EXPECT_TRUE(qm::url_in_scope("http://example.com", scope, qm::parse_uri_scheme));
    // An empty scope allows nothing: an address needs a matching allow entry, and not merely the
    // absence of a deny entry.
    EXPECT_FALSE(qm::url_in_scope("http://example.com", qm::UrlScope{}, qm::parse_uri_scheme));
}

TEST(UrlScope, ReadersReturnTheSchemeInLowerCase) {
    for (const auto& reader : readers()) {
        EXPECT_EQ(reader.parse("HTTPS://example.com"), std::optional<std::string>("https"))
            << reader.name;
        // Digits, "+", "-" and "." are legal in a scheme after its first letter, and the scheme
        // ends at the colon, with no "//" required.
        EXPECT_EQ(reader.parse("x-custom+v1.2:rest"), std::optional<std::string>("x-custom+v1.2"))
            << reader.name;
    }
}

TEST(UrlOrigin, SchemeAndAuthorityOnly) {
    // An empty expectation means that the address has no origin: no authority, user info in front
    // of the host, or a malformed scheme. Scheme and host come out in lower case, an explicit port
    // stays, and path, query and fragment are dropped.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"quiltmark://localhost/index.html", "quiltmark://localhost"},
        {"quiltmark://localhost", "quiltmark://localhost"},
        {"HTTP://Example.COM:8080/a?b#c", "http://example.com:8080"},
        // User info: an address of its own, never the origin's.
        {"HTTP://User:pw@Example.COM:8080/a?b#c", ""},
        {"http://a@b@127.0.0.1/", ""},
        {"http://x@quiltmark.localhost/index.html", ""},
        {"http://@quiltmark.localhost/", ""},
        {"http://quiltmark.localhost@evil.example/", ""},
        {"https://host?q", "https://host"},
        {"quiltmark://localhost.evil/x", "quiltmark://localhost.evil"},
        {"quiltmark://localhost@evil/", ""},
        {"quiltmark://localhost:1#f", "quiltmark://localhost:1"},
        {"about:blank", ""},
        {"file:///etc/passwd", ""},
        {"1http://x/", ""},
        {"", ""},
        {"://x/", ""},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(qm::url_origin(url), expected) << url;
        // The bridge's check without building the origin says the same, for
        // origins as url_origin() writes them.
        EXPECT_EQ(qm::url_has_origin(url, expected), !expected.empty()) << url;
        for (const std::string_view other :
             {"quiltmark://localhost", "quiltmark://localhost:1", "http://example.com:808",
              "http://example.co", "http://a", "https://host", ""}) {
            // Skips the address's own origin, which was checked above.
            if (other == expected) continue;
            EXPECT_FALSE(qm::url_has_origin(url, other)) << url << " against " << other;
        }
    }
}

TEST(AssetKey, FromRequestPath) {
    // Query and fragment are cut off before escapes are decoded; in the other order "/%3F.html"
    // would lose its name at the "?". The key gets exactly one leading slash, whether the path had
    // none or two, and an empty path means the page. Broken escapes and NULs, raw or escaped, give
    // no key.
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"index.html", "/index.html"},
        {"//styles.css", "/styles.css"},
        {"/main.js?v=2#top", "/main.js"},
        {"/a%20b.svg", "/a b.svg"},
        {"/assets%2Fvantle.svg", "/assets/vantle.svg"},
        {"/%3F.html", "/?.html"},        // an escaped '?' is part of the name
        {"/Index.html", "/Index.html"},  // no case folding: the store's lookup is exact
        {"/x%2", std::nullopt},
        {"/x%zz", std::nullopt},
        {"/x%00y", std::nullopt},
        {std::string_view("/x\0y", 4), std::nullopt},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(qm::asset_key_for_path(path), key) << path;
}

TEST(RequestPathInOrigin, TakesThePathOfThatOriginOnly) {
    // The path comes back as it was written, with query, fragment and escapes: "vantle%2Esvg" is
    // not decoded here, as asset_key_for_path() does that. An address that ends after the host
    // gets "/", and "?x=1" directly after it becomes "/?x=1".
    const struct {
        std::string_view url;
        std::string_view origin;
        // Nothing when the address belongs to another origin. The last row shows that an empty
        // origin matches no address, not even one that has no origin itself.
        std::optional<std::string> path;
    } cases[] = {
        {"http://quiltmark.localhost/index.html", "http://quiltmark.localhost", "/index.html"},
        {"http://quiltmark.localhost/", "http://quiltmark.localhost", "/"},
        {"http://quiltmark.localhost", "http://quiltmark.localhost", "/"},
        {"http://quiltmark.localhost?x=1", "http://quiltmark.localhost", "/?x=1"},
        {"http://quiltmark.localhost/styles.css?v=2#top", "http://quiltmark.localhost",
         "/styles.css?v=2#top"},
        {"http://QuiltMark.LocalHost/main.js", "http://quiltmark.localhost", "/main.js"},
        {"http://quiltmark.localhost/assets/vantle%2Esvg", "http://quiltmark.localhost",
         "/assets/vantle%2Esvg"},
        {"quiltmark://localhost/main.js", "quiltmark://localhost", "/main.js"},
        {"https://quiltmark.localhost/index.html", "http://quiltmark.localhost", std::nullopt},
        {"http://quiltmark.localhost.example.com/index.html", "http://quiltmark.localhost",
         std::nullopt},
        {"http://quiltmark.localhost:8080/index.html", "http://quiltmark.localhost", std::nullopt},
        // Only the origin as written: user info, an explicit port or a
        // trailing dot make another address, which the request filter does
        // not cover.
        {"http://x@quiltmark.localhost/index.html", "http://quiltmark.localhost", std::nullopt},
        {"http://x:y@quiltmark.localhost/main.js", "http://quiltmark.localhost", std::nullopt},
        {"http://quiltmark.localhost:80/index.html", "http://quiltmark.localhost", std::nullopt},
        {"http://quiltmark.localhost./index.html", "http://quiltmark.localhost", std::nullopt},
        {"quiltmark://x@localhost/main.js", "quiltmark://localhost", std::nullopt},
        {"http://evil.localhost/index.html", "http://quiltmark.localhost", std::nullopt},
        {"quiltmark://other/main.js", "quiltmark://localhost", std::nullopt},
        {"about:blank", "http://quiltmark.localhost", std::nullopt},
        {"about:blank", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::request_path_in_origin(c.url, c.origin), c.path) << c.url;
}

}  // namespace
