// The UI program, upload and drawing on a real driver (Mesa's llvmpipe under Xvfb):
// every vertex kind is probed with glReadPixels against colours worked out here from
// the program's formulas, to within 2/255.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/gl_test_context.h"
#include "ui/bitmap_text.h"
#include "ui/item_icon_upload.h"
#include "ui/primitives.h"
#include "ui/ui_blur.h"
#include "ui/ui_gl.h"
#include "ui/ui_renderer.h"
#include "ui_test_support.h"

namespace {

constexpr int kSide = 256;

struct Rgb {
    double r, g, b;  // 0..255
};

// The pixel at (x, y) counted from the top, as the interface counts.
GlPixel probe(const GlFunctions& gl, int x, int y) { return gl_read_pixel(gl, x, kSide - 1 - y); }

void expect_near(const GlPixel& got, Rgb want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 2.0) << where << " got " << got;
    EXPECT_NEAR(got.g, want.g, 2.0) << where << " got " << got;
    EXPECT_NEAR(got.b, want.b, 2.0) << where << " got " << got;
}

// The premultiplied over operator: source colour at its coverage over what is below.
Rgb over(Rgb below, double r, double g, double b, double alpha) {
    return {r * 255 * alpha + below.r * (1 - alpha), g * 255 * alpha + below.g * (1 - alpha),
            b * 255 * alpha + below.b * (1 - alpha)};
}

