// Asset store: lookups over the program's own packed page files and over a
// fixture packed by the same build step (CR LF text, an empty file, binary
// bytes, a nested folder), exact-key matching, broken streams, script hashes
// and content types; and the answer to a request of the app's own origin,
// which both shells serve.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_request.h"
#include "asset_store.h"
#include "generated_data.h"

namespace qm {
const AssetTable& fixture_asset_table();  // packed from tests/webhost/fixture
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Binary mode keeps CR LF from being translated on Windows, which would spoil a byte comparison.
// The check is EXPECT because ASSERT returns without a value and cannot be used in a function
// returning Bytes; an unreadable file is reported as a failure and then yields no bytes.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The key's leading slash joins the two parts: root "dir" and key "/a.txt" name the file
// "dir/a.txt".
struct PackedCase {
    std::string_view key;
    std::string root;
};

// A failed ASSERT returns from this helper alone, so the caller's loop still goes on to the
// remaining keys. It also guards the dereference of the optional below.
void expect_round_trip(const qm::AssetStore& store, const PackedCase& c) {
    SCOPED_TRACE(std::string(c.key));
    const auto decoded = store.get(c.key);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, read_file(c.root + std::string(c.key)));
}

TEST(AssetStore, EveryPageFileRoundTripsByteForByte) {
    const auto store = qm::packed_assets();
    // Vectors compare in order, so this list has to follow the order in which keys() reports the
    // entries, which is not alphabetical. Adding, removing or renaming a packed page file means
    // changing it here too.
    const std::vector<std::string_view> expected_keys{
        "/assets/javascript.svg", "/styles.css", "/index.html", "/main.js", "/assets/vantle.svg"};
    EXPECT_EQ(store.keys(), expected_keys);
    for (const auto key : expected_keys) expect_round_trip(store, {key, QM_PAGE_DIR});
}

TEST(AssetStore, FixtureFilesRoundTripIncludingCrLfAndEmpty) {
    const qm::AssetStore store(qm::fixture_asset_table());
    // The literal below pins the CR LF bytes independently. The comparison with the file on disk
    // would also pass if the fixture had lost its CRs before it was packed.
    const auto crlf = store.get("/crlf.txt");
    ASSERT_TRUE(crlf.has_value());
    EXPECT_EQ(std::string(crlf->begin(), crlf->end()),
              "first line\r\nsecond line\r\n\r\nlast line without end");
    for (const auto key : store.keys()) expect_round_trip(store, {key, QM_FIXTURE_DIR});
    // The left side is an optional, and an empty optional does not equal Bytes{}. This therefore
    // requires the key to be found with zero bytes, and tells an empty file from a missing one.
    EXPECT_EQ(store.get("/empty.txt"), Bytes{});
}

TEST(AssetStore, KeysMatchOnlyExactly) {
    const auto store = qm::packed_assets();
    using namespace std::string_view_literals;
    // Near misses of one real key: missing or doubled slash, other case, dot segments, a
    // backslash, a character more or less. The sv suffix matters for the last one: it keeps the
    // NUL, giving 12 characters, where a plain literal would end at the NUL and match the real
    // key.
    for (const std::string_view key :
         {"index.html"sv, "/Index.html"sv, "/index.html/"sv, "/INDEX.HTML"sv, ""sv, "/"sv,
          "//index.html"sv, "/./index.html"sv, "/index.html "sv, "/index.htm"sv,
          "/assets/../index.html"sv, "\\index.html"sv, "/index.html\0"sv}) {
        SCOPED_TRACE(std::string(key));
        EXPECT_FALSE(store.get(key).has_value());
        EXPECT_FALSE(store.stream(key).has_value());
    }
    // Shows that the misses above come from the keys and not from a store that finds nothing.
    EXPECT_TRUE(store.get("/index.html").has_value());
}

// Streams that must not decode, in a table of their own so that the store is
// tried on exactly these bytes and nothing patched into the program's table.
struct BrokenStream {
    // Also becomes the table key, with a slash in front, so names must differ: a set with
    // duplicate keys gets no index.
    std::string_view name;
    Bytes bytes;
};

// Returns a copy in a vector of its own, so callers can cut or alter the bytes without touching
// the packed fixture.
Bytes valid_stream() {
    const auto stream = qm::AssetStore(qm::fixture_asset_table()).stream("/crlf.txt");
    return stream ? Bytes(stream->begin(), stream->end()) : Bytes{};
}

