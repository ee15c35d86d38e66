// SHA-1 and SHA-256 over one asset-sized buffer, ours (SHA instructions and portable)
// beside OpenSSL's EVP digests. Before any timing, both paths of ours are checked to
// give OpenSSL's digests.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "bench_check.h"
#include "platform/cpu.h"
#include "foundation/sha.h"

namespace {

// The buffer is static and refilled only when the size changes, so repeated calls with one size
// hand back the same bytes without new work. The fixed seed makes them equal from run to run. A
// call with another size rewrites the storage behind references returned earlier.
const std::vector<uint8_t>& input(size_t n) {
    static std::vector<uint8_t> data;
    if (data.size() != n) {
        std::mt19937 rng(42);
        data.resize(n);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
    }
    return data;
}

enum class Digest { Sha1, Sha256 };
enum class Path { Native, Portable };

void ours(benchmark::State& state, Digest digest, Path path) {
    // Saved before the override so the same features can be put back after the loop; otherwise a
    // portable run would leave its setting behind for the native ones.
    const CpuFeatures real = cpu_features();
    if (path == Path::Portable) cpu_features_override(CpuFeatures{});
    const auto& data = input(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The two results differ in form: sha256_digest returns hex text, as our_hex relies on,
        // while sha1_digest returns raw bytes. The SHA-256 time therefore includes the formatting.
        if (digest == Digest::Sha1)
            benchmark::DoNotOptimize(sha1_digest(data));
        else
            benchmark::DoNotOptimize(sha256_digest(data));
    }
    cpu_features_override(real);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void openssl(benchmark::State& state, Digest digest) {
    const auto& data = input(static_cast<size_t>(state.range(0)));
    unsigned char out[EVP_MAX_MD_SIZE];
    // Chosen outside the loop so that only EVP_Digest is timed, which sets up and finishes a whole
    // digest on each call.
    const EVP_MD* md = digest == Digest::Sha1 ? EVP_sha1() : EVP_sha256();
    for (auto _ : state) {
        unsigned int n = 0;
        EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    // The cast comes first so the product is taken in 64 bits: 4,096 iterations of a mebibyte are
    // already 4,294,967,296 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Sha1Ours(benchmark::State& s) { ours(s, Digest::Sha1, Path::Native); }
void BM_Sha1Openssl(benchmark::State& s) { openssl(s, Digest::Sha1); }
void BM_Sha1OursPortable(benchmark::State& s) { ours(s, Digest::Sha1, Path::Portable); }
void BM_Sha256Ours(benchmark::State& s) { ours(s, Digest::Sha256, Path::Native); }
void BM_Sha256Openssl(benchmark::State& s) { openssl(s, Digest::Sha256); }
void BM_Sha256OursPortable(benchmark::State& s) { ours(s, Digest::Sha256, Path::Portable); }

constexpr int64_t kMiB = 1 << 20;
BENCHMARK(BM_Sha1Ours)->Arg(kMiB);
BENCHMARK(BM_Sha1Openssl)->Arg(kMiB);
BENCHMARK(BM_Sha1OursPortable)->Arg(kMiB);
BENCHMARK(BM_Sha256Ours)->Arg(kMiB);
BENCHMARK(BM_Sha256Openssl)->Arg(kMiB);
BENCHMARK(BM_Sha256OursPortable)->Arg(kMiB);

std::string hex(const uint8_t* bytes, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        // High half first: 0xAF gives 10, 'a', and then 15, 'f'.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string our_hex(Digest digest, Path path, std::span<const uint8_t> data) {
    const CpuFeatures real = cpu_features();
    if (path == Path::Portable) cpu_features_override(CpuFeatures{});
    std::string out;
    if (digest == Digest::Sha1) {
        const auto bytes = sha1_digest(data);
        out = hex(bytes.data(), bytes.size());
    } else {
        // Already hex text, so it needs no pass through hex() to be comparable with openssl_hex.
        out = sha256_digest(data);
    }
    cpu_features_override(real);
    return out;
}

std::string openssl_hex(Digest digest, std::span<const uint8_t> data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, digest == Digest::Sha1 ? EVP_sha1() : EVP_sha256(), nullptr);
    // Only the n bytes EVP_Digest reported are formatted, 20 for SHA-1 and 32 for SHA-256, not the
    // whole buffer.
    return hex(out, n);
}

// The timed mebibyte and the lengths around the padding's edges (one block, the
// length field no longer fitting, two blocks).
void check_same() {
    const auto& data = input(static_cast<size_t>(kMiB));
    // Padding adds at least nine bytes, a marker and an 8-byte length. So 55 bytes fill one
    // 64-byte block exactly and 56 need a second; 119 fill two and 120 need a third.
    for (size_t length : {size_t{0}, size_t{1}, size_t{55}, size_t{56}, size_t{63}, size_t{64}, size_t{65},
                          size_t{119}, size_t{120}, size_t{1000}, data.size()}) {
        const auto piece = std::span(data).first(length);
        for (Digest digest : {Digest::Sha1, Digest::Sha256}) {
            // Computed once per length and digest, then held against both paths, so a mismatch
            // names the path that differs.
            const std::string reference = openssl_hex(digest, piece);
            for (Path path : {Path::Native, Path::Portable}) {
                bench_require(our_hex(digest, path, piece) == reference,
                              std::string(digest == Digest::Sha1 ? "SHA-1" : "SHA-256") +
                                  (path == Path::Native ? "" : " (portable)") + " of " + std::to_string(length) +
                                  " bytes differs from OpenSSL's");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