// Signed distance of a point from a rounded rectangle's edge, negative inside.
double edge_distance(double px, double py, double hw, double hh, double radius) {
    const double qx = std::abs(px) - hw + radius, qy = std::abs(py) - hh + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

void clear_to(const GlFunctions& gl, Rgb c) {
    gl.glViewport(0, 0, kSide, kSide);
    gl.glClearColor(static_cast<float>(c.r / 255), static_cast<float>(c.g / 255), static_cast<float>(c.b / 255), 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
}

void draw_all(UiDrawList& list, const GlFunctions& gl) {
    ui_finish_frame(list, gl);
    ui_draw_range(list, gl, kSide, kSide, 0, INT32_MAX);
}

GuiSprite solid_sprite(std::string name, uint64_t w, uint64_t h, const uint8_t rgba[4]) {
    GuiSprite s = test_sprite(std::move(name), w, h);
    for (size_t p = 0; p < s.pixels.size(); p += 4) std::memcpy(&s.pixels[p], rgba, 4);
    return s;
}

#define UI_GL_CONTEXT(gl)                                  \
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSide, kSide);      \
    const GlFunctions& gl = context.gl

// A 256 x 256 context and a list made in it from the sprites.
#define UI_GL_LIST(gl, list, ...)                                            \
    UI_GL_CONTEXT(gl);                                                       \
    auto list##_made = ui_renderer_new(gl, __VA_ARGS__);                     \
    ASSERT_TRUE(list##_made.ok()) << list##_made.error().message;            \
    UiDrawList& list = *list##_made

TEST(UiGl, SpritesFillsAndTheFiveBySevenFont) {
    const uint8_t orange[4] = {200, 100, 50, 255};
    UI_GL_LIST(gl, list, {solid_sprite("test/orange", 16, 16, orange)});
    const Rgb bg{0, 0, 255};
    clear_to(gl, bg);
    ui_draw_sprite(list, "test/orange", 10, 10, 32, 32, {1, 0.5f, 1, 1});
    ui_draw_sprite(list, "test/orange", 50, 10, 32, 32, {1, 1, 1, 0.5f});
    ui_fill_rect(list, 90, 10, 20, 20, {0.2f, 0.4f, 0.6f, 1});
    ui_draw_builtin_text(list, 10, 60, 4, 1, 1, 0, "I");
    draw_all(list, gl);
    expect_near(probe(gl, 20, 20), {200, 50, 50}, "tinted sprite");
    expect_near(probe(gl, 60, 20), over(bg, 200 / 255.0, 100 / 255.0, 50 / 255.0, 0.5), "half-transparent sprite");
    expect_near(probe(gl, 100, 20), {51, 102, 153}, "fill");
    // "I": rows 0E 04 ...: column 2 is set in every row, column 0 only in the top one.
    expect_near(probe(gl, 10 + 2 * 4 + 1, 60 + 3 * 4 + 1), {255, 255, 0}, "glyph texel");
    expect_near(probe(gl, 10 + 0 * 4 + 1, 60 + 3 * 4 + 1), bg, "clear glyph texel");
    // The shadow, one scale unit down and right at 0.6 black, shows beside the stem.
    expect_near(probe(gl, 10 + 3 * 4 + 1, 60 + 3 * 4 + 1), over(bg, 0, 0, 0, 0.6), "glyph shadow");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(UiGl, IconsAndGlintFromATestIconTexture) {
    const uint8_t glint[4] = {200, 100, 0, 255};
    UI_GL_LIST(gl, list, {solid_sprite("misc/enchanted_glint_item", 8, 8, glint)});
    // A 2 x 1 icon texture: left texel opaque (90, 180, 30), right texel clear.
    const uint8_t icons[8] = {90, 180, 30, 255, 0, 0, 0, 0};
    gl.glBindTexture(GL_TEXTURE_2D, list.icons_texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, icons);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_NEAREST));
    const Rgb bg{10, 10, 10};
    clear_to(gl, bg);
    const UiColor tint{1, 0.5f, 1, 1};
    // The icon: left half of the quad samples the opaque texel, the right half the clear.
    ui_append_quad(list, {0, 0, 0, 0, tint}, {64, 0, 1, 0, tint}, {0, 32, 0, 1, tint}, {64, 32, 1, 1, tint}, UiVertexKind::Icon);
    // The glint over the same icon: the mask lets it through on the left only; a glint
    // sprite of one colour makes the pattern coordinate irrelevant.
    const UiColor pattern{3, 7, 0, 1};
    ui_append_quad(list, {0, 40, 0, 0, pattern}, {64, 40, 1, 0, pattern}, {0, 72, 0, 1, pattern}, {64, 72, 1, 1, pattern},
                   UiVertexKind::Glint);
    draw_all(list, gl);
    expect_near(probe(gl, 10, 16), {90, 90, 30}, "icon texel times the tint");
    expect_near(probe(gl, 50, 16), bg, "clear icon texel");
    const double k_r = 0.75 * 200 / 255, k_g = 0.75 * 100 / 255;
    expect_near(probe(gl, 10, 56), {bg.r + k_r * k_r * 255, bg.g + k_g * k_g * 255, bg.b}, "glint adds its square");
    expect_near(probe(gl, 50, 56), bg, "glint masked by the icon");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

// Item icons rendered into the atlas and uploaded as they are first shown: a flat item
// in cell 0, a second one in cell 1, drawn through vertex kind 1; a cell not shown is
// not drawn; the same scale again draws nothing anew, a new scale draws the cells
// shown at the new size.
TEST(UiGl, ItemIconAtlasCellsAreDrawnWhenShownAtTheIconSize) {
    UI_GL_LIST(gl, list, {});
    auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        PngImage image;
        image.width = image.height = 16;
        for (int i = 0; i < 256; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
        return image;
    };
    ItemModels models;
    models.textures = {solid(200, 40, 40), solid(40, 40, 200)};
    for (uint32_t t = 0; t < 2; ++t) {
        ItemModelEntry entry;
        entry.layers = {ItemLayer{t, {1, 1, 1}}};
        models.entries.push_back(entry);
    }
    models.entries.push_back(models.entries[0]);
    models.icon_entry_count = 3;
    EXPECT_EQ(list.icon_size, 0u);
    icons_build_atlas(list, gl, models, 2);
    EXPECT_EQ(list.icon_size, 32u);
    EXPECT_EQ(list.icon_atlas_side, 256u);
    EXPECT_EQ(list.icons_per_row, 8u);

    const Rgb bg{0, 0, 0};
    // Cell g of the last upload, drawn as a 32 x 32 quad at x.
    auto draw_cell = [&](uint32_t g, float x) {
        const float side = float(list.icon_atlas_side), n = float(list.icon_size);
        const float u0 = (g % list.icons_per_row) * n / side, v0 = (g / list.icons_per_row) * n / side;
        const float u1 = u0 + n / side, v1 = v0 + n / side;
        const UiColor white{1, 1, 1, 1};
        ui_append_quad(list, {x, 0, u0, v0, white}, {x + 32, 0, u1, v0, white}, {x, 32, u0, v1, white},
                       {x + 32, 32, u1, v1, white}, UiVertexKind::Icon);
    };
    auto frame = [&] {
        ui_clear(list);
        clear_to(gl, bg);
        for (uint32_t g : {0u, 1u}) {
            draw_cell(g, 40.0f * float(g));
            icons_want(list, g);
        }
        icons_draw_wanted(list, gl, models);
        draw_all(list, gl);
    };
    frame();
    expect_near(probe(gl, 16, 16), {200, 40, 40}, "cell 0");
    expect_near(probe(gl, 56, 16), {40, 40, 200}, "cell 1");
    EXPECT_EQ(list.icon_cells, (std::vector<uint8_t>{2, 2, 0})) << "cell 2 was not shown";
    EXPECT_TRUE(list.icons_wanted.empty());

    // Same scale: nothing is rendered or uploaded, so a changed texture does not show.
    models.textures[0] = solid(20, 220, 20);
    icons_build_atlas(list, gl, models, 2.01f);
    frame();
    expect_near(probe(gl, 16, 16), {200, 40, 40}, "cell 0 kept");

    icons_build_atlas(list, gl, models, 3);
    EXPECT_EQ(list.icon_size, 48u);
    EXPECT_EQ(list.icons_per_row, 5u);
    frame();
    expect_near(probe(gl, 16, 16), {20, 220, 20}, "cell 0 rebuilt");
    expect_near(probe(gl, 56, 16), {40, 40, 200}, "cell 1 rebuilt");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(UiGl, TextAtlasTexelsArriveThroughDirtyRows) {
    UI_GL_LIST(gl, list, {});
    const Rgb bg{0, 0, 0};
    auto glyph_quad = [&](UiAtlasPlace at, float x) {
        const float s = 1.0f / 2048;
        const UiColor yellow{1, 1, 0, 1};
        ui_append_quad(list, {x, 0, at.x * s, at.y * s, yellow}, {x + 32, 0, (at.x + 4) * s, at.y * s, yellow},
                       {x, 32, at.x * s, (at.y + 4) * s, yellow}, {x + 32, 32, (at.x + 4) * s, (at.y + 4) * s, yellow},
                       UiVertexKind::Text);
    };
    const std::vector<uint8_t> half(16, 128), full(16, 255);
    const UiAtlasPlace first = *ui_text_atlas_put(list.text_atlas, half.data(), 4, 4);
    clear_to(gl, bg);
    glyph_quad(first, 0);
    draw_all(list, gl);
    expect_near(probe(gl, 16, 16), over(bg, 1, 1, 0, 128 / 255.0), "first glyph");

    // A second frame: a glyph on a new shelf far down; only its rows are uploaded.
    list.text_atlas.cursor_x = 2047;
    const UiAtlasPlace second = *ui_text_atlas_put(list.text_atlas, full.data(), 4, 4);
    ASSERT_GT(second.y, first.y);
    ui_clear(list);
    clear_to(gl, bg);
    glyph_quad(first, 0);
    glyph_quad(second, 64);
    draw_all(list, gl);
    expect_near(probe(gl, 16, 16), over(bg, 1, 1, 0, 128 / 255.0), "first glyph, second frame");
    expect_near(probe(gl, 80, 16), {255, 255, 0}, "second glyph");
    EXPECT_EQ(list.text_atlas.dirty_rows, std::nullopt);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(UiGl, RoundedRectangleEdgesAndRingWidth) {
    UI_GL_LIST(gl, list, {});
    const Rgb bg{20, 40, 60};
    clear_to(gl, bg);
    // A filled rectangle with a fractional edge and round corners, and a ring of width
    // 3 around a clear fill.
    const UiRect fill{20.25f, 10.5f, 100.5f, 60};
    const UiColor red{1, 0.2f, 0.1f, 0.9f};
    ui_draw_rounded_rect(list, fill, 12, red);
    const UiRect ring{20, 100, 120, 80};
    const UiColor green{0.1f, 0.9f, 0.3f, 1};
    ui_draw_rounded_rect_bordered(list, ring, 20, 3, green, {0, 0, 0, 0});
    draw_all(list, gl);

    int checked = 0;
    for (int y = 0; y < 190; ++y) {
        for (int x = 0; x < 150; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double alpha = 0;
            Rgb want = bg;
            if (y < 90) {
                const double d = edge_distance(px - (fill.x + fill.width / 2), py - (fill.y + fill.height / 2),
                                               fill.width / 2, fill.height / 2, 12);
                alpha = red.a * std::clamp(0.5 - d, 0.0, 1.0);
                want = over(bg, red.r, red.g, red.b, alpha);
            } else {
                const double d = edge_distance(px - 80, py - 140, 60, 40, 20);
                alpha = std::clamp(0.5 - d, 0.0, 1.0) * std::clamp(0.5 + d + 3, 0.0, 1.0);
                want = over(bg, green.r, green.g, green.b, alpha);
            }
            // Every pixel on an edge ramp, and a sample of the flat ones.
            if ((alpha > 0 && alpha < 1) || (x % 16 == 0 && y % 16 == 0)) {
                expect_near(probe(gl, x, y), want, "pixel " + std::to_string(x) + "," + std::to_string(y));
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 200);
    // The ring covers 3 pixels along its straight edges and leaves the inside clear.
    expect_near(probe(gl, 80, 100), {25.5, 229.5, 76.5}, "ring, outer pixel");
    expect_near(probe(gl, 80, 102), {25.5, 229.5, 76.5}, "ring, third pixel");
    expect_near(probe(gl, 80, 103), bg, "inside the ring");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(UiGl, MapImageClippedToItsCorners) {
    UI_GL_LIST(gl, list, {});
    const uint8_t map[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ui_upload_map_texture(list, gl, 2, 2, map);
    const GLuint texture = list.map_texture;
    ASSERT_NE(texture, 0u);
    ui_upload_map_texture(list, gl, 2, 2, map);
    EXPECT_EQ(list.map_texture, texture);  // made once
    const Rgb bg{0, 0, 0};
    clear_to(gl, bg);
    const UiPoint corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    ui_draw_map_rounded(list, {100, 100, 100, 100}, 30, corners);
    draw_all(list, gl);
    expect_near(probe(gl, 125, 125), {255, 0, 0}, "top-left texel");
    expect_near(probe(gl, 175, 125), {0, 255, 0}, "top-right texel");
    expect_near(probe(gl, 125, 175), {0, 0, 255}, "bottom-left texel");
    expect_near(probe(gl, 175, 175), {255, 255, 255}, "bottom-right texel");
    expect_near(probe(gl, 101, 101), bg, "outside the rounded corner");
    expect_near(probe(gl, 101, 150), {0, 0, 255}, "straight edge, inside");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(UiGl, InvertBlendingTurnsWhatIsBelowIntoItsComplement) {
    UI_GL_LIST(gl, list, {});
    clear_to(gl, {50, 100, 200});
    list.invert = true;
    ui_fill_rect(list, 0, 0, 32, 32, {1, 1, 1, 1});
    draw_all(list, gl);
    expect_near(probe(gl, 16, 16), {205, 155, 55}, "inverted");
    expect_near(probe(gl, 48, 16), {50, 100, 200}, "untouched");
}

TEST(UiGl, SegmentsAtMarkersAndRangeEnds) {
    UI_GL_LIST(gl, list, {});
    const Rgb bg{0, 0, 0};
    clear_to(gl, bg);
    ui_push_marker(list, UiMarkerKind::Blur);  // passed over: blur is off
    ui_fill_rect(list, 0, 0, 32, 32, {1, 0, 0, 1});
    ui_push_marker_raw(list, 7);  // an unknown kind splits nothing
    ui_push_marker(list, UiMarkerKind::PlayerPreview);
    ui_fill_rect(list, 0, 0, 32, 32, {0, 1, 0, 1});
    ui_finish_frame(list, gl);
    ASSERT_EQ(list.marker_copy.size(), 3u);
    EXPECT_EQ(list.marker_copy[2].vertex, 6u);

    int calls = 0;
    GlPixel seen;
    const UiPreviewDrawer drawer = [&](const PlayerPreview&, int32_t, int32_t) {
        ++calls;
        seen = probe(gl, 16, 16);
    };
    PlayerPreview preview;
    UiBlurState blur;
    // Not asked: the preview marker does not split, the whole list is one range.
    ui_render_with_blur(blur, gl, list, false, preview, &drawer, kSide, kSide);
    EXPECT_EQ(calls, 0);
    expect_near(probe(gl, 16, 16), {0, 255, 0}, "whole list");
    // Asked: the first segment is drawn when the preview runs, the rest after it.
    clear_to(gl, bg);
    preview.enabled = 1;
    ui_render_with_blur(blur, gl, list, false, preview, &drawer, kSide, kSide);
    EXPECT_EQ(calls, 1);
    expect_near(seen, {255, 0, 0}, "at the preview");
    expect_near(probe(gl, 16, 16), {0, 255, 0}, "after the preview");
    // No model: the marker is passed over.
    ui_render_with_blur(blur, gl, list, false, preview, nullptr, kSide, kSide);
    EXPECT_EQ(blur.ready, 0u);

    // Ranges: to INT32_MAX reaches the last uploaded vertex; an empty range changes no
    // GL state at all.
    clear_to(gl, bg);
    ui_draw_range(list, gl, kSide, kSide, 0, 6);
    expect_near(probe(gl, 16, 16), {255, 0, 0}, "first quad alone");
    ui_draw_range(list, gl, kSide, kSide, 6, INT32_MAX);
    expect_near(probe(gl, 16, 16), {0, 255, 0}, "to the end");
    gl.glDisable(GL_DEPTH_TEST);
    ui_draw_range(list, gl, kSide, kSide, 12, INT32_MAX);
    ui_draw_range(list, gl, kSide, kSide, 5, 5);
    GLint depth_test = -1;
    gl.glGetIntegerv(GL_DEPTH_TEST, &depth_test);
    EXPECT_EQ(depth_test, 0);
    // Emptying the list keeps the upload until the next finish.
    ui_clear(list);
    EXPECT_EQ(list.vertex_count, 12);
    ui_finish_frame(list, gl);
    EXPECT_EQ(list.vertex_count, 0);
    EXPECT_TRUE(list.marker_copy.empty());
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

// One row of the frame across its middle, red channel.
std::vector<int> middle_row(const GlFunctions& gl, int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, height / 2, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> row;
    for (int x = 0; x < width; ++x) row.push_back(rgba[static_cast<size_t>(x) * 4]);
    return row;
}

TEST(UiGl, BlurKeepsFlatColourAndRampsASharpEdge) {
    UI_GL_LIST(gl, list, {});
    UiBlurState blur;
    const PlayerPreview none;

    // Flat: the blurred frame is the same colour everywhere.
    clear_to(gl, {100, 150, 200});
    ui_push_marker(list, UiMarkerKind::Blur);
    ui_fill_rect(list, 0, 0, 16, 16, {1, 1, 1, 1});  // drawn after the blur, on top
    ui_finish_frame(list, gl);
    ui_render_with_blur(blur, gl, list, true, none, nullptr, kSide, kSide);
    ASSERT_EQ(blur.ready, 1u);
    EXPECT_EQ((std::pair{blur.size[0], blur.size[1]}), (std::pair<uint32_t, uint32_t>{128, 128}));
    for (int y = 20; y < kSide; y += 37)
        for (int x = 0; x < kSide; x += 23) expect_near(probe(gl, x, y), {100, 150, 200}, "flat " + std::to_string(x));
    expect_near(probe(gl, 8, 8), {255, 255, 255}, "interface after the marker");

    // A sharp edge in the middle: black left, white right.
    clear_to(gl, {0, 0, 0});
    ui_clear(list);
    ui_fill_rect(list, 128, 0, 128, kSide, {1, 1, 1, 1});
    ui_push_marker(list, UiMarkerKind::Blur);
    ui_finish_frame(list, gl);
    ui_render_with_blur(blur, gl, list, true, none, nullptr, kSide, kSide);
    const std::vector<int> row = middle_row(gl, kSide, kSide);
    for (int x = 1; x < kSide; ++x) EXPECT_GE(row[x], row[x - 1]) << "monotonic at " << x;
    // Three 7-texel box passes spread an edge by at most 9 half-size texels each way.
    for (int x = 0; x < 128 - 18 - 1; ++x) EXPECT_LE(row[x], 2) << "left of the ramp at " << x;
    for (int x = 128 + 18 + 1; x < kSide; ++x) EXPECT_GE(row[x], 253) << "right of the ramp at " << x;
    EXPECT_GT(row[124], 2);
    EXPECT_LT(row[131], 253);

    // Two blur markers in a row blur the blurred frame again: a wider ramp.
    clear_to(gl, {0, 0, 0});
    ui_clear(list);
    ui_fill_rect(list, 128, 0, 128, kSide, {1, 1, 1, 1});
    ui_push_marker(list, UiMarkerKind::Blur);
    ui_push_marker(list, UiMarkerKind::Blur);
    ui_finish_frame(list, gl);
    ui_render_with_blur(blur, gl, list, true, none, nullptr, kSide, kSide);
    const std::vector<int> twice = middle_row(gl, kSide, kSide);
    for (int x = 1; x < kSide; ++x) EXPECT_GE(twice[x], twice[x - 1]) << "monotonic at " << x;
    EXPECT_GT(twice[128 - 20], row[128 - 20]);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(UiGl, BlurOfAWindowOnePixelWide) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, 1, 64);
    const GlFunctions& gl = context.gl;
    auto made = ui_renderer_new(gl, {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    UiDrawList& list = *made;
    gl.glViewport(0, 0, 1, 64);
    gl.glClearColor(0.2f, 0.4f, 0.6f, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    ui_push_marker(list, UiMarkerKind::Blur);
    ui_finish_frame(list, gl);
    UiBlurState blur;
    ui_render_with_blur(blur, gl, list, true, PlayerPreview{}, nullptr, 1, 64);
    EXPECT_EQ((std::pair{blur.size[0], blur.size[1]}), (std::pair<uint32_t, uint32_t>{1, 32}));
    for (int y = 0; y < 64; y += 9) expect_near(gl_read_pixel(gl, 0, y), {51, 102, 153}, "row " + std::to_string(y));
    // No size: nothing is blurred and nothing fails.
    ui_blur_frame(blur, gl, 0, 64);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(UiGl, ABlurProgramThatDoesNotLinkIsTriedOnce) {
    UI_GL_CONTEXT(gl);
    UiBlurState blur;
    EXPECT_FALSE(ui_blur_prepare(blur, gl, "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }",
                                 "#version 330 core\nvoid main() { not_a_name = 1; }"));
    EXPECT_EQ(blur.failed, 1u);
    EXPECT_EQ(blur.ready, 0u);
    // From now on the blur makes no GL call at all: an empty table would crash on one.
    const GlFunctions none{};
    ui_blur_frame(blur, none, kSide, kSide);
    EXPECT_FALSE(ui_blur_prepare(blur, none, "", ""));
}

}  // namespace
