// level.dat summaries of any bytes: never a crash, never more than the output limit.
// The first byte picks the form: 0 takes the rest as the file; anything else wraps
// the rest in a stored gzip member, so the fuzzer reaches the NBT document itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "foundation/checksum.h"
#include "menu/level_dat.h"

namespace {

void put_le32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> stored_gzip(std::span<const uint8_t> body) {
    std::vector<uint8_t> out = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF};
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(body.size() - at, 0xFFFF);
        const bool last = at + length == body.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), body.begin() + static_cast<ptrdiff_t>(at), body.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    } while (at < body.size());
    put_le32(out, crc32(kCrc32Initial, body));
    put_le32(out, static_cast<uint32_t>(body.size()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    std::optional<WorldEntry> entry = data[0] == 0 ? level_dat_summary(rest, "/w", "x", false)
                                                   : level_dat_summary(stored_gzip(rest), "/w", "x", false);
    if (entry && (entry->folder != "x" || entry->name.empty())) std::abort();
    return 0;
}
