// Reads arbitrary bytes as the jar's digest record. Nothing may crash or read past the
// input, and a record that is accepted must write back to the same bytes.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "gamedata/jar_digest.h"
#include "support/fuzz_agree.h"

int jar_digest_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (std::optional<JarDigestRecord> record = jar_digest_record_decode(bytes)) {
        const std::string again = jar_digest_record_encode(*record);
        agree(again.size() == size && std::memcmp(again.data(), data, size) == 0);
    }
    return 0;
}
