// Fuzzes the PNG decoder with a 4 MiB pixel limit, so no input can claim more than a
// few megabytes. Every image also decodes through the portable filter path, and both
// paths must agree on the pixels or the error.
#include "support/fuzz_agree.h"
#include "foundation/png.h"
#include "platform/cpu.h"

#include <cstdlib>

int png_fuzz_one_input(const uint8_t* data, size_t size) {
    static const CpuFeatures native = cpu_features();
    constexpr uint64_t kLimit = 4u << 20;
    std::span<const uint8_t> bytes(data, size);

    cpu_features_override(native);
    auto fast = png_decode(bytes, kLimit);
    cpu_features_override(CpuFeatures{});
    auto portable = png_decode(bytes, kLimit);
    cpu_features_override(native);

    agree(fast.ok() == portable.ok());
    if (fast.ok()) {
        agree(fast->rgba.size() == size_t{fast->width} * fast->height * 4);
        agree(fast->rgba.size() <= kLimit);
        agree(fast->rgba == portable->rgba);
    } else {
        agree(fast.error().message == portable.error().message);
    }
    return 0;
}