std::vector<BrokenStream> broken_streams() {
    const Bytes valid = valid_stream();
    Bytes truncated(valid.begin(), valid.end() - 3);
    Bytes trailing = valid;
    // The stream is already complete before this byte, so a decoder that stops at the stream's end
    // and ignores the rest would accept it. The store must refuse it.
    trailing.push_back(0x00);
    Bytes flipped = valid;
    // XOR with 0xFF inverts all eight bits, so the byte is sure to change; in a stream of 40 bytes
    // it would be the one at index 20.
    flipped[valid.size() / 2] ^= 0xFF;
    return {
        {"empty", {}},
        {"garbage", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"truncated", truncated},
        {"trailing byte after the stream", trailing},
        {"flipped byte", flipped},
    };
}

TEST(AssetStore, StreamsThatDoNotDecodeGiveNothing) {
    const auto cases = broken_streams();
    std::vector<qm::AssetEntry> entries;
    std::vector<std::string> keys;
    keys.reserve(cases.size());
    for (const auto& c : cases) keys.push_back("/" + std::string(c.name));
    for (std::size_t i = 0; i < cases.size(); ++i) entries.push_back({keys[i], cases[i].bytes});
    // These views point into the strings of keys, so keys must be complete by now and stay
    // unchanged while the views are in use. Entries and views both follow the order of cases.
    std::vector<std::string_view> key_views(keys.begin(), keys.end());
    const auto index = qm::build_asset_key_index(key_views);
    ASSERT_TRUE(index.has_value());
    const qm::AssetTable table{entries, index->displacements, index->slots, {}, {}};
    const qm::AssetStore store(table);

    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        // Finding the raw stream proves that the lookup worked, so the missing result of get() on
        // the next line can only come from decoding. That holds for the zero-length stream too,
        // unlike the packed empty file, which decodes to zero bytes.
        EXPECT_TRUE(store.stream(key).has_value());
        EXPECT_FALSE(store.get(key).has_value());
    }
    // The unbroken stream decodes through the same kind of table.
    const Bytes valid = valid_stream();
    const qm::AssetEntry good[] = {{"/good", valid}};
    const std::string_view good_key[] = {"/good"};
    const auto good_index = qm::build_asset_key_index(good_key);
    ASSERT_TRUE(good_index.has_value());
    const qm::AssetTable good_table{good, good_index->displacements, good_index->slots, {}, {}};
    EXPECT_TRUE(qm::AssetStore(good_table).get("/good").has_value());
}

// Uses 300 keys over seven folders, for example i = 10 gives "/dir3/f10". The keys share long
// common parts, and only stream() is asked, so nothing is decoded.
TEST(AssetKeyIndex, EveryKeyOfALargeSetFindsItselfAndOnlyItself) {
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i)
        keys.push_back("/dir" + std::to_string(i % 7) + "/f" + std::to_string(i));
    std::vector<std::string_view> views(keys.begin(), keys.end());
    const auto index = qm::build_asset_key_index(views);
    ASSERT_TRUE(index.has_value());
    const Bytes stream = valid_stream();
    std::vector<qm::AssetEntry> entries;
    for (const auto& key : keys) entries.push_back({key, stream});
    const qm::AssetTable table{entries, index->displacements, index->slots, {}, {}};
    const qm::AssetStore store(table);
    for (const auto& key : keys) {
        const auto found = store.stream(key);
        ASSERT_TRUE(found.has_value()) << key;
    }
    // Keys outside the set must miss although they resemble members: numbers end at 299, and
    // "/dir0/f" is merely the start of real keys such as "/dir0/f0".
    EXPECT_FALSE(store.stream("/dir0/f300").has_value());
    EXPECT_FALSE(store.stream("/dir0/f").has_value());
}

// Equal keys hash alike whatever displacement is tried, so they can never get separate slots. The
// builder has to report this by returning nothing.
TEST(AssetKeyIndex, DuplicateKeysHaveNoPerfectHash) {
    const std::string_view keys[] = {"/a", "/b", "/a"};
    EXPECT_FALSE(qm::build_asset_key_index(keys).has_value());
}

TEST(ScriptHashes, PageHashIsTheGlobalMainJsHashInSourceForm) {
    const auto hashes = qm::packed_assets().script_hashes("/index.html");
    ASSERT_EQ(hashes.size(), 1u);
    const std::string_view hash = hashes[0];
    // 53 is the opening quote (1), "sha256-" (7), the Base64 form of 32 bytes (44) and the closing
    // quote (1).
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_TRUE(hash.starts_with("'sha256-")) << hash;
    EXPECT_TRUE(hash.ends_with("='")) << hash;  // 32 bytes: one padding character
    // The hashes do not depend on the page asked for: even a key that is not among the packed
    // files gets the same list.
    EXPECT_EQ(qm::packed_assets().script_hashes("/other.html"), hashes);
}

