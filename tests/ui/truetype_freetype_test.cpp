// The face reader and the rasterizer checked glyph by glyph against FreeType on the
// DejaVu faces: metrics, the whole character map (also of a copy left with only its
// format 4 subtables), every outline and advance, and the coverage of Latin text at
// four sizes; on hand-made composites with scales and nesting; and the vector icons'
// polygons against FreeType's outline renderer. Without FreeType or the faces these skip.
#include <gtest/gtest.h>

#if ZARN_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "test_fonts.h"
#include "ui/glyph_raster.h"
#include "ui/truetype_face.h"
#include "ui/ui_icons.h"

namespace {

const char* const kFaces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

struct Both {
    std::vector<uint8_t> bytes;  // FreeType reads them in place
    std::optional<TtfFace> ours;
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    ~Both() {
        if (ft) FT_Done_Face(ft);
        if (library) FT_Done_FreeType(library);
    }
};

void open_bytes(std::vector<uint8_t> bytes, Both& both) {
    both.bytes = std::move(bytes);
    both.ours = ttf_parse_face(both.bytes);
    EXPECT_EQ(FT_Init_FreeType(&both.library), 0);
    EXPECT_EQ(FT_New_Memory_Face(both.library, both.bytes.data(), FT_Long(both.bytes.size()), 0, &both.ft), 0);
}

// False when the file is not installed.
bool open_both(const char* path, Both& both) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    open_bytes(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), both);
    return true;
}

// Every code point to 0x10FFFF looked up in both; the count that differ.
int character_map_differences(const TtfFace& face, FT_Face ft) {
    int differ = 0;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        auto it = face.cmap.find(c);
        FT_UInt theirs = FT_Get_Char_Index(ft, c);
        if ((it == face.cmap.end() ? 0u : it->second) != theirs && ++differ <= 5)
            ADD_FAILURE() << "code point " << c << ": " << theirs;
    }
    return differ;
}

// Pixel (x, y) → (ours, theirs).
using PixelPairs = std::map<std::pair<int, int>, std::pair<int, int>>;

// Coverage differences over the pixels either side inks.
struct CoverageDifference {
    double total = 0;
    long inked = 0;
    int worst = 0;
    int glyphs = 0;
    int glyphs_within_one = 0;  // no pixel more than one level away

    void add(const PixelPairs& pixels) {
        for (const auto& [at, v] : pixels) {
            if (v.first == 0 && v.second == 0) continue;
            int d = std::abs(v.first - v.second);
            total += d;
            ++inked;
            worst = std::max(worst, d);
        }
    }
    // Both bitmaps placed by the glyph origin on the baseline, y down.
    void add(const GlyphBitmap& ours, const FT_GlyphSlot theirs) {
        PixelPairs pixels;
        for (uint32_t r = 0; r < ours.height; ++r)
            for (uint32_t col = 0; col < ours.width; ++col)
                pixels[{ours.origin_x + int(col), ours.origin_y + int(r)}].first = ours.coverage[r * ours.width + col];
        const FT_Bitmap& bm = theirs->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col)
                pixels[{theirs->bitmap_left + int(col), -theirs->bitmap_top + int(r)}].second =
                    bm.buffer[r * bm.pitch + col];
        const int worst_before = worst;
        worst = 0;
        add(pixels);
        ++glyphs;
        if (worst <= 1) ++glyphs_within_one;
        worst = std::max(worst, worst_before);
    }
    // A lost contour, a flipped axis, a wrong origin or a point off the 1/64 grid is far
    // outside these. What remains is the curves' flattening and the rounding of 255 × a
    // where FreeType takes 256 × a.
    void expect_close(double mean, int worst_limit) const {
        ASSERT_GT(inked, 0);
        EXPECT_LE(total / inked, mean) << "mean difference per inked pixel";
        EXPECT_LE(worst, worst_limit);
    }
};

// Our outline of a glyph at px, rasterized.
std::optional<GlyphBitmap> our_bitmap(const TtfFace& face, uint16_t glyph, float px) {
    float s = px / face.units_per_em;
    std::vector<TtfContour> contours;
    if (!ttf_glyph_outline(face, glyph, 0, contours, {s, 0, 0, -s, 0, 0})) return std::nullopt;
    return rasterize_outline(contours);
}

