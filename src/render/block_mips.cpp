/*
 * Halves each square RGBA layer of a texture array by averaging blocks of two by two texels.
 */
#include "render/block_mips.h"

std::vector<uint8_t> block_mip_level(std::span<const uint8_t> level, uint32_t side, size_t layers) {
    const uint32_t half = side / 2;
    std::vector<uint8_t> out(size_t{half} * half * 4 * layers);
    // Input that is too short yields a zeroed level of the right size.
    if (level.size() < size_t{side} * side * 4 * layers) return out;
    const size_t row = size_t{side} * 4;
    uint8_t* to = out.data();
    for (size_t layer = 0; layer < layers; ++layer) {
        const uint8_t* base = level.data() + layer * side * row;
        for (uint32_t y = 0; y < half; ++y) {
            const uint8_t* top = base + size_t{2 * y} * row;
            const uint8_t* bottom = top + row;
            for (uint32_t x = 0; x < half * 4; ++x) {
                const size_t at = size_t{x / 4} * 8 + x % 4;
                // Rounds up at each of three averages, so 0, 0 above 0, 1 gives 1, not 0.
                const unsigned upper = (unsigned{top[at]} + top[at + 4] + 1) / 2;
                const unsigned lower = (unsigned{bottom[at]} + bottom[at + 4] + 1) / 2;
                *to++ = static_cast<uint8_t>((upper + lower + 1) / 2);
            }
        }
    }
    return out;
}
