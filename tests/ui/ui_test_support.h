// Small helpers of the interface tests: lists made without a context, vertices read
// back as records, and a bitmap font fixture whose glyphs are easy to tell apart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/draw_list.h"
#include "ui/sprite_atlas.h"

struct TestVertex {
    float x, y, u, v, r, g, b, a, kind, s0, s1, s2;
};

inline std::vector<TestVertex> test_vertices(const UiDrawList& list, size_t first_vertex = 0) {
    std::vector<TestVertex> out;
    for (size_t i = first_vertex * kUiVertexFloats; i + kUiVertexFloats <= list.vertices.size(); i += kUiVertexFloats) {
        const float* f = list.vertices.data() + i;
        out.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]});
    }
    return out;
}

// One quad reduced to its rectangle: top-left and bottom-right corners and their uv.
struct TestQuad {
    float left, top, right, bottom;
    float u0, v0, u1, v1;
    float r, g, b, a;
    float kind;
};

inline std::vector<TestQuad> test_quads(const UiDrawList& list) {
    std::vector<TestQuad> out;
    const std::vector<TestVertex> v = test_vertices(list);
    for (size_t q = 0; q + 6 <= v.size(); q += 6) {
        const TestVertex& tl = v[q];
        const TestVertex& br = v[q + 4];
        out.push_back({tl.x, tl.y, br.x, br.y, tl.u, tl.v, br.u, br.v, tl.r, tl.g, tl.b, tl.a, tl.kind});
    }
    return out;
}

inline GuiSprite test_sprite(std::string name, uint64_t width, uint64_t height, uint8_t fill = 200) {
    GuiSprite s;
    s.name = std::move(name);
    s.width = width;
    s.height = height;
    s.pixels.assign(width * height * 4, fill);
    return s;
}

inline UiDrawList test_list(const std::vector<GuiSprite>& sprites = {}) {
    return ui_draw_list_from_atlas(sprite_atlas_build(sprites));
}

// A font on one 128x128 page "font/page": glyph advance = width + 1; 'A' 5 wide at
// (0, 0), 'B' 4 wide at (8, 0), '?' 5 wide at (16, 0), ' ' empty with advance 4,
// 'i' 1 wide at (24, 0). Cells are 8 high; ascent 7 (y offset 0), scale 1.
inline BitmapFontData test_font_data() {
    BitmapFontData data;
    data.page_names = {"font/page"};
    auto glyph = [](uint16_t u, uint8_t width, float advance) {
        BitmapGlyph g;
        g.u = u;
        g.v = 0;
        g.width = width;
        g.height = 8;
        g.advance = advance;
        return g;
    };
    data.glyphs[U'A'] = glyph(0, 5, 6);
    data.glyphs[U'B'] = glyph(8, 4, 5);
    data.glyphs[U'?'] = glyph(16, 5, 6);
    data.glyphs[U' '] = glyph(0, 0, 4);
    data.glyphs[U'i'] = glyph(24, 1, 2);
    return data;
}

inline UiDrawList test_list_with_font() {
    UiDrawList list = test_list({test_sprite("font/page", 128, 128)});
    ui_set_bitmap_font(list, test_font_data());
    return list;
}

#define SECTION "\xC2\xA7"
