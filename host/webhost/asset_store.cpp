// Asset store: one perfect-hash probe and one key comparison to find an entry,
// then a full Brotli decode into a fresh buffer. Nothing is cached: the shell
// asks rarely (one page load), and a cache would keep decoded copies alive for
// the life of the process.
#include "asset_store.h"

#include <array>
#include <memory>

#include <brotli/decode.h>

namespace qm {

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// Decodes one whole stream. The buffer starts at the compressed length and
// grows as the decoder asks for room; input left over after the end of the
// stream counts as a failure, since a packed entry is exactly one stream.
std::optional<std::vector<std::uint8_t>> decode_stream(std::span<const std::uint8_t> stream) {
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::array<std::uint8_t, 16384> chunk;
    for (;;) {
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        out.insert(out.end(), chunk.data(), next_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (available_in != 0) return std::nullopt;
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ends early
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
        return std::nullopt;
    }
}

struct ContentType {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array content_types{
    ContentType{".html", "text/html"},
    ContentType{".js", "text/javascript"},
    ContentType{".css", "text/css"},
    ContentType{".svg", "image/svg+xml"},
};

// Anything else is served as opaque bytes, so that a web view never guesses a
// type (and runs something) from the content.
constexpr std::string_view fallback_content_type = "application/octet-stream";

}  // namespace

const AssetEntry* AssetStore::find(std::string_view key) const {
    const auto& slots = table_->slots;
    if (slots.empty() || table_->displacements.empty()) return nullptr;
    const std::uint16_t index = slots[asset_key_slot(key, table_->displacements, slots.size())];
    if (index == empty_asset_slot || index >= table_->entries.size()) return nullptr;
    const AssetEntry& entry = table_->entries[index];
    return entry.key == key ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetStore::get(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) return std::nullopt;
    return decode_stream(entry->stream);
}

std::optional<std::span<const std::uint8_t>> AssetStore::stream(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) return std::nullopt;
    return entry->stream;
}

std::vector<std::string_view> AssetStore::script_hashes(std::string_view page_key) const {
    std::vector<std::string_view> hashes(table_->global_script_hashes.begin(),
                                         table_->global_script_hashes.end());
    for (const auto& page : table_->page_script_hashes) {
        if (page.page_key == page_key)
            hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
    }
    return hashes;
}

std::vector<std::string_view> AssetStore::keys() const {
    std::vector<std::string_view> keys;
    keys.reserve(table_->entries.size());
    for (const auto& entry : table_->entries) keys.push_back(entry.key);
    return keys;
}

std::string_view content_type_for(std::string_view key) {
    for (const auto& [extension, type] : content_types) {
        if (key.ends_with(extension)) return type;
    }
    return fallback_content_type;
}

}  // namespace qm
