// asset_dump: shows what the build packed, for the command-line checks in
// check_packed.sh (which compare it against brotli, openssl and ImageMagick).
//
//   asset_dump program|fixture keys        one key per line
//   asset_dump program|fixture stream KEY  the raw Brotli stream
//   asset_dump program|fixture hashes      the global script hashes
//   asset_dump icon                        the default window icon, 1024 bytes RGBA
//   asset_dump script stylesheet-deadline  that page script, as the shells inject it
#include <cstdio>
#include <iostream>
#include <string_view>

#include "asset_store.h"
#include "generated_data.h"
#include "stylesheet_deadline.h"

namespace qm {
const AssetTable& fixture_asset_table();
}

namespace {

int usage() {
    std::cerr << "usage: asset_dump program|fixture keys|hashes|stream KEY, asset_dump icon, or "
                 "asset_dump script stylesheet-deadline\n";
    return 2;
}

int write_bytes(std::span<const std::uint8_t> bytes) {
    std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
    return std::cout.flush() ? 0 : 1;
}

int dump(const qm::AssetStore& store, std::string_view what, const char* key) {
    if (what == "keys") {
        for (const auto k : store.keys()) std::cout << k << '\n';
        return 0;
    }
    if (what == "hashes") {
        for (const auto h : store.script_hashes("")) std::cout << h << '\n';
        return 0;
    }
    if (what == "stream" && key != nullptr) {
        const auto stream = store.stream(key);
        if (!stream) return 1;
        return write_bytes(*stream);
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "icon") {
        return write_bytes(qm::default_window_icon_rgba());
    }
    if (argc == 3 && std::string_view(argv[1]) == "script" &&
        std::string_view(argv[2]) == "stylesheet-deadline") {
        std::cout << qm::stylesheet_deadline_script();
        return std::cout.flush() ? 0 : 1;
    }
    if (argc < 3) return usage();
    const std::string_view table = argv[1];
    const char* key = argc > 3 ? argv[3] : nullptr;
    if (table == "program") return dump(qm::packed_assets(), argv[2], key);
    if (table == "fixture") return dump(qm::AssetStore(qm::fixture_asset_table()), argv[2], key);
    return usage();
}
