// AES-128-CFB8 in both directions and the login's RSA encryption, ours beside
// OpenSSL's EVP on the same data. Before any timing, both ciphers are checked to
// give the same bytes, and OpenSSL's private key to read back what ours encrypted.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <random>
#include <vector>

#include "bench_check.h"
#include "foundation/crypto.h"
#include "platform/cpu.h"

namespace {

// Compares two implementations of the same ciphers in speed and in output. Inputs come from a
// generator with fixed seeds (1 for the key, 2 for stream data, 3 for the RSA secret), so check
// and timings work on equal bytes at equal sizes. Stream data goes through an expanded key on our
// side and an EVP context on OpenSSL's, and both keep their feedback state from call to call. For
// RSA one generated key serves both sides: ours reads its public half from DER, OpenSSL uses it
// directly.
std::vector<uint8_t> random_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// OpenSSL gets this as both key and initial vector. aes128_expand_key gets only the key, so the
// outputs agree only if our cipher starts its feedback from the key as well.
const std::vector<uint8_t> kKey = random_data(16, 1);

enum class Path { Native, Portable };

void ours(benchmark::State& state, Path path, bool encrypt) {
    const CpuFeatures real = cpu_features();
    // The empty feature set stands only while the key is expanded. The real one is back before any
    // data is processed, so the path must be settled in the cipher by then.
    if (path == Path::Portable) cpu_features_override(CpuFeatures{});
    AesCfb8 cipher = aes128_expand_key(std::span<const uint8_t, 16>(kKey.data(), 16));
    cpu_features_override(real);
    // Worked on in place, so a pass takes the previous pass's output as its input.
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
// At 64 bytes, four AES blocks, the fixed cost of a call weighs more than at 16384.
BENCHMARK(BM_Cfb8DecryptOurs)->Arg(16384)->Arg(64);
BENCHMARK(BM_Cfb8DecryptOpenssl)->Arg(16384)->Arg(64);
BENCHMARK(BM_Cfb8DecryptOursPortable)->Arg(16384);

// One login encrypts the secret and the verify token under a 1024-bit key. Every
// benchmark and the check use the one key made at start-up.
EVP_PKEY* openssl_key() {
    // The initialiser runs once, on the first call. The key is kept for the whole process, so
    // callers borrow it and must not free it.
    static EVP_PKEY* const key = [] {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        EVP_PKEY* made = nullptr;
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
        EVP_PKEY_keygen(ctx, &made);
        EVP_PKEY_CTX_free(ctx);
        if (!made) bench_fail("OpenSSL made no RSA key");
        return made;
    }();
    return key;
}

Result<RsaPublicKey> our_public_key() {
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer itself, which is why it goes back through
    // OPENSSL_free.
    int len = i2d_PUBKEY(openssl_key(), &der);
    auto key = der_parse_public_key(std::span<const uint8_t>(der, static_cast<size_t>(len)));
    // Freed before the key is returned, so the parsed key must not point into the DER bytes.
    OPENSSL_free(der);
    return key;
}

void BM_RsaEncrypt1024Ours(benchmark::State& state) {
    auto key = our_public_key();
    if (!key.ok()) {
        state.SkipWithError("key");
        return;
    }
    auto secret = random_data(16, 3);
    for (auto _ : state) benchmark::DoNotOptimize(rsa_encrypt_pkcs1(*key, secret));
}

void BM_RsaEncrypt1024Openssl(benchmark::State& state) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(openssl_key(), nullptr);
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    auto secret = random_data(16, 3);
    std::vector<uint8_t> out(128);
    for (auto _ : state) {
        // n goes in as the room available and comes out as the length written, so it is set again
        // for each pass.
        size_t n = out.size();
        EVP_PKEY_encrypt(ctx, out.data(), &n, secret.data(), secret.size());
        benchmark::DoNotOptimize(out.data());
    }
    EVP_PKEY_CTX_free(ctx);
}

BENCHMARK(BM_RsaEncrypt1024Ours);
BENCHMARK(BM_RsaEncrypt1024Openssl);

// first_call must not exceed data.size(), or the length of the rest wraps around. With 64 bytes
// and first_call 13, one context takes 13 and then 51 bytes, and the second output lands right
// behind the first because CFB8 writes one byte for each byte read.
std::vector<uint8_t> openssl_cfb8(bool encrypt, const std::vector<uint8_t>& data, size_t first_call) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_cfb8(), nullptr, kKey.data(), kKey.data(), encrypt ? 1 : 0);
    std::vector<uint8_t> out(data.size());
    int n = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(first_call));
    EVP_CipherUpdate(ctx, out.data() + first_call, &n, data.data() + first_call,
                     static_cast<int>(data.size() - first_call));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Takes data by value because the cipher overwrites it in place, which leaves the caller's bytes
