// An RCON reply from any bytes a peer may send: never a read past what arrived, at
// most 64 KiB taken for the body whatever the length claims, and the request id only
// from a body of at least four bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "singleplayer/rcon.h"

int rcon_reply_fuzz_one_input(const uint8_t* data, size_t size) {
    std::span<const uint8_t> rest(data, size);
    size_t asked = 0;
    Result<int32_t> id = rcon_read_reply([&](std::span<uint8_t> out) -> Result<void> {
        asked += out.size();
        if (out.size() > 4 + 65536) std::abort();
        if (rest.size() < out.size()) return unexpected_eof();
        std::memcpy(out.data(), rest.data(), out.size());
        rest = rest.subspan(out.size());
        return {};
    });
    if (!id) return 0;
    if (size < 4) std::abort();
    const int32_t length = static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t{data[3]} << 24));
    const size_t body = static_cast<size_t>(std::clamp(length, 0, 65536));
    if (asked != 4 + body) std::abort();
    if (body < 4 ? *id != -1 : std::memcmp(&*id, data + 4, 4) != 0) std::abort();
    return 0;
}
