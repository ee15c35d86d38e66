// A small setup header written field by field, each field open to change so that a
// test can break exactly one thing. Its default is the smallest setup that decodes: one
// two-entry book without vectors, a floor without partitions, an empty residue, one
// mapping and a short and a long mode.
#pragma once

#include "ogg_writer.h"

#include <vector>

struct SetupFixture {
    std::vector<uint8_t> lengths = {1, 1};  // code lengths of book 0; 0 is unused (sparse)
    bool ordered = false;
    uint32_t ordered_first_length = 1;      // ordered: one run of all entries
    uint32_t dimensions = 1;
    uint32_t entries_override = 0;          // entries field, when not the lengths' count
    uint32_t lookup = 0;
    uint32_t lookup_values = 0;             // multiplicands written for lookup 1/2 (as 0)
    std::vector<uint32_t> multiplicands;    // else these, 4 bits each
    uint32_t minimum = 0, delta = 0;        // Vorbis float32 fields
    bool sequence = false;
    uint32_t time_value = 0;
    uint32_t floor_type = 1;
    uint32_t residue_type = 0;
    uint32_t residue_classbook = 0;
    uint32_t channels = 1;
    bool coupling = false;
    uint32_t reserved = 0;
    uint32_t floor_number = 0;
    uint32_t mode_count = 2;
    uint32_t mode_mapping = 0;
    uint32_t framing = 1;
    uint64_t cut_bits = 0;                  // bits dropped from the end

    Bytes packet() const {
        TestBitWriter w;
        w.bytes = setup_packet_head();
        w.bits = w.bytes.size() * 8;
        w.put(0, 8);  // one codebook
        w.put(0x564342, 24).put(dimensions, 16);
        const uint32_t entries = entries_override ? entries_override : static_cast<uint32_t>(lengths.size());
        w.put(entries, 24);
        if (ordered) {
            w.put(1, 1).put(ordered_first_length - 1, 5);
            uint32_t bits = 0;
            while ((entries >> bits) != 0) ++bits;
            w.put(entries, bits);
        } else {
            bool sparse = false;
            for (uint8_t l : lengths) sparse |= l == 0;
            w.put(0, 1).put(sparse, 1);
            for (uint8_t l : lengths) {
                if (sparse) w.put(l != 0, 1);
                if (l != 0) w.put(l - 1u, 5);
            }
        }
        w.put(lookup, 4);
        if (lookup == 1 || lookup == 2) {
            if (multiplicands.empty()) {
                w.put(minimum, 32).put(delta, 32).put(0, 4).put(sequence, 1);  // 1-bit values
                w.put(0, lookup_values);
            } else {
                w.put(minimum, 32).put(delta, 32).put(3, 4).put(sequence, 1);  // 4-bit values
                for (uint32_t m : multiplicands) w.put(m, 4);
            }
        }
        w.put(0, 6).put(time_value, 16);
        w.put(0, 6).put(floor_type, 16);
        if (floor_type == 1) w.put(0, 5).put(0, 2).put(4, 4);  // no partitions, multiplier 1, range bits 4
        w.put(0, 6).put(residue_type, 16).put(0, 24).put(0, 24).put(0, 24).put(0, 6).put(residue_classbook, 8).put(0, 3).put(0, 1);
        w.put(0, 6).put(0, 16).put(0, 1);  // one mapping of one submap
        if (coupling) {
            w.put(1, 1).put(0, 8);
            unsigned width = 0;
            while (((channels - 1) >> width) != 0) ++width;
            w.put(0, width).put(1, width);
        } else {
            w.put(0, 1);
        }
        w.put(reserved, 2).put(0, 8).put(floor_number, 8).put(0, 8);
        w.put(mode_count - 1, 6);
        for (uint32_t m = 0; m < mode_count; ++m) w.put(m & 1, 1).put(0, 16).put(0, 16).put(mode_mapping, 8);
        w.put(framing, 1);
        Bytes out = w.bytes;
        const uint64_t keep = w.bits > cut_bits ? w.bits - cut_bits : 0;
        out.resize((keep + 7) / 8);
        return out;
    }

    // A whole file: identification (block sizes 256 and 2048), comment, setup, then audio packets.
    Bytes file(const std::vector<Bytes>& audio = {}, int64_t last_granule = 0) const {
        std::vector<Bytes> packets = {ident_packet(static_cast<uint8_t>(channels), 44100, 0xB8), comment_packet(), packet()};
        packets.insert(packets.end(), audio.begin(), audio.end());
        return ogg_file(packets, last_granule);
    }
};

// Audio packets for the fixture's modes: type bit 0, the mode bit, and for a long
// block the previous and next window flags; every channel then has no floor.
inline Bytes short_packet() { return {0x00}; }
inline Bytes long_packet(bool prev_long, bool next_long) {
    return {static_cast<uint8_t>(0x02 | (prev_long ? 4 : 0) | (next_long ? 8 : 0))};
}
