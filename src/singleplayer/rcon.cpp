/*
 * Builds and reads RCON packets for one request and one reply at a time. rcon_exchange sends the
 * packet from rcon_request and gives rcon_read_reply a reader for the same socket; taking the
 * reader as a function keeps the parsing free of sockets.
 */
#include "singleplayer/rcon.h"

#include <algorithm>

namespace {

constexpr int32_t kRconReplyMax = 65536;

void put_i32_le(std::vector<uint8_t>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

int32_t get_i32_le(std::span<const uint8_t> b) {
    return static_cast<int32_t>(uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24));
}

}  // namespace

std::vector<uint8_t> rcon_request(int32_t request_id, int32_t type, std::string_view payload) {
    std::vector<uint8_t> out;
    out.reserve(14 + payload.size());
    // The length leaves out its own four bytes: "stop" gives 8 + 4 + 2 = 14, and 18 bytes are
    // sent.
    put_i32_le(out, static_cast<int32_t>(8 + payload.size() + 2));
    put_i32_le(out, request_id);
    put_i32_le(out, type);
    for (char c : payload) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    out.push_back(0);
    return out;
}

Result<int32_t> rcon_read_reply(const std::function<Result<void>(std::span<uint8_t>)>& read_exact) {
    uint8_t head[4];
    TRY(read_exact(head));
    // Clamped before the allocation, so a negative length becomes an empty body and a huge one
    // cannot claim more than 64 KiB.
    const int32_t length = std::clamp(get_i32_le(head), 0, kRconReplyMax);
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (!body.empty()) TRY(read_exact(body));
    return length >= 4 ? get_i32_le(body) : kRconRefused;
}

Result<int32_t> rcon_exchange(Socket& socket, int32_t request_id, int32_t type, std::string_view payload) {
    TRY(socket_send_all(socket, rcon_request(request_id, type, payload)));
    return rcon_read_reply([&socket](std::span<uint8_t> out) -> Result<void> {
        size_t filled = 0;
        while (filled < out.size()) {
            const size_t got = TRY(socket_receive(socket, out.subspan(filled)));
            // Zero bytes means the other side closed the connection; without this test the loop
            // would never end.
            if (got == 0) return unexpected_eof();
            filled += got;
        }
        return {};
    });
}
