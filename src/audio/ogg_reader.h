// Packets out of an Ogg file held whole in memory. Pages of every logical stream are
// read as one sequence; checksums, serials and sequence numbers are not looked at, so
// a damaged page still plays. A page that is cut short ends the sequence there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct OggReader {
    std::vector<uint8_t> owned;      // the file, when the reader keeps it
    std::span<const uint8_t> data;   // the file: `owned` or borrowed bytes
    uint64_t next_page = 0;
    std::vector<uint8_t> segments;   // lacing values of the current page
    uint64_t segment_index = 0;
    uint64_t data_pos = 0;
    int64_t granule = 0;             // of the last page read
    bool eos = false;                // the last page read ends its stream
    bool ended = false;              // no usable data is left
    // Packets that end inside the page the file cut short: the sequence stops before
    // that page, but whoever reports the loss can tell which packet went missing.
    uint64_t packets_in_cut_page = 0;
};

// A reader over bytes that must outlive it.
OggReader ogg_reader_borrowing(std::span<const uint8_t> data);
// A reader that keeps the bytes; moving it keeps `data` valid.
OggReader ogg_reader_owning(std::vector<uint8_t> data);

// The next packet, or none at the end of the usable data.
std::optional<std::vector<uint8_t>> ogg_next_packet(OggReader& reader);
