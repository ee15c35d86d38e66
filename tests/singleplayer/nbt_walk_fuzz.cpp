// The raw NBT walk over any bytes: a compound listing from the start the input picks,
// and one payload of each type. Never a read past the buffer (the sanitizers watch);
// every child lies inside the buffer, in order, and ends where the next begins.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "singleplayer/nbt_walk.h"

int nbt_walk_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::span<const uint8_t> buffer(data + 1, size - 1);
    const size_t start = data[0] % 8;
    Result<NbtCompoundListing> listing = nbt_list_compound(buffer, start);
    if (listing) {
        size_t position = start;
        for (const NbtChild& child : listing->children) {
            if (child.tag_offset != position || child.payload_offset <= child.tag_offset ||
                child.end < child.payload_offset || child.end > buffer.size())
                std::abort();
            position = child.end;
        }
        if (listing->end_offset != position || buffer[listing->end_offset] != 0) std::abort();
    }
    for (uint8_t type = 0; type <= 13; ++type) {
        Result<size_t> end = nbt_skip_payload(buffer, start, type, data[0] % 70);
        if (end && *end > buffer.size()) std::abort();
    }
    return 0;
}
