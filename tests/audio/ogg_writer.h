// Test-side Ogg and Vorbis writing: a bit writer (least significant bit first), pages
// with correct checksums, and the identification and comment headers, for hand-made
// and re-paged streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct TestBitWriter {
    Bytes bytes;
    uint64_t bits = 0;

    TestBitWriter& put(uint64_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            if (bits % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(1u << (bits % 8));
            ++bits;
        }
        return *this;
    }
};

inline uint32_t ogg_crc(const Bytes& page) {
    uint32_t crc = 0;
    for (uint8_t byte : page) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

struct OggPageFields {
    uint8_t flags = 0;  // 1 continued, 2 first, 4 last
    int64_t granule = 0;
    uint32_t serial = 0x5a41524e;
    uint32_t sequence = 0;
};

// One page with the given lacing values and body.
inline Bytes make_ogg_page(const OggPageFields& fields, const Bytes& lacing, const Bytes& body) {
    Bytes page = {'O', 'g', 'g', 'S', 0, fields.flags};
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<uint8_t>(static_cast<uint64_t>(fields.granule) >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(fields.serial >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(fields.sequence >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(0);
    page.push_back(static_cast<uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    const uint32_t crc = ogg_crc(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return page;
}

inline Bytes ogg_lacing(size_t size) {
    Bytes lacing(size / 255, 255);
    lacing.push_back(static_cast<uint8_t>(size % 255));
    return lacing;
}

// Each packet on a page of its own (packets under 255 x 255 bytes); the last page
// carries the end flag and `last_granule`; the others granule 0.
inline Bytes ogg_file(const std::vector<Bytes>& packets, int64_t last_granule = 0) {
    Bytes file;
    for (size_t i = 0; i < packets.size(); ++i) {
        OggPageFields fields;
        fields.sequence = static_cast<uint32_t>(i);
        if (i == 0) fields.flags |= 2;
        if (i + 1 == packets.size()) {
            fields.flags |= 4;
            fields.granule = last_granule;
        }
        const Bytes page = make_ogg_page(fields, ogg_lacing(packets[i].size()), packets[i]);
        file.insert(file.end(), page.begin(), page.end());
    }
    return file;
}

inline Bytes ident_packet(uint8_t channels, uint32_t rate, uint8_t block_sizes) {
    Bytes p = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, channels};
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(rate >> (8 * i)));
    p.resize(28, 0);
    p.push_back(block_sizes);
    p.push_back(1);
    return p;
}

inline Bytes comment_packet() {
    Bytes p = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    for (int i = 0; i < 8; ++i) p.push_back(0);
    p.push_back(1);
    return p;
}

inline Bytes setup_packet_head() { return {5, 'v', 'o', 'r', 'b', 'i', 's'}; }