// Contours and on-curve flags equal FreeType's unscaled outline. FreeType moves an
// outline by lsb − xMin and the reader does not, so without a given shift one x shift
// per glyph is allowed and returned. Points may differ by `tolerance` units: FreeType
// rounds the points of scaled components to whole units.
float expect_outline_as_freetype(const TtfFace& face, FT_Face ft, uint16_t g, float tolerance,
                                 std::optional<float> shift = std::nullopt) {
    SCOPED_TRACE(g);
    std::vector<TtfContour> ours;
    EXPECT_TRUE(ttf_glyph_outline(face, g, 0, ours, {}));
    EXPECT_EQ(FT_Load_Glyph(ft, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    const FT_Outline& o = ft->glyph->outline;
    EXPECT_EQ(int(ours.size()), o.n_contours);
    if (int(ours.size()) != o.n_contours) return 0;
    int p = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        EXPECT_EQ(int(ours[c].size()), o.contours[c] - p + 1);
        if (int(ours[c].size()) != o.contours[c] - p + 1) return 0;
        for (const TtfPoint& pt : ours[c]) {
            float dx = float(o.points[p].x) - pt.x;
            if (!shift) shift = std::round(dx);
            EXPECT_NEAR(dx, *shift, tolerance) << "point " << p;
            EXPECT_NEAR(float(o.points[p].y), pt.y, tolerance) << "point " << p;
            EXPECT_EQ((o.tags[p] & 1) != 0, pt.on_curve) << "point " << p;
            ++p;
        }
    }
    return shift.value_or(0);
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
    EXPECT_EQ(character_map_differences(face, both.ft), 0);
}

// The same face with its format 12 subtables moved to a platform neither reader ranks:
// both fall back to a format 4 subtable, and nothing above U+FFFF is mapped.
TEST_P(AgainstFreeType, Format4CopyMapsLikeFreeType) {
    std::vector<uint8_t> bytes = both.bytes;
    const size_t cmap = both.ours->tables.at(uint32_t{'c'} << 24 | uint32_t{'m'} << 16 | uint32_t{'a'} << 8 | 'p').offset;
    auto u16 = [&](size_t at) { return uint16_t(bytes[at] << 8 | bytes[at + 1]); };
    int moved = 0;
    for (uint16_t k = 0; k < u16(cmap + 2); ++k) {
        const size_t record = cmap + 4 + 8 * size_t{k};
        const size_t sub = cmap + (uint32_t(u16(record + 4)) << 16 | u16(record + 6));
        if (u16(sub) != 12) continue;
        bytes[record] = 0;
        bytes[record + 1] = 4;  // a custom platform
        ++moved;
    }
    ASSERT_GT(moved, 0);
    Both copy;
    open_bytes(std::move(bytes), copy);
    ASSERT_TRUE(copy.ours);
    ASSERT_TRUE(copy.ft->charmap);
    EXPECT_EQ(FT_Get_CMap_Format(copy.ft->charmap), 4);
    EXPECT_EQ(character_map_differences(*copy.ours, copy.ft), 0);
    EXPECT_TRUE(both.ours->cmap.contains(0x10300));  // only the format 12 subtable maps it
    EXPECT_FALSE(copy.ours->cmap.contains(0x10300));
}

TEST_P(AgainstFreeType, EveryOutlineAndAdvance) {
    const TtfFace& face = *both.ours;
    int shifted = 0;
    for (uint16_t g = 0; g < face.num_glyphs; ++g) {
        FT_Fixed advance = 0;
        ASSERT_EQ(FT_Get_Advance(both.ft, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance), 0);
        EXPECT_EQ(ttf_advance_width(face, g).value_or(0), advance) << g;
        const float shift = expect_outline_as_freetype(face, both.ft, g, 0);
        if (shift != 0) {
            EXPECT_LE(std::fabs(shift), 1.0f) << g;
            ++shifted;
        }
        if (HasFailure()) return;
    }
    EXPECT_LE(shifted, 32);
}

TEST_P(AgainstFreeType, CoverageOfLatinTextAtFourSizes) {
    const TtfFace& face = *both.ours;
    for (int px : {12, 16, 24, 48}) {
        SCOPED_TRACE(px);
        ASSERT_EQ(FT_Set_Pixel_Sizes(both.ft, 0, px), 0);
        CoverageDifference diff;
        for (uint32_t c = 0x20; c <= 0x24F; ++c) {
            auto it = face.cmap.find(c);
            if (it == face.cmap.end()) continue;
            auto ours = our_bitmap(face, it->second, float(px));
            ASSERT_TRUE(ours);
            ASSERT_EQ(FT_Load_Glyph(both.ft, it->second, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER), 0);
            diff.add(*ours, both.ft->glyph);
        }
        diff.expect_close(1.25, 24);
        // Both on the same grid, a good share of the glyphs (16-30% of them at these
        // sizes) come out within one level everywhere; off the grid it was 1-6%.
        EXPECT_GE(diff.glyphs_within_one * 100, diff.glyphs * 12);
    }
}

INSTANTIATE_TEST_SUITE_P(DejaVu, AgainstFreeType, testing::ValuesIn(kFaces));

// DejaVu's composites use neither scales nor nesting under a scaled parent: these
// hand-made ones do, with byte and word offsets. Glyph 7 (point matching) is left out:
// the reader does not match points.
TEST(AgainstFreeTypeComposites, ScaledAndNestedComponents) {
    Both both;
    open_bytes(test_font_bytes("composites.ttf"), both);
    ASSERT_TRUE(both.ours);
    for (uint16_t g = 3; g <= 6; ++g) expect_outline_as_freetype(*both.ours, both.ft, g, 1.0f, 0.0f);
    for (int px : {24, 48}) {
        SCOPED_TRACE(px);
        ASSERT_EQ(FT_Set_Pixel_Sizes(both.ft, 0, px), 0);
        CoverageDifference diff;
        for (uint16_t g = 3; g <= 6; ++g) {
            auto ours = our_bitmap(*both.ours, g, float(px));
            ASSERT_TRUE(ours);
            ASSERT_EQ(FT_Load_Glyph(both.ft, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER), 0);
            diff.add(*ours, both.ft->glyph);
        }
        diff.expect_close(1.25, 24);
    }
}

// FreeType's outline renderer (non-zero fill) over polygons given in bitmap pixels
// (y down), into a side x side bitmap.
std::vector<uint8_t> freetype_fill(FT_Library library, const std::vector<RasterPolygon>& polygons, uint32_t side) {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    for (const RasterPolygon& polygon : polygons) {
        if (polygon.empty()) continue;
        for (const RasterPoint& p : polygon) {
            points.push_back({FT_Pos(std::lround(p.x * 64)), FT_Pos(std::lround((float(side) - p.y) * 64))});
            tags.push_back(FT_CURVE_TAG_ON);
        }
        ends.push_back(short(points.size() - 1));
    }
    std::vector<uint8_t> out(size_t{side} * side, 0);
    if (points.empty()) return out;
    FT_Outline outline{};
    outline.n_points = short(points.size());
    outline.n_contours = short(ends.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    outline.flags = FT_OUTLINE_NONE;
    FT_Bitmap bitmap{};
    bitmap.rows = side;
    bitmap.width = side;
    bitmap.pitch = int(side);
    bitmap.buffer = out.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    EXPECT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
    return out;
}

// Every icon's polygons, the union and each ring merged by the larger coverage as the
// icon branch does, rendered by FreeType and compared pixel by pixel with ours.
TEST(AgainstFreeTypeIcons, EveryIconAtFourSizes) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::vector<uint32_t> icons;
    for (uint32_t c = 0xF000; c <= 0xF017; ++c) icons.push_back(c);
    for (uint32_t c = 0xF100; c <= 0xF13F; ++c) icons.push_back(c);
    for (float px : {12.0f, 16.0f, 24.0f, 48.0f}) {
        SCOPED_TRACE(px);
        CoverageDifference all;
        for (uint32_t c : icons) {
            auto shapes = ui_icon_shapes(c, px);
            auto ours = ui_icon_bitmap(c, px);
            ASSERT_TRUE(shapes && ours) << c;
            std::vector<uint8_t> theirs = freetype_fill(library, shapes->union_polygons, shapes->side);
            for (const auto& ring : shapes->rings) {
                std::vector<uint8_t> r = freetype_fill(library, ring, shapes->side);
                for (size_t i = 0; i < r.size(); ++i) theirs[i] = std::max(theirs[i], r[i]);
            }
            PixelPairs pixels;
            for (uint32_t i = 0; i < ours->coverage.size(); ++i)
                pixels[{int(i % ours->side), int(i / ours->side)}] = {ours->coverage[i], theirs[i]};
            CoverageDifference one;
            one.add(pixels);
            EXPECT_LE(one.worst, 8) << "icon " << std::hex << c;
            all.add(pixels);
        }
        all.expect_close(1.0, 8);
    }
    FT_Done_FreeType(library);
}

}  // namespace
#endif
