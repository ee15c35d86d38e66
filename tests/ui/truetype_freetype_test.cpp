// The face reader and the rasterizer checked glyph by glyph against FreeType on the
// DejaVu faces: metrics, the whole character map, every outline and advance, and the
// coverage of Latin text at four sizes. Without FreeType or the faces these skip.
#include <gtest/gtest.h>

#if ZARN_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "ui/glyph_raster.h"
#include "ui/truetype_face.h"

namespace {

const char* const kFaces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

struct Both {
    std::optional<TtfFace> ours;
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    ~Both() {
        if (ft) FT_Done_Face(ft);
        if (library) FT_Done_FreeType(library);
    }
};

// False when the file is not installed.
bool open_both(const char* path, Both& both) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    both.ours = ttf_parse_face(std::move(bytes));
    EXPECT_EQ(FT_Init_FreeType(&both.library), 0);
    EXPECT_EQ(FT_New_Face(both.library, path, 0, &both.ft), 0);
    return true;
}

class AgainstFreeType : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!open_both(GetParam(), both)) GTEST_SKIP() << "no " << GetParam();
        ASSERT_TRUE(both.ours);
    }
    Both both;
};

TEST_P(AgainstFreeType, MetricsAndCharacterMap) {
    const TtfFace& face = *both.ours;
    EXPECT_EQ(face.units_per_em, both.ft->units_per_EM);
    EXPECT_EQ(face.ascender, both.ft->ascender);
    EXPECT_EQ(face.descender, both.ft->descender);
    EXPECT_EQ(face.num_glyphs, both.ft->num_glyphs);
    int differ = 0;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        auto it = face.cmap.find(c);
        FT_UInt theirs = FT_Get_Char_Index(both.ft, c);
        if ((it == face.cmap.end() ? 0u : it->second) != theirs && ++differ <= 5)
            ADD_FAILURE() << "code point " << c << ": " << theirs;
    }
    EXPECT_EQ(differ, 0);
}

TEST_P(AgainstFreeType, EveryOutlineAndAdvance) {
    const TtfFace& face = *both.ours;
    int shifted = 0;
    for (uint16_t g = 0; g < face.num_glyphs; ++g) {
        SCOPED_TRACE(g);
        std::vector<TtfContour> ours;
        ASSERT_TRUE(ttf_glyph_outline(face, g, 0, ours, {}));
        ASSERT_EQ(FT_Load_Glyph(both.ft, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        const FT_Outline& o = both.ft->glyph->outline;
        ASSERT_EQ(int(ours.size()), o.n_contours);
        FT_Fixed advance = 0;
        ASSERT_EQ(FT_Get_Advance(both.ft, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance), 0);
        EXPECT_EQ(ttf_advance_width(face, g).value_or(0), advance);
        // FreeType moves the outline by lsb − xMin; the reader does not. The shift is
        // the same for every point of the glyph.
        std::optional<float> shift;
        int p = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            ASSERT_EQ(int(ours[c].size()), o.contours[c] - p + 1);
            for (const TtfPoint& pt : ours[c]) {
                float dx = float(o.points[p].x) - pt.x;
                if (!shift) shift = dx;
                ASSERT_EQ(dx, *shift);
                ASSERT_EQ(float(o.points[p].y), pt.y);
                ASSERT_EQ((o.tags[p] & 1) != 0, pt.on_curve);
                ++p;
            }
        }
        if (shift && *shift != 0) {
            EXPECT_LE(std::fabs(*shift), 1.0f);
            ++shifted;
        }
    }
    EXPECT_LE(shifted, 32);
}

TEST_P(AgainstFreeType, CoverageOfLatinTextAtFourSizes) {
    const TtfFace& face = *both.ours;
    for (int px : {12, 16, 24, 48}) {
        SCOPED_TRACE(px);
        ASSERT_EQ(FT_Set_Pixel_Sizes(both.ft, 0, px), 0);
        double total = 0;
        long inked = 0;
        int worst = 0;
        for (uint32_t c = 0x20; c <= 0x24F; ++c) {
            auto it = face.cmap.find(c);
            if (it == face.cmap.end()) continue;
            float s = float(px) / face.units_per_em;
            std::vector<TtfContour> contours;
            ASSERT_TRUE(ttf_glyph_outline(face, it->second, 0, contours, {s, 0, 0, -s, 0, 0}));
            auto ours = rasterize_segments(flatten_contours(contours));
            ASSERT_TRUE(ours);
            ASSERT_EQ(FT_Load_Glyph(both.ft, it->second, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER), 0);
            const FT_Bitmap& bm = both.ft->glyph->bitmap;
            // Both bitmaps by absolute pixel, the origin on the baseline, y down.
            std::map<std::pair<int, int>, std::pair<int, int>> pixels;
            for (uint32_t r = 0; r < ours->height; ++r)
                for (uint32_t col = 0; col < ours->width; ++col)
                    pixels[{ours->origin_x + int(col), ours->origin_y + int(r)}].first =
                        ours->coverage[r * ours->width + col];
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned col = 0; col < bm.width; ++col)
                    pixels[{both.ft->glyph->bitmap_left + int(col), -both.ft->glyph->bitmap_top + int(r)}].second =
                        bm.buffer[r * bm.pitch + col];
            for (const auto& [at, v] : pixels) {
                if (v.first == 0 && v.second == 0) continue;
                int d = std::abs(v.first - v.second);
                total += d;
                ++inked;
                worst = std::max(worst, d);
            }
        }
        ASSERT_GT(inked, 0);
        EXPECT_LE(total / inked, 2.0) << "mean difference per inked pixel";
        EXPECT_LE(worst, 32);
    }
}

INSTANTIATE_TEST_SUITE_P(DejaVu, AgainstFreeType, testing::ValuesIn(kFaces));

}  // namespace
#endif
