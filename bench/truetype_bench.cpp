// TrueType text: an uncached glyph (outline, flatten, rasterize) at 12, 16, 24 and 48 px
// beside FreeType's unhinted load and render of the same glyphs (aim: as fast), loading
// the three system faces as the first text does (aim: under 5 ms), and a cached
// character of ui_draw_text in nanoseconds.
//
// Run from a build folder: build-*/truetype_bench. Needs the DejaVu faces
// (fonts-dejavu-core) and FreeType (libfreetype-dev), both only for the benchmark.
#include "bench_check.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/glyph_raster.h"
#include "ui/sprite_atlas.h"
#include "ui/system_font_text.h"
#include "ui/system_fonts.h"
#include "ui/truetype_face.h"

namespace {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const TtfFace& our_face() {
    static const TtfFace face = [] {
        std::ifstream in(kRegular, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::optional<TtfFace> parsed = ttf_parse_face(std::move(bytes));
        if (!parsed) bench_fail(std::string("no face in ") + kRegular);
        return std::move(*parsed);
    }();
    return face;
}

FT_Face freetype_face() {
    static FT_Library library = nullptr;
    static FT_Face face = nullptr;
    if (!face && (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kRegular, 0, &face) != 0))
        bench_fail("FreeType could not open the face");
    return face;
}

// The glyphs of printable ASCII: what interface text mostly is.
const std::vector<uint16_t>& ascii_glyphs() {
    static const std::vector<uint16_t> glyphs = [] {
        std::vector<uint16_t> out;
        for (uint32_t c = 0x21; c < 0x7F; ++c) out.push_back(our_face().cmap.at(c));
        return out;
    }();
    return glyphs;
}

std::optional<GlyphBitmap> our_bitmap(uint16_t glyph, float px) {
    const TtfFace& face = our_face();
    const float s = px / face.units_per_em;
    // As the interface's text does: one contour list kept for glyph after glyph.
    thread_local std::vector<TtfContour> contours;
    contours.clear();
    if (!ttf_glyph_outline(face, glyph, 0, contours, {s, 0, 0, -s, 0, 0})) return std::nullopt;
    return rasterize_outline(contours);
}

size_t our_glyph(uint16_t glyph, float px) {
    std::optional<GlyphBitmap> bitmap = our_bitmap(glyph, px);
    return bitmap ? bitmap->coverage.size() : 0;
}

size_t freetype_glyph(FT_Face face, uint16_t glyph) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0) return 0;
    return size_t{face->glyph->bitmap.rows} * face->glyph->bitmap.width;
}

void BM_UncachedGlyph(benchmark::State& state) {
    const float px = float(state.range(0));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(our_glyph(ascii_glyphs()[i++ % ascii_glyphs().size()], px));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_UncachedGlyph)->Arg(12)->Arg(16)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_UncachedGlyphFreeType(benchmark::State& state) {
    FT_Face face = freetype_face();
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(state.range(0)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(freetype_glyph(face, ascii_glyphs()[i++ % ascii_glyphs().size()]));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_UncachedGlyphFreeType)->Arg(12)->Arg(16)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

// What the first text of a run pays: the three faces read and parsed.
void BM_LoadSystemFaces(benchmark::State& state) {
    for (auto _ : state) {
        SystemFonts fonts = font_load_system_faces();
        if (!fonts.faces[0]) state.SkipWithError("no regular face");
        benchmark::DoNotOptimize(fonts.faces[0]);
    }
}
BENCHMARK(BM_LoadSystemFaces)->Unit(benchmark::kMillisecond);

// A steady interface: every character already in the cache, one map look-up and a quad
// each. Reported per character.
void BM_CachedTextCharacter(benchmark::State& state) {
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
    const std::string text = "Minimap: zoom 2x, 128 blocks  (Alt+M)";
    const UiColor white{1, 1, 1, 1};
    ui_draw_text(list, 10, 10, 16, 0, white, text);
    for (auto _ : state) {
        ui_clear(list);
        benchmark::DoNotOptimize(ui_draw_text(list, 10, 10, 16, 0, white, text));
    }
    state.SetItemsProcessed(int64_t(state.iterations() * text.size()));
    state.counters["ns_per_character"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CachedTextCharacter);

// Coverage at pixel (x, y) relative to the glyph origin, y down; 0 outside the bitmap.
int our_level(const GlyphBitmap& b, int x, int y) {
    x -= b.origin_x, y -= b.origin_y;
    if (x < 0 || y < 0 || x >= int(b.width) || y >= int(b.height)) return 0;
    return b.coverage[size_t(y) * b.width + size_t(x)];
}

int freetype_level(const FT_GlyphSlot g, int x, int y) {
    x -= g->bitmap_left, y += g->bitmap_top;
    if (x < 0 || y < 0 || x >= int(g->bitmap.width) || y >= int(g->bitmap.rows)) return 0;
    return g->bitmap.buffer[y * g->bitmap.pitch + x];
}

// Before timing, at every timed size: both draw every glyph, within the FreeType tests'
// distance (mean difference per inked pixel at most 1.25 levels, none above 24), so
// neither side is timed on glyphs it skips or draws differently.
void check_same() {
    FT_Face face = freetype_face();
    for (int px : {12, 16, 24, 48}) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
        double total = 0;
        long inked = 0;
        for (uint16_t glyph : ascii_glyphs()) {
            const std::string which = "glyph " + std::to_string(glyph) + " at " + std::to_string(px) + " px";
            std::optional<GlyphBitmap> ours = our_bitmap(glyph, float(px));
            bench_require(ours && !ours->coverage.empty(), "ours made no bitmap for " + which);
            bench_require(freetype_glyph(face, glyph) > 0, "FreeType made no bitmap for " + which);
            const FT_GlyphSlot theirs = face->glyph;
            const int left = std::min(ours->origin_x, theirs->bitmap_left);
            const int top = std::min(ours->origin_y, -theirs->bitmap_top);
            const int right = std::max(ours->origin_x + int(ours->width), theirs->bitmap_left + int(theirs->bitmap.width));
            const int bottom = std::max(ours->origin_y + int(ours->height), -theirs->bitmap_top + int(theirs->bitmap.rows));
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    const int a = our_level(*ours, x, y), b = freetype_level(theirs, x, y);
                    if (a == 0 && b == 0) continue;
                    bench_require(std::abs(a - b) <= 24, "coverage of " + which);
                    total += std::abs(a - b);
                    ++inked;
                }
            }
        }
        bench_require(inked > 0 && total / double(inked) <= 1.25, "mean coverage at " + std::to_string(px) + " px");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
