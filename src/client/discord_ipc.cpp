/*
 * Packs and unpacks Discord's messages: an eight-byte header with opcode and payload length, then
 * the payload. Reading takes the header first, because it tells how many bytes follow.
 */
#include "client/discord_ipc.h"

#include "base/utf8.h"

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    // Lowest byte first: 258 is written as 2, 1, 0, 0, and get_u32 reverses it.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t get_u32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

std::vector<uint8_t> discord_ipc_write(uint32_t opcode, std::string_view payload) {
    std::vector<uint8_t> frame;
    frame.reserve(8 + payload.size());
    put_u32(frame, opcode);
    put_u32(frame, static_cast<uint32_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

Result<DiscordFrame> discord_ipc_read(const DiscordReadExact& read_exact) {
    uint8_t head[8];
    TRY(read_exact(head));
    const uint32_t length = get_u32(head + 4);
    // The length comes from the other side, so it is checked before memory is reserved for it.
    if (length > kDiscordMaxPayload) return invalid_data("te groot bericht van Discord");
    std::string bytes(length, '\0');
    TRY(read_exact(std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())));
    DiscordFrame frame;
    frame.opcode = get_u32(head);
    // Later code gets valid UTF-8 even when the bytes were not.
    frame.payload = text_is_utf8(bytes) ? std::move(bytes) : utf8_lossy(bytes);
    return frame;
}
