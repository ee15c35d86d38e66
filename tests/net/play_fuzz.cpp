// Join game and respawn decoding, and the play loop's handling of a stream of packets,
// on arbitrary bytes. The input is split into packets: one id byte, one length byte,
// then that many body bytes; the id byte reaches every row of the play table, the
// entity packets and the feature decoders behind them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/discarding_handler.h"
#include "net/play_decode.h"
#include "net/session.h"

int play_fuzz_one_input(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    CurrentDimension dimension;
    (void)decode_join_game(input, dimension);
    (void)decode_respawn(input, dimension);

    PlayState state;
    state.handles = session_new_handles(nullptr, std::make_shared<ClientSettings>());
    state.first_position_delay = std::chrono::milliseconds(0);
    state.dimension_types = {DimensionType{true, -64, 384}};
    state.send = [](int32_t, std::span<const uint8_t>) -> Result<void> { return {}; };
    state.diagnostics = {};
    DiscardingHandler handler;
    size_t at = 0;
    while (at + 2 <= size) {
        int32_t id = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        ReceivedPacket packet{id, std::vector<uint8_t>(data + at, data + at + length)};
        at += length;
        Result<PlayStep> step = play_handle_packet(state, std::move(packet), handler);
        if (!step || step->kind == PlayStepKind::Disconnected) break;
    }
    return 0;
}
