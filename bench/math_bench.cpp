// FxHash beside the standard library's string hash, for the chunk and name tables
// queried many times per frame, and the 4x4 matrix product.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_check.h"
#include "foundation/math.h"

namespace {

// The generator starts from the same seed on every call, so equal arguments give the same keys,
// and a check and a benchmark with the same arguments see the same names. A length of 10 or less
// leaves just the 10-byte prefix; 13 adds three letters.
std::vector<std::string> names(size_t count, size_t length) {
    std::mt19937 rng(42);
    std::vector<std::string> out(count);
    for (auto& s : out) {
        s = "minecraft:";
        while (s.size() < length) s += static_cast<char>('a' + rng() % 26);
    }
    return out;
}

void hash_fx(benchmark::State& state) {
    const auto keys = names(1024, static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        for (const auto& k : keys) benchmark::DoNotOptimize(fx_hash_bytes(k));
    // One key's size can stand for all of them because names() pads each to the same length: at 16
    // bytes, one pass counts 1024 * 16 = 16,384 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * keys.size() * keys[0].size()));
}

void hash_std(benchmark::State& state) {
    const auto keys = names(1024, static_cast<size_t>(state.range(0)));
    const std::hash<std::string_view> h;
    for (auto _ : state)
        for (const auto& k : keys) benchmark::DoNotOptimize(h(k));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * keys.size() * keys[0].size()));
}

// Hash must declare is_transparent: together with std::equal_to<> it lets find() take a
// string_view without building a std::string, so no allocation enters the timing. Every lookup is
// a hit.
template <class Hash>
void lookup_names(benchmark::State& state) {
    const auto keys = names(4096, 24);
    std::unordered_map<std::string, int, Hash, std::equal_to<>> table;
    for (size_t i = 0; i < keys.size(); ++i) table.emplace(keys[i], static_cast<int>(i));
    for (auto _ : state)
        for (const auto& k : keys) benchmark::DoNotOptimize(table.find(std::string_view(k)));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

// std::hash for strings has no is_transparent, so without this wrapper find() with a string_view
// would not compile.
struct StdStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Splits the packed key back into x (high 32 bits) and z (low 32 bits); the second cast drops the
// upper half. Column (-1, 2) travels as 0xffffffff00000002.
struct ChunkFx {
    size_t operator()(uint64_t key) const {
        return fx_hash_chunk(static_cast<int32_t>(key >> 32), static_cast<int32_t>(key));
    }
};

template <class Hash>
void lookup_chunks(benchmark::State& state) {
    // A 32x32 square of loaded chunks around the player.
    std::unordered_map<uint64_t, int, Hash> table;
    // z goes through uint32_t before the OR: a negative z widened directly would set all the high
    // bits and wipe out x. The timed loop must pack its keys the same way to hit.
    for (int x = -16; x < 16; ++x)
        for (int z = -16; z < 16; ++z)
            table.emplace((uint64_t(uint32_t(x)) << 32) | uint32_t(z), x * 32 + z);
    for (auto _ : state)
        for (int x = -16; x < 16; ++x)
            for (int z = -16; z < 16; ++z)
                benchmark::DoNotOptimize(table.find((uint64_t(uint32_t(x)) << 32) | uint32_t(z)));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 1024));
}

void matrix_product(benchmark::State& state) {
    Mat4 a, b, out;
    for (size_t i = 0; i < 16; ++i) a[i] = float(i) * 0.5f, b[i] = 1.0f / float(i + 1);
    for (auto _ : state) {
        mat4_mul(out, a, b);
        benchmark::DoNotOptimize(out);
        // Makes the compiler treat the stores to out as observed, so the product is carried out on
        // each pass.
        benchmark::ClobberMemory();
    }
}

