// Runs a sequence of reads chosen by the input over the rest of the input: each
// step takes one byte naming the reader (and, for bounded readers, the bound), so
// the fuzzer explores VarInt, string and count edges in every order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/packet_reader.h"

namespace {

// Checks decoded text independently of the reader: the lead byte gives the sequence length, the
// continuation bytes fill in the code point, and the result must need that length, stay at or
// below 0x10FFFF and avoid the surrogates. Empty text passes.
bool well_formed_utf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (c >= 0x80 && (c < 0xC2 || c > 0xF4)) return false;
        if (i + length > text.size()) return false;
        // The shifted mask strips the length marker from the lead byte: for 0xE2, length 3 gives
        // the mask 0x0F and leaves 2.
        uint32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; k++) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

int packet_reader_fuzz_one_input(const uint8_t* data, size_t size) {
    PacketReader reader = packet_reader({data, size});
    const uint8_t* end = data + size;
    while (reader.remaining > 0) {
        uint8_t op = *reader.position++;
        reader.remaining--;
        size_t before = reader.remaining;
        // The top five bits give bounds from 0 to 1110 in steps of 37, while 31 lifts the bound,
        // so lengths limited only by the input are tried too.
        size_t bound = (op >> 3) == 31 ? SIZE_MAX : static_cast<size_t>(op >> 3) * 37;
        bool ok = true;
        switch (op & 7) {
        case 0: ok = packet_read_varint(reader).ok(); break;
        case 1: ok = packet_read_varlong(reader).ok(); break;
        case 2: ok = packet_read_count(reader, bound).ok(); break;
        case 3: {
            Result<std::string> text = packet_read_string(reader, bound);
            if (text.ok()) {
                if (!well_formed_utf8(*text) || text->size() > bound) abort();
            }
            ok = text.ok();
            break;
        }
        case 4: ok = packet_read_uuid(reader).ok(); break;
        case 5: {
            Result<std::span<const uint8_t>> bytes = packet_read_bytes(reader, op >> 3);
            if (bytes.ok() && (bytes->data() < data || bytes->data() + bytes->size() > end)) abort();
            ok = bytes.ok();
            break;
        }
        case 6: ok = packet_read_i64(reader).ok(); break;
        case 7: ok = packet_read_i16(reader).ok(); break;
        }
        // Whatever a read returns, it may not give bytes back, and position plus remaining must
        // still meet the end of the input. This runs before the break so that failed reads are
        // checked as well.
        if (reader.remaining > before || reader.position + reader.remaining != end) abort();
        if (!ok) break;
    }
    return 0;
}
