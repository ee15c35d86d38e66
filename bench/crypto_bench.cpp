// AES-128-CFB8 in both directions and the login's RSA encryption, ours beside
// OpenSSL's EVP on the same data.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <random>
#include <vector>

#include "foundation/crypto.h"
#include "platform/cpu.h"

namespace {

std::vector<uint8_t> random_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

const std::vector<uint8_t> kKey = random_data(16, 1);

enum class Path { Native, Portable };

void ours(benchmark::State& state, Path path, bool encrypt) {
    const CpuFeatures real = cpu_features();
    if (path == Path::Portable) cpu_features_override(CpuFeatures{});
    AesCfb8 cipher = aes128_expand_key(std::span<const uint8_t, 16>(kKey.data(), 16));
    cpu_features_override(real);
    auto data = random_data(static_cast<size_t>(state.range(0)), 2);
    for (auto _ : state) {
        if (encrypt)
            aes_cfb8_encrypt(cipher, data);
        else
            aes_cfb8_decrypt(cipher, data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void openssl(benchmark::State& state, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_cfb8(), nullptr, kKey.data(), kKey.data(), encrypt ? 1 : 0);
    auto data = random_data(static_cast<size_t>(state.range(0)), 2);
    std::vector<uint8_t> out(data.size() + 16);
    for (auto _ : state) {
        int n = 0;
        EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    EVP_CIPHER_CTX_free(ctx);
}

void BM_Cfb8EncryptOurs(benchmark::State& s) { ours(s, Path::Native, true); }
void BM_Cfb8EncryptOursPortable(benchmark::State& s) { ours(s, Path::Portable, true); }
void BM_Cfb8EncryptOpenssl(benchmark::State& s) { openssl(s, true); }
void BM_Cfb8DecryptOurs(benchmark::State& s) { ours(s, Path::Native, false); }
void BM_Cfb8DecryptOursPortable(benchmark::State& s) { ours(s, Path::Portable, false); }
void BM_Cfb8DecryptOpenssl(benchmark::State& s) { openssl(s, false); }

BENCHMARK(BM_Cfb8EncryptOurs)->Arg(16384);
BENCHMARK(BM_Cfb8EncryptOpenssl)->Arg(16384);
BENCHMARK(BM_Cfb8EncryptOursPortable)->Arg(16384);
BENCHMARK(BM_Cfb8DecryptOurs)->Arg(16384)->Arg(64);
BENCHMARK(BM_Cfb8DecryptOpenssl)->Arg(16384)->Arg(64);
BENCHMARK(BM_Cfb8DecryptOursPortable)->Arg(16384);

// One login encrypts the secret and the verify token under a 1024-bit key.
EVP_PKEY* make_openssl_key() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

void BM_RsaEncrypt1024Ours(benchmark::State& state) {
    EVP_PKEY* pkey = make_openssl_key();
    unsigned char* der = nullptr;
    int len = i2d_PUBKEY(pkey, &der);
    auto key = der_parse_public_key(std::span<const uint8_t>(der, static_cast<size_t>(len)));
    OPENSSL_free(der);
    EVP_PKEY_free(pkey);
    if (!key.ok()) {
        state.SkipWithError("key");
        return;
    }
    auto secret = random_data(16, 3);
    for (auto _ : state) benchmark::DoNotOptimize(rsa_encrypt_pkcs1(*key, secret));
}

void BM_RsaEncrypt1024Openssl(benchmark::State& state) {
    EVP_PKEY* pkey = make_openssl_key();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    auto secret = random_data(16, 3);
    std::vector<uint8_t> out(128);
    for (auto _ : state) {
        size_t n = out.size();
        EVP_PKEY_encrypt(ctx, out.data(), &n, secret.data(), secret.size());
        benchmark::DoNotOptimize(out.data());
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pkey);
}

BENCHMARK(BM_RsaEncrypt1024Ours);
BENCHMARK(BM_RsaEncrypt1024Openssl);

}  // namespace

BENCHMARK_MAIN();
