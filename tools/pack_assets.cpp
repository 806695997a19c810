// pack_assets: the build-time packer of the page files. Reads the named files
// under a root folder, compresses each whole file with Brotli (window 22),
// computes the script hash of the named scripts, finds a perfect hash over the
// keys and writes it all as one C++ source of constant data for the asset
// store (host/webhost/asset_table.h has the layout).
//
// Usage: pack_assets --root DIR --out FILE.cpp --function NAME
//                    [--script KEY]... FILE...
// FILE is a path relative to DIR; its key is "/" + that path. Start reading at
// main().
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include "asset_table.h"

namespace {

constexpr int brotli_window_bits = 22;
constexpr int brotli_quality = BROTLI_MAX_QUALITY;

struct Options {
    std::string root;
    std::string out;
    std::string function;
    std::vector<std::string> scripts;  // keys whose script hash is global
    std::vector<std::string> files;
};

struct PackedFile {
    std::string key;
    std::vector<std::uint8_t> stream;
    std::size_t decoded_size = 0;
};

Options parse_options(int argc, char** argv) {
    Options options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--root" && has_value) {
            options.root = args[++i];
        } else if (arg == "--out" && has_value) {
            options.out = args[++i];
        } else if (arg == "--function" && has_value) {
            options.function = args[++i];
        } else if (arg == "--script" && has_value) {
            options.scripts.push_back(args[++i]);
        } else if (arg.starts_with("--")) {
            throw std::runtime_error("unknown or incomplete option " + arg);
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.root.empty() || options.out.empty() || options.function.empty() ||
        options.files.empty()) {
        throw std::runtime_error(
            "usage: pack_assets --root DIR --out FILE.cpp --function NAME [--script KEY]... "
            "FILE...");
    }
    return options;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "/" + the relative path with "/" separators (a Windows-style "\" too).
std::string key_for(std::string_view relative_path) {
    std::string key = "/";
    for (const char c : relative_path) key += c == '\\' ? '/' : c;
    return key;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
    std::size_t out_size = out.size();
    if (!BrotliEncoderCompress(brotli_quality, brotli_window_bits, BROTLI_DEFAULT_MODE,
                               bytes.size(), bytes.data(), &out_size, out.data())) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(out_size);
    return out;
}

// The hash is taken over the text as a browser sees it after newline
// normalisation, so CR LF and LF copies of a script hash the same.
std::string script_hash(const std::vector<std::uint8_t>& text) {
    std::vector<std::uint8_t> normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        normalised.push_back(text[i]);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (!EVP_Digest(normalised.data(), normalised.size(), digest, &digest_size, EVP_sha256(),
                    nullptr)) {
        throw std::runtime_error("sha256 failed");
    }
    std::string base64(4 * ((digest_size + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                        static_cast<int>(digest_size));
    base64.resize(static_cast<std::size_t>(written));
    return "'sha256-" + base64 + "'";
}

// A C++ string literal for text that may hold any byte.
std::string cpp_literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            out += escaped;
        }
    }
    return out + "\"";
}

void write_bytes(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << '\n';
}

std::string generate(const Options& options, const std::vector<PackedFile>& files,
                     const std::vector<std::string>& hashes, const qm::AssetKeyIndex& index) {
    std::ostringstream out;
    out << "// Generated by tools/pack_assets from " << options.root << "; do not edit.\n"
        << "// key: compressed/decoded bytes\n";
    for (const auto& file : files) {
        out << "//   " << file.key << ": " << file.stream.size() << '/' << file.decoded_size
            << '\n';
    }
    out << "#include <cstdint>\n#include <string_view>\n\n#include \"asset_table.h\"\n\n"
        << "namespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "constexpr std::uint8_t stream_" << i << "[] = {";
        write_bytes(out, files[i].stream);
        out << "};\n\n";
    }
    out << "constexpr qm::AssetEntry entries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "    {" << cpp_literal(files[i].key) << ", stream_" << i << "},\n";
    }
    out << "};\n\nconstexpr std::uint32_t displacements[] = {";
    for (const auto displacement : index.displacements) out << displacement << "u, ";
    out << "};\n\nconstexpr std::uint16_t slots[] = {";
    for (const auto slot : index.slots) out << slot << ", ";
    out << "};\n\n";
    if (!hashes.empty()) {
        out << "constexpr std::string_view global_hashes[] = {\n";
        for (const auto& hash : hashes) out << "    " << cpp_literal(hash) << ",\n";
        out << "};\n\n";
    }
    out << "}  // namespace\n\nnamespace qm {\n\n"
        << "const AssetTable& " << options.function << "() {\n"
        << "    static constexpr AssetTable table{entries, displacements, slots, "
        << (hashes.empty() ? "{}" : "global_hashes") << ", {}};\n"
        << "    return table;\n}\n\n}  // namespace qm\n";
    return out.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

int run(const Options& options) {
    std::vector<PackedFile> files;
    std::vector<std::string> hashes;
    for (const auto& relative : options.files) {
        const auto bytes = read_file(options.root + "/" + relative);
        PackedFile file{key_for(relative), compress(bytes), bytes.size()};
        for (const auto& script : options.scripts) {
            if (script == file.key) hashes.push_back(script_hash(bytes));
        }
        files.push_back(std::move(file));
    }
    if (hashes.size() != options.scripts.size()) {
        throw std::runtime_error("a --script key names no packed file");
    }
    std::vector<std::string_view> keys;
    for (const auto& file : files) keys.emplace_back(file.key);
    const auto index = qm::build_asset_key_index(keys);
    if (!index) throw std::runtime_error("no perfect hash for these keys (duplicate files?)");
    write_file(options.out, generate(options, files, hashes, *index));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse_options(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "pack_assets: " << error.what() << '\n';
        return 1;
    }
}
