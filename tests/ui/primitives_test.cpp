/*
 * Checks the drawing primitives by reading back the vertices they append to a UiDrawList. Sprite
 * and fill tests turn each quad into a destination and a source rectangle through quads_in_pixels.
 * Tests of rounded shapes and the slider use shapes, which also reads the alpha, the kind and the
 * three shape values that a vertex carries. Both readers depend on the six-vertex corner order
 * that the first test pins down. Tables of cases share one list and empty its vertices before each
 * draw, so a case sees its own quads alone.
 */
#include "ui/primitives.h"

#include "ui_test_support.h"

namespace {

using Quad = std::vector<float>;  // left, top, right, bottom, then source in atlas pixels

// Each quad as its destination rectangle and source rectangle in atlas pixels.
std::vector<Quad> quads_in_pixels(const UiDrawList& list) {
    std::vector<Quad> out;
    // Both u and v are fractions of the atlas side, so one factor turns them back into texels: u
    // 0.5 in an atlas of side 1024 is column 512.
    const float side = static_cast<float>(list.atlas_side);
    for (const TestQuad& q : test_quads(list))
        out.push_back({q.left, q.top, q.right, q.bottom, q.u0 * side, q.v0 * side, q.u1 * side, q.v1 * side});
    return out;
}

TEST(Primitives, QuadsAreTwoTrianglesInCornerOrder) {
    UiDrawList list = test_list();
    // The points go in as top-left, top-right, bottom-left, bottom-right. No two share an x or a
    // y, so a swapped corner cannot go unnoticed.
    ui_push_quad(list, {1, 2}, {11, 3}, {0, 20}, {12, 22}, {0, 0, 512, 1024}, {0.1f, 0.2f, 0.3f, 0.4f});
    const std::vector<TestVertex> v = test_vertices(list);
    ASSERT_EQ(v.size(), 6u);
    // The triangles are corners 0, 1, 2 and 1, 3, 2, which share the edge from top-right to
    // bottom-left. The source's right edge at 512 becomes u 0.5 and its bottom at 1024 becomes v
    // 1.
    const float want[6][4] = {{1, 2, 0, 0}, {11, 3, 0.5f, 0}, {0, 20, 0, 1}, {11, 3, 0.5f, 0}, {12, 22, 0.5f, 1}, {0, 20, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ((std::vector<float>{v[i].x, v[i].y, v[i].u, v[i].v}), (std::vector<float>(want[i], want[i] + 4))) << i;
        // A plain textured quad has kind 0 and leaves the three shape values at 0. The colour is
        // the same on all six vertices.
        EXPECT_EQ((std::vector<float>{v[i].r, v[i].g, v[i].b, v[i].a, v[i].kind, v[i].s0, v[i].s1, v[i].s2}),
                  (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 0, 0}));
    }
}

TEST(Primitives, SpritePieces) {
    // Sprite "s" 20 x 10 at (0, 64); "n" 9 x 9 at (21, 64).
    UiDrawList list = test_list({test_sprite("s", 20, 10), test_sprite("n", 9, 9)});
    struct Case {
        const char* what;
        // Draw calls that give no result are wrapped to return true, so that they fit the same
        // table as those that report whether the sprite is known.
        std::function<bool(UiDrawList&)> draw;
        bool result;
        std::vector<Quad> quads;
    };
    const UiColor white;
    // Sources are offset by the sprite's place: region (2, 3, 4, 5) of "s" starts at row 64 + 3 =
    // 67 and ends at column 6, row 72. Fraction 0.125 of 20 columns is 2.5, rounded to 3, and
    // scale 2 makes that 6 pixels wide, from 1 to 7. In the nine-slice, insets 3 and 2 at scale 2
    // give borders of 6 and 4 pixels, so the 30 x 16 target splits at x 16 and 34 and at y 24 and
    // 32, while the source splits at 24 and 27 and at 66 and 71. Pieces come row by row, and those
    // without area are dropped.
    const Case cases[] = {
        {"whole sprite", [&](UiDrawList& l) { ui_draw_sprite(l, "s", 5, 6, 40, 20, white); return true; }, true,
         {{5, 6, 45, 26, 0, 64, 20, 74}}},
        {"unknown sprite", [&](UiDrawList& l) { ui_draw_sprite(l, "x", 5, 6, 40, 20, white); return true; }, true, {}},
        {"region", [&](UiDrawList& l) { return ui_draw_sprite_region(l, "s", {2, 3, 4, 5}, {0, 0, 8, 10}, white); },
         true, {{0, 0, 8, 10, 2, 67, 6, 72}}},
        {"region of unknown sprite", [&](UiDrawList& l) { return ui_draw_sprite_region(l, "x", {0, 0, 1, 1}, {0, 0, 1, 1}, white); },
         false, {}},
        {"empty region is known but draws nothing",
         [&](UiDrawList& l) { return ui_draw_sprite_region(l, "s", {0, 0, 0, 5}, {0, 0, 8, 10}, white); }, true, {}},
        {"fraction 0", [&](UiDrawList& l) { ui_draw_sprite_fraction(l, "s", 0, 0, 2, 0); return true; }, true, {}},
        {"fraction below 0", [&](UiDrawList& l) { ui_draw_sprite_fraction(l, "s", 0, 0, 2, -1); return true; }, true, {}},
        {"fraction 2.5 columns round to 3", [&](UiDrawList& l) { ui_draw_sprite_fraction(l, "s", 1, 1, 2, 0.125f); return true; },
         true, {{1, 1, 7, 21, 0, 64, 3, 74}}},
        {"fraction above 1 is the whole sprite", [&](UiDrawList& l) { ui_draw_sprite_fraction(l, "s", 0, 0, 2, 7); return true; },
         true, {{0, 0, 40, 20, 0, 64, 20, 74}}},
        {"nine-slice", [&](UiDrawList& l) { return ui_draw_sprite_nine_slice(l, "n", {10, 20, 30, 16}, 2, {3, 2, 3, 2}, white); },
         true,
         {{10, 20, 16, 24, 21, 64, 24, 66}, {16, 20, 34, 24, 24, 64, 27, 66}, {34, 20, 40, 24, 27, 64, 30, 66},
          {10, 24, 16, 32, 21, 66, 24, 71}, {16, 24, 34, 32, 24, 66, 27, 71}, {34, 24, 40, 32, 27, 66, 30, 71},
          {10, 32, 16, 36, 21, 71, 24, 73}, {16, 32, 34, 36, 24, 71, 27, 73}, {34, 32, 40, 36, 27, 71, 30, 73}}},
        {"nine-slice as high as its borders has no middle row",
         [&](UiDrawList& l) { return ui_draw_sprite_nine_slice(l, "n", {0, 0, 30, 8}, 2, {3, 2, 3, 2}, white); }, true,
         {{0, 0, 6, 4, 21, 64, 24, 66}, {6, 0, 24, 4, 24, 64, 27, 66}, {24, 0, 30, 4, 27, 64, 30, 66},
          {0, 4, 6, 8, 21, 71, 24, 73}, {6, 4, 24, 8, 24, 71, 27, 73}, {24, 4, 30, 8, 27, 71, 30, 73}}},
        {"nine-slice with insets 0 is the middle piece alone",
         [&](UiDrawList& l) { return ui_draw_sprite_nine_slice(l, "n", {0, 0, 30, 8}, 2, {0, 0, 0, 0}, white); }, true,
         {{0, 0, 30, 8, 21, 64, 30, 73}}},
        {"nine-slice of unknown sprite",
         [&](UiDrawList& l) { return ui_draw_sprite_nine_slice(l, "x", {0, 0, 30, 8}, 2, {1, 1, 1, 1}, white); }, false, {}},
    };
    for (const Case& c : cases) {
        // Only the vertices go; the list keeps its sprite places, which the next case needs.
        list.vertices.clear();
        EXPECT_EQ(c.draw(list), c.result) << c.what;
        EXPECT_EQ(quads_in_pixels(list), c.quads) << c.what;
    }
}

TEST(Primitives, FillsSampleTheSolidPatch) {
    UiDrawList list = test_list();
    ui_fill_rect(list, 3, 4, 10, 2, {1, 0, 0, 0.5f});
    // The source lies inside the cell of glyph 61, the solid block at (104, 24) that is 5 x 7
    // texels. It stays one texel away from each edge of that block, so the fill takes its colour
    // from white texels alone.
    EXPECT_EQ(quads_in_pixels(list), (std::vector<Quad>{{3, 4, 13, 6, 105, 25, 108, 30}}));
}

// Shape quads as (left, top, right, bottom, u at top-left, v at top-left, kind, shape).
std::vector<std::vector<float>> shapes(const UiDrawList& list) {
    std::vector<std::vector<float>> out;
    const std::vector<TestVertex> v = test_vertices(list);
    // Six vertices make one quad; in their corner order the first is the top-left and the fifth,
    // at q + 4, the bottom-right.
    for (size_t q = 0; q + 6 <= v.size(); q += 6) {
        const TestVertex& tl = v[q];
        const TestVertex& br = v[q + 4];
        // Shape quads carry the offset from the shape's centre in u and v instead of an atlas
        // place, so opposite corners must be exact negatives.
        EXPECT_EQ(br.u, -tl.u);
        EXPECT_EQ(br.v, -tl.v);
        // Callers use these positions: 0 to 3 are the rectangle, 6 is the alpha, 7 the kind and 8
        // to 10 the half width, half height and radius. For a ring, position 10 holds the border
        // width as well.
        out.push_back({tl.x, tl.y, br.x, br.y, tl.u, tl.v, tl.a, tl.kind, tl.s0, tl.s1, tl.s2});
    }
    return out;
}

TEST(Primitives, RoundedRectanglesAndRings) {
    UiDrawList list = test_list();
    struct Case {
        const char* what;
        std::function<void(UiDrawList&)> draw;
        std::vector<std::vector<float>> quads;
    };
    // The fill's alpha picks the way a border is drawn: opaque red gives a full border rectangle
    // beneath the fill, half gives a ring plus the fill, and clear gives the ring alone.
    const UiColor red{1, 0, 0, 1}, half{0, 0, 1, 0.5f}, clear{0, 0, 0, 0};
    // The quad reaches half a pixel past the shape: x 10 to 50 becomes 9.5 to 50.5, so u starts at
    // -20.5 while the half width stays 20. Kind 4 is a filled shape and kind 5 a ring, whose last
    // value is 1000 times the whole border width plus the radius: width 2.4 and radius 6 give
    // 2006. The ring's width is held to 1 to 50, but the fill is inset by the width as given, so
    // 2.4 leaves a half width of 17.6 and a radius of 3.6.
    const Case cases[] = {
        {"half a pixel of margin", [&](UiDrawList& l) { ui_draw_rounded_rect(l, {10, 20, 40, 10}, 3, red); },
         {{9.5f, 19.5f, 50.5f, 30.5f, -20.5f, -5.5f, 1, 4, 20, 5, 3}}},
        {"radius beyond half the smaller side makes a pill", [&](UiDrawList& l) { ui_draw_rounded_rect(l, {0, 0, 40, 10}, 99, red); },
         {{-0.5f, -0.5f, 40.5f, 10.5f, -20.5f, -5.5f, 1, 4, 20, 5, 5}}},
        {"negative radius is square", [&](UiDrawList& l) { ui_draw_rounded_rect(l, {0, 0, 40, 10}, -4, red); },
         {{-0.5f, -0.5f, 40.5f, 10.5f, -20.5f, -5.5f, 1, 4, 20, 5, 0}}},
        {"nothing for no width, no height or no alpha",
         [&](UiDrawList& l) {
             ui_draw_rounded_rect(l, {0, 0, 0, 10}, 1, red);
             ui_draw_rounded_rect(l, {0, 0, 10, -1}, 1, red);
             ui_draw_rounded_rect(l, {0, 0, 10, 10}, 1, clear);
         },
         {}},
        {"opaque fill: whole border rectangle, then the fill",
         [&](UiDrawList& l) { ui_draw_rounded_rect_bordered(l, {0, 0, 40, 20}, 6, 2, half, red); },
         {{-0.5f, -0.5f, 40.5f, 20.5f, -20.5f, -10.5f, 0.5f, 4, 20, 10, 6},
          {1.5f, 1.5f, 38.5f, 18.5f, -18.5f, -8.5f, 1, 4, 18, 8, 4}}},
        {"translucent fill: a ring of the border width",
         [&](UiDrawList& l) { ui_draw_rounded_rect_bordered(l, {0, 0, 40, 20}, 6, 2.4f, red, half); },
         {{-0.5f, -0.5f, 40.5f, 20.5f, -20.5f, -10.5f, 1, 5, 20, 10, 2006},
          {1.9f, 1.9f, 38.1f, 18.1f, -18.1f, -8.1f, 0.5f, 4, 17.6f, 7.6f, 3.6f}}},
        {"clear fill: the ring alone", [&](UiDrawList& l) { ui_draw_rounded_rect_bordered(l, {0, 0, 40, 20}, 6, 3, red, clear); },
         {{-0.5f, -0.5f, 40.5f, 20.5f, -20.5f, -10.5f, 1, 5, 20, 10, 3006}}},
        {"border width 0 still rings one pixel",
         [&](UiDrawList& l) { ui_draw_rounded_rect_bordered(l, {0, 0, 40, 20}, 6, 0, red, half); },
         {{-0.5f, -0.5f, 40.5f, 20.5f, -20.5f, -10.5f, 1, 5, 20, 10, 1006},
          {-0.5f, -0.5f, 40.5f, 20.5f, -20.5f, -10.5f, 0.5f, 4, 20, 10, 6}}},
        {"border width above 50 rings 50", [&](UiDrawList& l) { ui_draw_rounded_rect_bordered(l, {0, 0, 400, 200}, 6, 80, red, clear); },
         {{-0.5f, -0.5f, 400.5f, 200.5f, -200.5f, -100.5f, 1, 5, 200, 100, 50006}}},
    };
    for (const Case& c : cases) {
        list.vertices.clear();
        c.draw(list);
        const auto got = shapes(list);
        // This has to stop the test on a mismatch, because the loops below index the expected
        // quads by the position in got.
        ASSERT_EQ(got.size(), c.quads.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            for (size_t k = 0; k < got[i].size(); ++k) EXPECT_NEAR(got[i][k], c.quads[i][k], 1e-4) << c.what << " quad " << i << " field " << k;
    }
}

TEST(Primitives, MapImageCarriesItsCoordinatesInTheColour) {
    UiDrawList list = test_list();
    // Same corner order as ui_push_quad: top-left, top-right, bottom-left, bottom-right.
    const UiPoint corners[4] = {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}};
    // Radius 50 is more than half the smaller side, so it comes back as 32 / 2 = 16.
    ui_draw_map_rounded(list, {10, 10, 64, 32}, 50, corners);
    const std::vector<TestVertex> v = test_vertices(list);
    ASSERT_EQ(v.size(), 6u);
    const int corner_of_vertex[6] = {0, 1, 2, 1, 3, 2};
    // Position, then offset from the centre (42, 26). Unlike the rounded rectangles, this quad has
    // no half-pixel margin: x runs from 10 to exactly 74.
    const float pos[4][4] = {{10, 10, -32, -16}, {74, 10, 32, -16}, {10, 42, -32, 16}, {74, 42, 32, 16}};
    for (int i = 0; i < 6; ++i) {
        const int c = corner_of_vertex[i];
        EXPECT_EQ((std::vector<float>{v[i].x, v[i].y, v[i].u, v[i].v}), (std::vector<float>(pos[c], pos[c] + 4)));
        // Red and green hold the corner's map coordinates, which leaves no room for a tint; blue
        // is 0 and alpha 1. Kind 6 marks the quad, followed by the half size and the radius.
        EXPECT_EQ((std::vector<float>{v[i].r, v[i].g, v[i].b, v[i].a, v[i].kind, v[i].s0, v[i].s1, v[i].s2}),
                  (std::vector<float>{corners[c].x, corners[c].y, 0, 1, 6, 32, 16, 16}));
    }
}

TEST(Primitives, FlatSlider) {
    UiDrawList list = test_list();
    // Layout points are scaled by 1.5, moved by (100.25, 50) and rounded to whole pixels: x 10
    // gives 115.25, so 115. The quarter pixel makes the rounding visible.
    const AddonLayout layout{1.5f, 100.25f, 50};
    // Rectangle (10, 20, 100, 8): c = 24.
    ui_draw_flat_slider(list, layout, {10, 20, 100, 8}, 0.5f);
    auto got = shapes(list);
    // Quads come in drawing order: track, filled part, knob. The knob is last and so lies on top.
    ASSERT_EQ(got.size(), 3u);
    // Track from (115, 83) to (265, 89): 150 x 6, radius round(3) = 3.
    EXPECT_EQ((std::vector<float>{got[0][0], got[0][1], got[0][2], got[0][3], got[0][10]}),
              (std::vector<float>{114.5f, 82.5f, 265.5f, 89.5f, 3}));
    EXPECT_NEAR(got[0][6], 1, 0);
    // Filled to layout x 60: pixel 190.
    EXPECT_EQ((std::vector<float>{got[1][0], got[1][2]}), (std::vector<float>{114.5f, 190.5f}));
    // Knob (52, 16)-(68, 32): pixels (178, 74)-(202, 98), radius round(12) = 12.
    EXPECT_EQ((std::vector<float>{got[2][0], got[2][1], got[2][2], got[2][3], got[2][10]}),
              (std::vector<float>{177.5f, 73.5f, 202.5f, 98.5f, 12}));

    // Below 0: no filled part, the knob centred on the track's left end.
    list.vertices.clear();
    // The value is held at 0, so the knob's centre is at layout x 10. Its edges 2 and 18 map to
    // pixels 103 and 127, and the margin widens them to 102.5 and 127.5.
    ui_draw_flat_slider(list, layout, {10, 20, 100, 8}, -1);
    got = shapes(list);
    // With the filled part gone, the knob moves up to index 1.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ((std::vector<float>{got[1][0], got[1][2]}), (std::vector<float>{102.5f, 127.5f}));
}

}  // namespace
