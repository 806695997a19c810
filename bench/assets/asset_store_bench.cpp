// What a page request costs the asset store: Get("/index.html") (key lookup,
// a fresh buffer, a full streaming decode) against a bare one-shot libbrotli
// decode of the same stream into a buffer that already has the right size.
#include <benchmark/benchmark.h>

#include <brotli/decode.h>

#include <vector>

#include "asset_store.h"

namespace {

constexpr std::string_view key = "/index.html";

void store_get(benchmark::State& state) {
    const qm::AssetStore store = qm::packed_assets();
    for (auto _ : state) {
        auto file = store.get(key);
        benchmark::DoNotOptimize(file);
    }
}
BENCHMARK(store_get);

void bare_brotli_decode(benchmark::State& state) {
    const qm::AssetStore store = qm::packed_assets();
    const auto stream = store.stream(key).value();
    std::vector<std::uint8_t> out(store.get(key).value().size());
    for (auto _ : state) {
        std::size_t size = out.size();
        auto result = BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data());
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(bare_brotli_decode);

}  // namespace
