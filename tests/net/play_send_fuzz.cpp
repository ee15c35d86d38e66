// The creative slot's patch rebuild on any received patch bytes: it either refuses the
// patch or gives a patch whose counts match the received ones and whose every added
// component carries its exact length, so stripping the lengths again gives back the
// bytes that were read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "support/fuzz_agree.h"
#include "foundation/packet_reader.h"
#include "net/play_send.h"

int play_send_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> received(data, size);
    const std::optional<std::vector<uint8_t>> rebuilt = creative_patch_from_received(received);
    if (!rebuilt) return 0;

    // Undo the lengths and compare with the received bytes that were consumed.
    PacketReader in = packet_reader(received);
    PacketReader out = packet_reader(*rebuilt);
    const int32_t added = MUST(packet_read_varint(in));
    const int32_t removed = MUST(packet_read_varint(in));
    agree(MUST(packet_read_varint(out)) == added);
    agree(MUST(packet_read_varint(out)) == removed);
    for (int32_t i = 0; i < added; ++i) {
        agree(MUST(packet_read_varint(in)) == MUST(packet_read_varint(out)));
        const int32_t length = MUST(packet_read_varint(out));
        agree(length >= 0 && static_cast<size_t>(length) <= in.remaining);
        const std::span<const uint8_t> ours = MUST(packet_read_bytes(out, static_cast<size_t>(length)));
        const std::span<const uint8_t> theirs = MUST(packet_read_bytes(in, static_cast<size_t>(length)));
        agree(std::equal(ours.begin(), ours.end(), theirs.begin()));
    }
    for (int32_t i = 0; i < removed; ++i) agree(MUST(packet_read_varint(in)) == MUST(packet_read_varint(out)));
    agree(out.remaining == 0);
    return 0;
}
