// SHA-1 and SHA-256 over one asset-sized buffer, ours (SHA instructions and portable)
// beside OpenSSL's EVP digests.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "platform/cpu.h"
#include "foundation/sha.h"

namespace {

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
    const CpuFeatures real = cpu_features();
    if (path == Path::Portable) cpu_features_override(CpuFeatures{});
    const auto& data = input(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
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
    const EVP_MD* md = digest == Digest::Sha1 ? EVP_sha1() : EVP_sha256();
    for (auto _ : state) {
        unsigned int n = 0;
        EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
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

}  // namespace

BENCHMARK_MAIN();