// for the next comparison. Both spans view that one vector and share one cipher, so the tail
// continues from the head's feedback.
std::vector<uint8_t> our_cfb8(Path path, bool encrypt, std::vector<uint8_t> data, size_t first_call) {
    const CpuFeatures real = cpu_features();
    if (path == Path::Portable) cpu_features_override(CpuFeatures{});
    AesCfb8 cipher = aes128_expand_key(std::span<const uint8_t, 16>(kKey.data(), 16));
    cpu_features_override(real);
    std::span<uint8_t> head = std::span(data).first(first_call);
    std::span<uint8_t> tail = std::span(data).subspan(first_call);
    if (encrypt) {
        aes_cfb8_encrypt(cipher, head);
        aes_cfb8_encrypt(cipher, tail);
    } else {
        aes_cfb8_decrypt(cipher, head);
        aes_cfb8_decrypt(cipher, tail);
    }
    return data;
}

// The timed buffers, each through two calls in a row (the stream state carries over,
// and a short first call leaves the wide decryption path mid-stream), both paths of
// ours in both directions against OpenSSL; then RSA, whose padding is random, so
// OpenSSL's private key must recover the secret from our encryption.
void check_same() {
    for (size_t size : {size_t{64}, size_t{16384}}) {
        const auto data = random_data(size, 2);
        // For 64 bytes the splits are 0, 13 and 32; the split of 0 shows that an empty call leaves
        // the stream state as it was.
        for (size_t first_call : {size_t{0}, size_t{13}, size / 2}) {
            for (bool encrypt : {true, false}) {
                // Decryption gets the same random bytes, not real ciphertext; CFB8 accepts any
                // input, so both sides must still agree.
                const auto reference = openssl_cfb8(encrypt, data, first_call);
                for (Path path : {Path::Native, Path::Portable}) {
                    bench_require(our_cfb8(path, encrypt, data, first_call) == reference,
                                  std::string("AES-128-CFB8 ") + (encrypt ? "encryption" : "decryption") +
                                      (path == Path::Native ? "" : " (portable)") + " of " + std::to_string(size) +
                                      " bytes, first call " + std::to_string(first_call) + ", differs from OpenSSL's");
                }
            }
        }
    }
    auto key = our_public_key();
    bench_require(key.ok(), "our reader refuses OpenSSL's public key");
    const auto secret = random_data(16, 3);
    auto sealed = rsa_encrypt_pkcs1(*key, secret);
    bench_require(sealed.ok() && sealed->size() == 128, "RSA encryption gave no 128-byte block");
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(openssl_key(), nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    std::vector<uint8_t> opened(128);
    size_t n = opened.size();
    const bool read = EVP_PKEY_decrypt(ctx, opened.data(), &n, sealed->data(), sealed->size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    // A good read shrinks the 128 bytes to the secret's 16; a failed one leaves nothing, which
    // cannot equal the secret.
    opened.resize(read ? n : 0);
    bench_require(opened == secret, "OpenSSL's private key does not read back the secret our RSA encrypted");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