// FxHash as its rule reads: 8-byte little-endian words assembled byte by byte, then
// each byte left over, then 0xff; each word rotated in, XORed and multiplied.
uint64_t reference_fx(std::string_view text) {
    uint64_t hash = 0;
    // Rotates left by 5 bits, XORs the word in and multiplies modulo 2^64. From a hash of 0 the
    // rotation changes nothing, so the first word is simply multiplied.
    const auto add = [&](uint64_t word) { hash = (((hash << 5) | (hash >> 59)) ^ word) * 0x517cc1b727220a95ull; };
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        // The cast to uint8_t comes before the widening, since a signed char of 0x80 or above
        // would otherwise fill the higher bytes with ones.
        for (size_t k = 0; k < 8; ++k) word |= uint64_t(uint8_t(text[i + k])) << (8 * k);
        add(word);
    }
    for (; i < text.size(); ++i) add(uint8_t(text[i]));
    // Added for empty text too, which therefore hashes to 0xff times the multiplier and not to 0.
    add(0xff);
    return hash;
}

template <class Hash>
void check_lookups(const char* name) {
    const auto keys = names(4096, 24);
    std::unordered_map<std::string, int, Hash, std::equal_to<>> table;
    for (size_t i = 0; i < keys.size(); ++i) table.emplace(keys[i], static_cast<int>(i));
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto found = table.find(std::string_view(keys[i]));
        // Comparing the stored index also catches duplicate keys: emplace keeps the first entry,
        // so a second equal name would find the wrong number.
        bench_require(found != table.end() && found->second == static_cast<int>(i),
                      std::string(name) + ": every name finds its own entry");
    }
}

void check_results() {
    // 16 and 64 are whole words only, 13 is one word and five single bytes, and 0 leaves the bare
    // prefix: one word and two bytes.
    for (size_t length : {size_t{16}, size_t{64}, size_t{13}, size_t{0}}) {
        for (const std::string& key : names(64, length))
            bench_require(fx_hash_bytes(key) == reference_fx(key), "FxHash of \"" + key + "\"");
    }
    // -1 enters as the 32-bit value 0xffffffff, not sign-extended to 64 bits, and x is mixed in
    // before z.
    bench_require(fx_hash_chunk(-1, 2) == [] {
        uint64_t h = (0 ^ uint64_t{0xffffffff}) * 0x517cc1b727220a95ull;
        return (((h << 5) | (h >> 59)) ^ 2) * 0x517cc1b727220a95ull;
    }(), "chunk hash of (-1, 2)");
    check_lookups<FxStringHash>("FxStringHash");
    check_lookups<StdStringHash>("std::hash");

    Mat4 a, b, out;
    for (size_t i = 0; i < 16; ++i) a[i] = float(i) * 0.5f, b[i] = 1.0f / float(i + 1);
    mat4_mul(out, a, b);
    for (size_t c = 0; c < 4; ++c)
        for (size_t r = 0; r < 4; ++r) {
            double sum = 0;
            // Matrices are stored column by column, so row r of column c sits at c * 4 + r. For
            // row 0, column 0 this sums 0 * 1 + 2 * 1/2 + 4 * 1/3 + 6 * 1/4, about 3.833.
            for (size_t k = 0; k < 4; ++k) sum += double(a[k * 4 + r]) * double(b[c * 4 + k]);
            // The tolerance is relative for sums above 1 and an absolute 1e-5 below that, so small
            // sums don't demand more than float precision gives.
            bench_require(std::fabs(out[c * 4 + r] - sum) <= 1e-5 * std::max(1.0, std::fabs(sum)),
                          "matrix product at row " + std::to_string(r) + ", column " + std::to_string(c));
        }
}

}  // namespace

BENCHMARK(hash_fx)->Arg(16)->Arg(64);
BENCHMARK(hash_std)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(lookup_names, FxStringHash);
BENCHMARK_TEMPLATE(lookup_names, StdStringHash);
BENCHMARK_TEMPLATE(lookup_chunks, ChunkFx);
BENCHMARK_TEMPLATE(lookup_chunks, std::hash<uint64_t>);
BENCHMARK(matrix_product);

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
