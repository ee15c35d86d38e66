/*
 * Takes the packets one by one out of an Ogg file held in memory. `ogg_next_packet` gathers
 * segments from the current page and has `read_page` load the next when they run out, so a packet
 * that crosses pages comes out whole. Once `ended` is set no further page is read.
 */
#include "audio/ogg_reader.h"

#include <cstring>

OggReader ogg_reader_borrowing(std::span<const uint8_t> data) {
    OggReader reader;
    reader.data = data;
    return reader;
}

OggReader ogg_reader_owning(std::vector<uint8_t> data) {
    OggReader reader;
    reader.owned = std::move(data);
    // Taken after the move, as the span must point into the storage the reader holds.
    reader.data = reader.owned;
    return reader;
}

namespace {

constexpr size_t kPageHeader = 27;

// Loads the page at `next_page`; false when the data has ended before or inside it.
bool read_page(OggReader& r) {
    const size_t size = r.data.size();
    const uint64_t at = r.next_page;
    // Testing `at > size` first keeps the unsigned subtraction from wrapping.
    if (at > size || size - at < kPageHeader) return false;
    const uint8_t* page = r.data.data() + at;
    if (std::memcmp(page, "OggS", 4) != 0) return false;
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i) granule = granule << 8 | page[6 + i];
    r.granule = static_cast<int64_t>(granule);
    const size_t count = page[26];
    if (size - at - kPageHeader < count) return false;
    r.segments.assign(page + kPageHeader, page + kPageHeader + count);
    r.segment_index = 0;
    r.data_pos = at + kPageHeader + count;
    uint64_t body = 0;
    for (uint8_t lace : r.segments) body += lace;
    r.next_page = r.data_pos + body;
    r.eos = (page[5] & 4) != 0;
    if (r.next_page <= size) return true;
    // The data stops inside this page: count the packets whose closing segment, one below 255,
    // still fits.
    uint64_t pos = r.data_pos;
    for (uint8_t lace : r.segments) {
        if (size - pos < lace) break;
        pos += lace;
        if (lace != 255) ++r.packets_in_cut_page;
    }
    return false;
}

}  // namespace

std::optional<std::vector<uint8_t>> ogg_next_packet(OggReader& r) {
    std::vector<uint8_t> packet;
    for (;;) {
        // A loop, since a page may have no segments at all.
        while (!r.ended && r.segment_index >= r.segments.size()) {
            if (!read_page(r)) {
                r.ended = true;
                r.segments.clear();
                r.segment_index = 0;
            }
        }
        if (r.ended) {
            if (packet.empty()) return std::nullopt;
            return packet;
        }
        const uint8_t lace = r.segments[r.segment_index];
        if (r.data_pos + lace > r.data.size()) {
            r.ended = true;
            return std::nullopt;
        }
        packet.insert(packet.end(), r.data.begin() + r.data_pos, r.data.begin() + r.data_pos + lace);
        r.data_pos += lace;
        ++r.segment_index;
        // A segment of 255 bytes means the packet goes on: 600 bytes are stored as 255, 255, 90,
        // and exactly 255 as 255, 0.
        if (lace != 255) return packet;
    }
}
