// Fuzzes the DEFLATE decoder. The first byte picks the wrapper (raw, zlib, gzip), the
// second the output limit. Raw streams also run through the plain one-bit-at-a-time
// decoder, and both must agree on output, error text and the reader's final state.
#include "support/fuzz_agree.h"
#include "foundation/inflate.h"
#include "tools/inflate_reference.h"

#include <cstdlib>

namespace {

constexpr size_t kLimits[8] = {0, 1, 7, 258, 1000, 32768, 65536, 1 << 20};

}  // namespace

int inflate_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t limit = kLimits[data[1] & 7];
    std::span<const uint8_t> body(data + 2, size - 2);
    switch (data[0] % 3) {
        case 0: {
            InflateBitReader fast{body};
            InflateBitReader slow{body};
            auto a = inflate_raw(fast, limit);
            auto b = inflate_reference::reference_inflate_raw(slow, limit);
            agree(a.ok() == b.ok());
            if (a.ok()) {
                agree(*a == *b);
                agree(fast.position == slow.position);
                agree(fast.bit_count == slow.bit_count);
                agree(fast.bit_buffer == slow.bit_buffer);
            } else {
                agree(a.error().message == b.error().message);
            }
            break;
        }
        case 1: {
            auto r = zlib_decompress(body, limit);
            agree(!r.ok() || r->size() <= limit);
            break;
        }
        default: {
            auto r = gzip_decompress(body);
            agree(!r.ok() || r->size() <= kGzipOutputLimit);
            break;
        }
    }
    return 0;
}
