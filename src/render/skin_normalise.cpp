/*
 * Builds a fresh 64 x 64 image from a skin of either layout: the source is copied in, an old skin
 * gets its missing limbs, then alpha is forced area by area. The order matters, because the hat
 * step reads and clears rows that a later step makes opaque.
 */
#include "render/skin_normalise.h"

#include <algorithm>
#include <cstring>

namespace {

// A w by h block at (x, y) and the offset to its target: {4, 16, 16, 32, 4, 4} goes from (4, 16)
// to (20, 48).
struct MirrorCopy {
    uint32_t x, y;
    int32_t dx, dy;
    uint32_t w, h;
};

// The old layout's right arm and leg, each face copied mirrored to where the new
// layout keeps the left ones.
constexpr MirrorCopy kLegacyCopies[] = {
    {4, 16, 16, 32, 4, 4},    {8, 16, 16, 32, 4, 4},    {0, 20, 24, 32, 4, 12},  {4, 20, 16, 32, 4, 12},
    {8, 20, 8, 32, 4, 12},    {12, 20, 16, 32, 4, 12},  {44, 16, -8, 32, 4, 4},  {48, 16, -8, 32, 4, 4},
    {40, 20, 0, 32, 4, 12},   {44, 20, -8, 32, 4, 12},  {48, 20, -16, 32, 4, 12}, {52, 20, -8, 32, 4, 12},
};

uint8_t* skin_pixel(PngImage& skin, uint32_t x, uint32_t y) { return &skin.rgba[(size_t(y) * kSkinSide + x) * 4]; }

void set_skin_alpha(PngImage& skin, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t alpha) {
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) skin_pixel(skin, x, y)[3] = alpha;
}

}  // namespace

std::optional<PngImage> skin_normalise(const PngImage& image) {
    const bool legacy = image.height == 32;
    if (image.width != kSkinSide || (image.height != kSkinSide && !legacy) ||
        image.rgba.size() != size_t(image.width) * image.height * 4)
        return std::nullopt;
    PngImage skin{std::vector<uint8_t>(size_t(kSkinSide) * kSkinSide * 4, 0), kSkinSide, kSkinSide};
    // Both layouts are 64 wide, so an old skin's 8192 bytes fill the upper half and the lower half
    // stays zero.
    std::memcpy(skin.rgba.data(), image.rgba.data(), image.rgba.size());
    if (legacy) {
        for (const MirrorCopy& copy : kLegacyCopies)
            for (uint32_t r = 0; r < copy.h; ++r)
                for (uint32_t c = 0; c < copy.w; ++c) {
                    // Columns are reversed: for the block at x 44 with dx -8, column 0 lands at 39
                    // and column 3 at 36.
                    const uint32_t to_x = uint32_t(int32_t(copy.x) + copy.dx) + (copy.w - 1 - c);
                    const uint32_t to_y = uint32_t(int32_t(copy.y) + copy.dy) + r;
                    std::memcpy(skin_pixel(skin, to_x, to_y), skin_pixel(skin, copy.x + c, copy.y + r), 4);
                }
    }
    set_skin_alpha(skin, 0, 0, 32, 16, 255);
    if (legacy) {
        // Old skins often fill the hat with an opaque colour; a hat with no see-through
        // pixel at all was never meant to be drawn.
        bool hat_opaque = true;
        for (uint32_t y = 0; y < 32 && hat_opaque; ++y)
            for (uint32_t x = 32; x < 64; ++x)
                if (skin_pixel(skin, x, y)[3] < 128) {
                    hat_opaque = false;
                    break;
                }
        if (hat_opaque) set_skin_alpha(skin, 32, 0, 64, 32, 0);
    }
    // Rows 16 to 31 may just have been cleared along with the hat, so this has to come after it.
    set_skin_alpha(skin, 0, 16, 64, 32, 255);
    set_skin_alpha(skin, 16, 48, 48, 64, 255);
    return skin;
}
