// World text on any input: any bytes as the text (broken UTF-8, codes cut short, "#"
// with anything after it), any styles of a run, a glyph map with odd glyphs (missing
// pages, zero sizes, huge advances). Measuring and laying out never crash, lists hold
// whole quads, a run lays out at most its character limit, and the measured width
// equals the pen's travel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/fuzz_agree.h"
#include "render/text3d.h"

int world_text_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    Text3dRenderer text;
    TextAtlasLayout& atlas = text.layout;
    atlas.page_origins = {{0, 4}};
    atlas.atlas_width = 256;
    atlas.atlas_height = 260;
    const uint8_t glyph_count = data[0] & 7;
    size_t at = 1;
    for (uint8_t i = 0; i < glyph_count && at + 3 <= size; ++i, at += 3) {
        BitmapGlyph g;
        g.advance = float(data[at + 1] & 15);
        g.width = data[at + 2] & 15;
        g.height = 8;
        g.page = data[at + 2] >> 6;  // pages 1..3 are missing
        atlas.glyphs[uint32_t(data[at])] = g;
    }
    if (at >= size) return 0;
    const uint8_t styles = data[at++];
    const std::string body(reinterpret_cast<const char*>(data + at), size - at);

    WorldTextRun run;
    run.text = body;
    run.shadow = styles & 1;
    run.glow = styles & 2;
    run.background = styles & 4;
    run.see_through = styles & 8;
    run.has_rect = styles & 16;
    text3d_layout_runs(text, std::span(&run, 1));
    size_t floats = 0;
    for (const auto& list : text.lists) {
        agree(list.size() % (6 * kTextVertexFloats) == 0);
        floats += list.size();
    }
    // Per character at most two glyph quads and two lines, for each of the ten layouts.
    agree(floats <= (kWorldTextCharLimit * 4 * 10 + 1) * 6 * kTextVertexFloats);

    std::vector<float> out;
    TextLayoutContext cx;
    cx.atlas = &atlas;
    cx.out = &out;
    font_layout_text_3d(body, cx);
    const float width = font_measure_text(atlas.glyphs, body);
    agree(width >= 0);
    agree(width == cx.pen_x);
    return 0;
}
