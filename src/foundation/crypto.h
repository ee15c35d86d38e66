// The login's key exchange and the encrypted connection: random bytes from the OS
// generator, the server's RSA public key read from DER, RSA PKCS#1 v1.5 encryption,
// AES-128 (encryption only; CFB8 never needs the inverse cipher), the CFB8 streams of
// both connection directions, and the session-join hash.
//
// Everything here is our own code: a small big-integer type, a DER reader that knows
// exactly one key shape, and AES with a table path and an AES-instruction path that
// give identical bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// A natural number: 32-bit limbs, least significant first. Always normalised: no
// zero limb on top, and zero is the empty vector.
struct BigUint {
    std::vector<uint32_t> limbs;
};

struct RsaPublicKey {
    BigUint modulus;
    BigUint exponent;
    size_t k = 0;  // length of the modulus in bytes (its sign byte not counted)
};

// Cipher state of one connection direction. The shift register starts as the key
// itself (key and IV are both the shared secret); the stream functions advance it.
// The table path's lookup tables are constants shared by all states, so a state is a
// plain value that owns nothing on the heap.
struct AesCfb8 {
    std::array<uint8_t, 16> shift_register{};
    std::array<uint8_t, 176> round_keys{};  // 11 round keys, FIPS 197 byte order
    bool hardware = false;                  // the processor's AES instructions, seen at key set-up
};

// Exactly `len` bytes from the operating system's generator.
Result<std::vector<uint8_t>> random_bytes(size_t len);

// The server's SubjectPublicKeyInfo. Every refusal is "onbekende vorm van de serversleutel".
Result<RsaPublicKey> der_parse_public_key(std::span<const uint8_t> der);

// RSAES-PKCS1-v1_5 with padding from the OS generator; the result is always k bytes.
Result<std::vector<uint8_t>> rsa_encrypt_pkcs1(const RsaPublicKey& key, std::span<const uint8_t> data);

BigUint bigint_from_bytes(std::span<const uint8_t> bytes);
BigUint bigint_rem(const BigUint& a, const BigUint& m);  // m must not be zero
BigUint bigint_mul(const BigUint& a, const BigUint& b);
size_t bigint_bit_length(const BigUint& a);
// Exactly `len` big-endian bytes; `a` must fit.
std::vector<uint8_t> bigint_to_bytes(const BigUint& a, size_t len);

AesCfb8 aes128_expand_key(std::span<const uint8_t, 16> secret);
// One block in place with the cipher's round keys; the shift register is untouched.
void aes128_encrypt_block(const AesCfb8& cipher, std::span<uint8_t, 16> block);
// The AES-instruction path of the above; only valid when `cipher.hardware` is set.
void aes128_encrypt_block_ni(const AesCfb8& cipher, std::span<uint8_t, 16> block);

// CFB8 over a stream, in place. Each call continues where the previous one stopped,
// so a stream may be fed in pieces of any size with the same result as in one piece.
void aes_cfb8_encrypt(AesCfb8& cipher, std::span<uint8_t> data);
void aes_cfb8_decrypt(AesCfb8& cipher, std::span<uint8_t> data);

// SHA-1 of server id, secret and key bytes, printed as a signed hexadecimal number.
std::string minecraft_server_hash(std::string_view server_id, std::span<const uint8_t> secret,
                                  std::span<const uint8_t> public_key);