TEST(ScriptHashes, CrLfAndLfCopiesOfAScriptHashTheSame) {
    const auto hashes = qm::AssetStore(qm::fixture_asset_table()).script_hashes("/crlf.txt");
    // Packed with --script /script_lf.js --script /script_crlf.js --script /lone_cr.js.
    ASSERT_EQ(hashes.size(), 3u);
    // The indexes rely on the hashes standing in the order of the --script options: LF, CR LF,
    // lone CR. The third differs, so the equality is not just one value repeated.
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_NE(hashes[0], hashes[2]);
}

TEST(ContentType, ByExtension) {
    struct Case {
        std::string_view key;
        std::string_view type;
    };
    // Only the last extension counts, so "/main.js.map" is not a script, and "/html" has no dot
    // and thus no extension. Whatever is not recognised falls back to application/octet-stream.
    for (const auto& c : {
             Case{"/index.html", "text/html"},
             Case{"/main.js", "text/javascript"},
             Case{"/styles.css", "text/css"},
             Case{"/assets/vantle.svg", "image/svg+xml"},
             Case{"/notes.txt", "application/octet-stream"},
             Case{"/html", "application/octet-stream"},
             Case{"/main.js.map", "application/octet-stream"},
             Case{"", "application/octet-stream"},
         }) {
        EXPECT_EQ(qm::content_type_for(c.key), c.type) << c.key;
    }
}

// The same store answers the GTK shell's quiltmark://localhost and the
// WebView2 shell's http://quiltmark.localhost; only their own origin.
TEST(AppRequest, ServesThePackedFileOfItsOwnOriginOnly) {
    const qm::AssetStore store(qm::fixture_asset_table());
    // The host matches in any case but the path does not, and escapes are decoded before the
    // lookup, so "nested%2Fimage%2Esvg" finds "/nested/image.svg". An escaped NUL or a cut-off
    // escape is not found.
    const struct {
        std::string_view origin;
        std::string_view url;
        std::optional<std::string_view> key;  // the file served, or not found
        std::string_view type;
    } cases[] = {
        {"quiltmark://localhost", "quiltmark://localhost/crlf.txt", "/crlf.txt",
         "application/octet-stream"},
        {"http://quiltmark.localhost", "http://quiltmark.localhost/nested/image.svg?v=1#x",
         "/nested/image.svg", "image/svg+xml"},
        {"http://quiltmark.localhost", "http://QUILTMARK.localhost/nested%2Fimage%2Esvg",
         "/nested/image.svg", "image/svg+xml"},
        {"http://quiltmark.localhost", "http://quiltmark.localhost//script_lf.js", "/script_lf.js",
         "text/javascript"},
        {"http://quiltmark.localhost", "https://quiltmark.localhost/crlf.txt", std::nullopt, ""},
        {"http://quiltmark.localhost", "http://other.localhost/crlf.txt", std::nullopt, ""},
        {"quiltmark://localhost", "http://quiltmark.localhost/crlf.txt", std::nullopt, ""},
        {"http://quiltmark.localhost", "http://quiltmark.localhost/CRLF.txt", std::nullopt, ""},
        {"http://quiltmark.localhost", "http://quiltmark.localhost/crlf.txt%00", std::nullopt, ""},
        {"http://quiltmark.localhost", "http://quiltmark.localhost/crlf%2", std::nullopt, ""},
        {"http://quiltmark.localhost", "http://quiltmark.localhost/", std::nullopt, ""},
        {"", "about:blank", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto asset = qm::resolve_app_request(store, c.origin, c.url);
        // Compares presence in both directions, so a file served where none is expected fails as
        // well. It also makes the dereference of c.key below valid.
        ASSERT_EQ(asset.has_value(), c.key.has_value()) << c.url;
        if (!asset) continue;
        EXPECT_EQ(std::optional(asset->bytes), store.get(*c.key)) << c.url;
        EXPECT_EQ(asset->content_type, c.type) << c.url;
    }
    // The root is the page itself.
    const auto page = qm::resolve_app_request(qm::packed_assets(), "quiltmark://localhost",
                                              "quiltmark://localhost/");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->content_type, "text/html");
    // Wrapping the bytes in an optional makes a missing "/index.html" in the store a failure
    // instead of an invalid dereference.
    EXPECT_EQ(std::optional(page->bytes), qm::packed_assets().get("/index.html"));
}

}  // namespace
