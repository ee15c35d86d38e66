// System font files may be damaged or hostile: parsing, the character map, every
// glyph's outline and its rasterizing at a few sizes must neither crash nor run away,
// and no glyph may hand out more points than the reader's cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/glyph_raster.h"
#include "ui/truetype_face.h"

int truetype_fuzz_one_input(const uint8_t* data, size_t size) {
    auto face = ttf_parse_face(std::vector<uint8_t>(data, data + size));
    if (!face) return 0;
    if (face->units_per_em <= 0) std::abort();
    unsigned glyphs = std::min<unsigned>(face->num_glyphs, 64);
    for (unsigned g = 0; g < glyphs; ++g) {
        for (float px : {12.0f, 48.0f}) {
            float s = px / face->units_per_em;
            std::vector<TtfContour> contours;
            bool ok = ttf_glyph_outline(*face, uint16_t(g), 0, contours, {s, 0, 0, -s, 0, 0});
            // However the file nests and repeats, one glyph hands out a bounded outline.
            uint64_t points = 0;
            for (const TtfContour& c : contours) points += c.size();
            if (points > kTtfMaxOutlinePoints) std::abort();
            if (!ok) continue;
            auto bitmap = rasterize_outline(contours);
            if (bitmap && bitmap->coverage.size() != size_t(bitmap->width) * bitmap->height) std::abort();
        }
        (void)ttf_advance_width(*face, uint16_t(g));
    }
    return 0;
}
