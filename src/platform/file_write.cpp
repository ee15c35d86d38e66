/*
 * Builds a temporary name by adding six random bytes as twelve hex digits.
 */
#include "platform/file_write.h"

#include "platform/random.h"

std::string file_temporary_name(const std::string& path) {
    uint8_t random[6] = {};
    (void)os_random_bytes(random);
    std::string name = path + ".tmp-";
    for (uint8_t b : random) {
        // High half first: 0xA7 becomes "a7".
        name += "0123456789abcdef"[b >> 4];
        name += "0123456789abcdef"[b & 15];
    }
    return name;
}
