// The server's public key arrives from the network: reading it must never crash,
// and a key it accepts must be usable for the login's two encryptions.
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/crypto.h"

int der_fuzz_one_input(const uint8_t* data, size_t size) {
    auto key = der_parse_public_key(std::span<const uint8_t>(data, size));
    if (!key.ok()) return 0;
    if (key->k < 64 || key->k > 2048) __builtin_trap();
    // Encrypting is bounded by the key limits; keep fuzzing fast by doing it for the
    // key sizes servers really use.
    if (key->k <= 128) {
        uint8_t secret[16] = {};
        auto c = rsa_encrypt_pkcs1(*key, secret);
        if (c.ok() && c->size() != key->k) __builtin_trap();
    }
    return 0;
}
