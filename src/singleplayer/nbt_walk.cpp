/*
 * Finds where NBT payloads end by adding up their sizes; the only content turned into a value for
 * the caller is the name of each direct child. nbt_list_compound goes over one compound and asks
 * nbt_skip_payload for the end of each child, which recurses through skip_list and skip_compound
 * with the depth raised by one. Counts and lengths are read after advance has shown that their
 * bytes lie inside the buffer, and that order must be kept.
 */
#include "singleplayer/nbt_walk.h"

#include "base/utf8.h"

namespace {

Error nbt_damaged() { return invalid_data("NBT is beschadigd"); }

uint32_t read_u16_be(std::span<const uint8_t> b, size_t at) { return (uint32_t{b[at]} << 8) | b[at + 1]; }

int32_t read_i32_be(std::span<const uint8_t> b, size_t at) {
    return static_cast<int32_t>((uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
                                b[at + 3]);
}

// A negative count is an empty array or list, as the game reads it.
uint64_t count_at(std::span<const uint8_t> b, size_t at) {
    const int32_t count = read_i32_be(b, at);
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

// Bytes of one payload of a type that has a fixed size; 0 for the others.
uint64_t fixed_size(uint8_t type) {
    switch (type) {
        case 1: return 1;
        case 2: return 2;
        case 3: case 5: return 4;
        case 4: case 6: return 8;
        default: return 0;
    }
}

// `offset` plus `bytes`, when that stays inside the buffer.
Result<size_t> advance(std::span<const uint8_t> b, size_t offset, uint64_t bytes) {
    // Comparing with the room that is left avoids computing offset + bytes, which could wrap for a
    // huge length. The first test keeps the subtraction itself from wrapping.
    if (offset > b.size() || bytes > b.size() - offset) return nbt_damaged();
    return offset + static_cast<size_t>(bytes);
}

// Handles a four-byte count followed by that many elements: an int array of 3 takes 4 + 3 * 4 = 16
// bytes. The count is below 2^31 and the element size at most 8, so the product fits in 64 bits.
Result<size_t> skip_counted(std::span<const uint8_t> b, size_t offset, uint64_t element_size) {
    const size_t body = TRY(advance(b, offset, 4));
    return advance(b, body, count_at(b, offset) * element_size);
}

Result<size_t> skip_list(std::span<const uint8_t> b, size_t offset, uint32_t depth) {
    size_t position = TRY(advance(b, offset, 5));
    const uint8_t element = b[offset];
    const uint64_t count = count_at(b, offset + 1);
    // Returns before the element type is looked at, so an empty list may carry type 0. With a
    // positive count, type 0 is refused by nbt_skip_payload.
    if (count == 0) return position;
    // Fixed-size elements are skipped in one step: 1000 longs are 8000 bytes. This path bypasses
    // nbt_skip_payload, so it has to make the depth check itself.
    if (const uint64_t size = fixed_size(element)) {
        // Checked before the multiplication could matter: the count is below 2^31.
        if (depth + 1 > kNbtMaxDepth) return nbt_damaged();
        return advance(b, position, count * size);
    }
    // Every other element takes at least one byte, so the buffer bounds the loop.
    for (uint64_t i = 0; i < count; ++i) position = TRY(nbt_skip_payload(b, position, element, depth + 1));
    return position;
}

Result<size_t> skip_compound(std::span<const uint8_t> b, size_t offset, uint32_t depth) {
    size_t position = offset;
    for (;;) {
        if (position >= b.size()) return nbt_damaged();
        const uint8_t type = b[position];
        // The bytes 01 00 01 61 05 00 are one byte tag named "a": type, name length 1, name and
        // payload take five bytes, then the 0 ends the compound and the result is offset + 6.
        if (type == 0) return position + 1;
        const size_t name = TRY(advance(b, position + 1, 2));
        const size_t payload = TRY(advance(b, name, read_u16_be(b, position + 1)));
        position = TRY(nbt_skip_payload(b, payload, type, depth + 1));
    }
}

}  // namespace

Result<size_t> nbt_skip_payload(std::span<const uint8_t> buffer, size_t offset, uint8_t type, uint32_t depth) {
    if (depth > kNbtMaxDepth || type < 1 || type > 12) return nbt_damaged();
    switch (type) {
        case 7: return skip_counted(buffer, offset, 1);
        case 8: {
            const size_t body = TRY(advance(buffer, offset, 2));
            return advance(buffer, body, read_u16_be(buffer, offset));
        }
        case 9: return skip_list(buffer, offset, depth);
        case 10: return skip_compound(buffer, offset, depth);
        case 11: return skip_counted(buffer, offset, 4);
        case 12: return skip_counted(buffer, offset, 8);
        default: return advance(buffer, offset, fixed_size(type));
    }
}

Result<NbtCompoundListing> nbt_list_compound(std::span<const uint8_t> buffer, size_t start) {
    NbtCompoundListing listing;
    size_t position = start;
    while (position < buffer.size()) {
        const uint8_t type = buffer[position];
        if (type == 0) {
            // Points at the end tag itself, where skip_compound returns the offset after it, so a
            // new child can be inserted at this position.
            listing.end_offset = position;
            return listing;
        }
        const size_t name = TRY(advance(buffer, position + 1, 2));
        const size_t name_length = read_u16_be(buffer, position + 1);
        const size_t payload = TRY(advance(buffer, name, name_length));
        const size_t end = TRY(nbt_skip_payload(buffer, payload, type, 0));
        const std::string_view raw(reinterpret_cast<const char*>(buffer.data() + name), name_length);
        listing.children.push_back({text_is_utf8(raw) ? std::string(raw) : utf8_lossy(raw), position, payload, type, end});
        position = end;
    }
    // Reached when the bytes run out before an end tag, and also when `start` is already at or
    // past the end of the buffer.
    return nbt_damaged();
}
