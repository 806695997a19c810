// The link opener's scope over the program's capability, with each URI reader
// this build has: the portable RFC 3986 reader everywhere, GLib's g_uri_parse
// on Linux. Both must agree on every address below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_config.h"
#include "url_scope.h"
#ifdef QM_HAVE_GLIB_URL
#include "glib_url.h"
#endif

namespace {

// One URI reader under test; the name appears only in failure messages, where it tells which
// reader gave the wrong answer.
struct Reader {
    std::string name;
    qm::UriSchemeParser parse;
};

// Without QM_HAVE_GLIB_URL the list holds only the portable reader, so the loops still run but
// compare no second reader with the table.
std::vector<Reader> readers() {
    std::vector<Reader> all{{"rfc3986", qm::parse_uri_scheme}};
#ifdef QM_HAVE_GLIB_URL
    all.push_back({"glib", qm::glib_uri_scheme});
#endif
    return all;
}

// Takes the scope from the packed assets rather than from a literal, so a change to the program's
// capability can change what the table below must expect. The static is built on the first call,
// and holds its own UrlScope because the context it is read from is a temporary.
const qm::UrlScope& program_scope() {
    static const qm::UrlScope scope =
        qm::build_context(qm::packed_assets()).capability.opener_scope;
    return scope;
}

struct Case {
    std::string_view url;
    bool allowed;
};

// The URLs are views of literals, whose length ends at the first NUL, so an address with a NUL
// inside cannot be a row here and has its own test below.
constexpr Case cases[] = {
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
        for (const auto& c : cases) {
            EXPECT_EQ(qm::url_in_scope(c.url, program_scope(), reader.parse), c.allowed)
                << reader.name << ": " << c.url;
        }
    }
}

TEST(UrlScope, EmbeddedNulIsRefused) {
    const std::string url("https://example.com\0.evil", 25);
    for (const auto& reader : readers()) {
        EXPECT_FALSE(qm::url_in_scope(url, program_scope(), reader.parse)) << reader.name;
    }
}

TEST(UrlScope, DenyWinsOverAllowAndCaseIsIgnored) {
    // Here https matches both an allow and a deny pattern and is refused, while http matches only
    // the upper-case allow pattern and passes. The empty scope further down shows that no pattern
    // at all means refusal, not permission.
    const qm::UrlScope scope{.allow = {{"https"}, {"HTTP"}}, .deny = {{"HTTPS"}}};
    EXPECT_FALSE(qm::url_in_scope("https://example.com", scope, qm::parse_uri_scheme));
    EXPECT_TRUE(qm::url_in_scope("http://example.com", scope, qm::parse_uri_scheme));
    EXPECT_FALSE(qm::url_in_scope("http://example.com", qm::UrlScope{}, qm::parse_uri_scheme));
}

TEST(UrlScope, ReadersReturnTheSchemeInLowerCase) {
    for (const auto& reader : readers()) {
        EXPECT_EQ(reader.parse("HTTPS://example.com"), std::optional<std::string>("https"))
            << reader.name;
        // Digits, "+", "-" and "." belong to the scheme after its first letter, and the text after
        // the colon needs no "//".
        EXPECT_EQ(reader.parse("x-custom+v1.2:rest"), std::optional<std::string>("x-custom+v1.2"))
            << reader.name;
    }
}

}  // namespace
