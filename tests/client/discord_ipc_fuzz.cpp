// Reads arbitrary bytes as what Discord sends, frame after frame until the bytes run
// out: nothing may crash, every payload read must be within the limit and valid UTF-8,
// and a refused length must really be above the limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "support/fuzz_agree.h"
#include "base/utf8.h"
#include "client/discord_ipc.h"

int discord_ipc_fuzz_one_input(const uint8_t* data, size_t size) {
    size_t at = 0;
    uint32_t last_length = 0;
    const DiscordReadExact read_exact = [&](std::span<uint8_t> out) -> Result<void> {
        if (out.size() == 8 && size - at >= 8) std::memcpy(&last_length, data + at + 4, 4);
        if (size - at < out.size()) {
            at = size;
            return unexpected_eof();
        }
        std::copy_n(data + at, out.size(), out.data());
        at += out.size();
        return {};
    };
    while (at < size) {
        Result<DiscordFrame> frame = discord_ipc_read(read_exact);
        if (!frame) {
            if (frame.error().message != kUnexpectedEofMessage) agree(last_length > kDiscordMaxPayload);
            break;
        }
        agree(frame->payload.size() <= 3 * size_t{kDiscordMaxPayload});
        agree(text_is_utf8(frame->payload));
    }
    return 0;
}
