// The CPU icon atlas: its layout, flat items from their layers, block items through the
// software rasteriser with depth and side lighting, and cells that stay empty.
#include <gtest/gtest.h>

#include <cmath>

#include "gamedata/item_icon_atlas.h"
#include "support/test_jar.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

PngImage image(uint32_t w, uint32_t h, const std::function<Rgba(uint32_t, uint32_t)>& pixel) {
    PngImage out{{}, w, h};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const Rgba p = pixel(x, y);
            out.rgba.insert(out.rgba.end(), p.begin(), p.end());
        }
    return out;
}

Rgba at(const ItemIconAtlas& atlas, uint32_t x, uint32_t y) {
    const uint8_t* p = atlas.rgba.data() + (size_t{y} * atlas.side + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

ItemModelEntry layers(std::vector<ItemLayer> list) {
    ItemModelEntry entry;
    entry.layers = std::move(list);
    return entry;
}

// The face of the unit cube at z = 1, looking at the viewer, with the whole texture on it.
ItemQuad south_face(uint32_t texture, float z = 1.0f) {
    return ItemQuad{{{{0, 0}, {0, 16}, {16, 16}, {16, 0}}}, {{{0, 1, z}, {0, 0, z}, {1, 0, z}, {1, 1, z}}}, texture, {1, 1, 1}};
}

ItemModelEntry quads(std::vector<ItemQuad> list, bool side_light = false) {
    ItemModelEntry entry;
    entry.kind = ItemModelKind::Quads;
    entry.quads = std::move(list);
    entry.gui_light_side = side_light;
    return entry;
}

ItemModels table(std::vector<PngImage> textures, std::vector<std::optional<ItemModelEntry>> entries) {
    ItemModels models;
    models.textures = std::move(textures);
    models.icon_entry_count = static_cast<uint32_t>(entries.size());
    models.entries = std::move(entries);
    return models;
}

TEST(ItemIconAtlas, SizesAndLayout) {
    struct Case {
        float scale;
        uint32_t entries, icon, side, per_row;
    } cases[] = {
        {2, 1500, 32, 2048, 64}, {0.5f, 10, 16, 256, 16}, {3, 260, 48, 1024, 21},
        {6, 1500, 96, 4096, 42}, {1, 256, 16, 256, 16},   {1, 257, 16, 512, 32},
        {600, 1, 9600, 8192, 0},
    };
    for (const Case& c : cases) {
        const uint32_t n = icon_size_for_scale(c.scale);
        EXPECT_EQ(n, c.icon) << c.scale;
        uint32_t side = 0, per_row = 0;
        icon_atlas_layout(n, c.entries, side, per_row);
        EXPECT_EQ(side, c.side) << c.scale << " " << c.entries;
        EXPECT_EQ(per_row, c.per_row) << c.scale << " " << c.entries;
    }
    EXPECT_EQ(icon_size_for_scale(1e30f), UINT32_MAX);
}

TEST(ItemIconAtlas, LayersScaleBlendAndTint) {
    // Layer 0: opaque, each texel names its own column and row. Layer 1: half-transparent
    // white over the left half only, tinted red.
    std::vector<PngImage> textures = {
        image(16, 16, [](uint32_t x, uint32_t y) { return Rgba{uint8_t(x * 10), uint8_t(y * 10), 0, 255}; }),
        image(16, 16, [](uint32_t x, uint32_t) { return Rgba{255, 255, 255, uint8_t(x < 8 ? 128 : 0)}; }),
    };
    const ItemModels models = table(std::move(textures), {layers({{0, {1, 1, 1}}, {1, {1, 0, 0}}})});
    const ItemIconAtlas atlas = icons_render_atlas(models, 32);
    ASSERT_EQ(atlas.side, 256u);
    // Each texel is a 2 x 2 block.
    EXPECT_EQ(at(atlas, 20, 6), (Rgba{100, 30, 0, 255}));
    EXPECT_EQ(at(atlas, 21, 7), (Rgba{100, 30, 0, 255}));
    // Left half: 128/255 of red over (x * 10, y * 10, 0).
    const float sa = 128 / 255.0f;
    EXPECT_EQ(at(atlas, 6, 4), (Rgba{uint8_t(std::round(30 * (1 - sa) + 255 * sa)), uint8_t(std::round(20 * (1 - sa))), 0, 255}));
    // Nothing outside the cell.
    EXPECT_EQ(at(atlas, 32, 0), (Rgba{0, 0, 0, 0}));
}

TEST(ItemIconAtlas, WideTexturesAreSqueezedIntoTheCell) {
    std::vector<PngImage> textures = {image(32, 16, [](uint32_t x, uint32_t) { return Rgba{uint8_t(x), 0, 0, 255}; })};
    const ItemIconAtlas atlas = icons_render_atlas(table(std::move(textures), {layers({{0, {1, 1, 1}}})}), 16);
    EXPECT_EQ(at(atlas, 5, 0)[0], 10);
    EXPECT_EQ(at(atlas, 15, 15)[0], 30);
}

TEST(ItemIconAtlas, EmptyCellsForAbsentEntityAndInHandEntries) {
    std::vector<PngImage> textures = {image(1, 1, [](uint32_t, uint32_t) { return Rgba{9, 9, 9, 255}; })};
    ItemModelEntry entity = layers({{0, {1, 1, 1}}});
    entity.kind = ItemModelKind::Entity;
    ItemModels models = table(std::move(textures), {std::nullopt, entity, layers({{0, {1, 1, 1}}})});
    models.entries.push_back(layers({{0, {1, 1, 1}}}));  // an in-hand entry past icon_entry_count
    const ItemIconAtlas atlas = icons_render_atlas(models, 16);
    EXPECT_EQ(atlas.drawn, 3u);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 64; ++x) EXPECT_EQ(at(atlas, x, y)[3], (x >= 32 && x < 48) ? 255 : 0) << x << "," << y;
}

TEST(ItemIconAtlas, BlockFacesWithFrontAndSideLight) {
    std::vector<PngImage> textures = {image(16, 16, [](uint32_t x, uint32_t y) { return Rgba{uint8_t(x * 16), uint8_t(y * 16), 200, 255}; })};
    const ItemModels models = table(std::move(textures), {quads({south_face(0)}), quads({south_face(0)}, true)});
    const ItemIconAtlas atlas = icons_render_atlas(models, 32);
    // Front light: the texture as it is, each texel 2 x 2.
    EXPECT_EQ(at(atlas, 7, 9), (Rgba{48, 64, 200, 255}));
    EXPECT_EQ(at(atlas, 31, 31), (Rgba{240, 240, 200, 255}));
    // Side light on a face towards the viewer: 0.4 + 0.6 x L0.z.
    const float light = 0.4f + 0.6f * 0.18844642f;
    EXPECT_EQ(at(atlas, 32 + 7, 9), (Rgba{uint8_t(std::round(48 * light)), uint8_t(std::round(64 * light)),
                                          uint8_t(std::round(200 * light)), 255}));
    EXPECT_FLOAT_EQ(icon_side_light({{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}}), 1.0f);  // facing up
}

TEST(ItemIconAtlas, DepthAndAlphaTest) {
    // A far opaque face and a near one whose texels are too transparent (25), half
    // transparent (100) or opaque, by column band.
    std::vector<PngImage> textures = {
        image(1, 1, [](uint32_t, uint32_t) { return Rgba{0, 0, 255, 255}; }),
        image(16, 1, [](uint32_t x, uint32_t) { return Rgba{255, 0, 0, uint8_t(x < 4 ? 25 : x < 8 ? 100 : 255)}; }),
    };
    const ItemModels models = table(std::move(textures), {quads({south_face(1, 1.0f), south_face(0, 0.0f)})});
    const ItemIconAtlas atlas = icons_render_atlas(models, 16);
    EXPECT_EQ(at(atlas, 1, 8), (Rgba{0, 0, 255, 255}));  // alpha 25 never drawn
    const float sa = 100 / 255.0f;
    EXPECT_EQ(at(atlas, 5, 8), (Rgba{uint8_t(std::round(255 * sa)), 0, uint8_t(std::round(255 * (1 - sa))), 255}));
    EXPECT_EQ(at(atlas, 12, 8), (Rgba{255, 0, 0, 255}));  // near face wins, though listed last
}

TEST(ItemIconAtlas, GuiTransformPlacesTheFace) {
    std::vector<PngImage> textures = {image(1, 1, [](uint32_t, uint32_t) { return Rgba{50, 60, 70, 255}; })};
    ItemModelEntry entry = quads({south_face(0)});
    entry.gui_transform.scale = {0.5f, 0.5f, 0.5f};
    entry.gui_transform.translation = {0.125f, 0, 0};
    const ItemIconAtlas atlas = icons_render_atlas(table(std::move(textures), {entry}), 32);
    // Half the size, moved an eighth of the cell right: columns 12 to 27, rows 8 to 23.
    EXPECT_EQ(at(atlas, 11, 16)[3], 0);
    EXPECT_EQ(at(atlas, 12, 8)[3], 255);
    EXPECT_EQ(at(atlas, 27, 23)[3], 255);
    EXPECT_EQ(at(atlas, 28, 16)[3], 0);
    EXPECT_EQ(at(atlas, 20, 7)[3], 0);
}

TEST(ItemIconAtlas, DegenerateQuadsDrawNothing) {
    std::vector<PngImage> textures = {image(1, 1, [](uint32_t, uint32_t) { return Rgba{1, 2, 3, 255}; })};
    ItemQuad line = south_face(0);
    line.positions = {{{0, 0, 1}, {0.5f, 0.5f, 1}, {1, 1, 1}, {0.25f, 0.25f, 1}}};
    const ItemModels models = table(std::move(textures), {quads({line})});
    const ItemIconAtlas atlas = icons_render_atlas(models, 16);
    EXPECT_TRUE(std::all_of(atlas.rgba.begin(), atlas.rgba.end(), [](uint8_t b) { return b == 0; }));
}

TEST(ItemIconAtlas, WritesAsPngAtEachScale) {
    // The atlas survives a PNG round trip at the scales the interface uses; the file is
    // left in the scratch folder for looking at.
    std::vector<PngImage> textures = {image(16, 16, [](uint32_t x, uint32_t y) { return Rgba{uint8_t(x * 16), uint8_t(y * 16), 0, 255}; })};
    const ItemModels models = table(std::move(textures), {layers({{0, {1, 1, 1}}}), quads({south_face(0)}, true)});
    for (float scale : {2.0f, 3.0f, 6.0f}) {
        const ItemIconAtlas atlas = icons_render_atlas(models, icon_size_for_scale(scale));
        const std::vector<uint8_t> png = test_png(atlas.side, atlas.side, atlas.rgba);
        const auto dir = test_scratch_dir("item-icon-atlas");
        std::ofstream(dir / ("atlas-" + std::to_string(int(scale)) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        const PngImage back = MUST(png_decode(png));
        EXPECT_EQ(back.rgba, atlas.rgba) << scale;
        const uint32_t n = atlas.icon_size;
        // The last texel of the flat icon, and the first texel of the side-lit block icon.
        EXPECT_EQ(at(atlas, n - 1, n - 1), (Rgba{240, 240, 0, 255})) << scale;
        EXPECT_EQ(at(atlas, n, 0), (Rgba{0, 0, 0, 255})) << scale;
        EXPECT_EQ(at(atlas, 2 * n - 1, n - 1)[0], uint8_t(std::round(240 * (0.4f + 0.6f * 0.18844642f)))) << scale;
    }
}

}  // namespace

namespace {

// The interface renders the icons one cell at a time, into one reused buffer, as they
// are shown; each must equal its cell of the whole image, an entry without a model
// included, and a buffer that held an opaque icon must come back clear for the next.
TEST(ItemIconAtlas, CellsEqualTheWholeImage) {
    std::vector<PngImage> textures = {
        image(16, 16, [](uint32_t x, uint32_t y) { return Rgba{uint8_t(x * 15), uint8_t(y * 15), 90, 255}; }),
        image(16, 16, [](uint32_t x, uint32_t) { return Rgba{200, 10, 10, uint8_t(x < 4 ? 0 : 160)}; }),
    };
    std::vector<std::optional<ItemModelEntry>> entries;
    for (int i = 0; i < 11; ++i) {
        if (i % 3 == 0) entries.push_back(layers({{0, {1, 1, 1}}}));
        else if (i % 3 == 1) entries.push_back(quads({south_face(1)}));
        else entries.push_back(std::nullopt);
    }
    const ItemModels models = table(std::move(textures), std::move(entries));
    const ItemIconAtlas whole = icons_render_atlas(models, 100);  // 512 wide: 5 cells a row, 3 rows
    const ItemIconAtlas plan = icons_plan_atlas(models, 100);
    ASSERT_EQ(plan.side, 512u);
    ASSERT_EQ(plan.per_row, 5u);
    ASSERT_EQ(plan.drawn, 11u);
    std::vector<uint8_t> cell;
    for (uint32_t g = 0; g < plan.drawn; ++g) {
        icons_render_cell(models, 100, g, cell);
        ASSERT_EQ(cell.size(), size_t{100} * 100 * 4);
        for (uint32_t y = 0; y < 100; ++y) {
            const auto row = whole.rgba.begin() +
                             ptrdiff_t(((size_t{g / 5} * 100 + y) * 512 + size_t{g % 5} * 100) * 4);
            ASSERT_TRUE(std::equal(cell.begin() + ptrdiff_t(size_t{y} * 400), cell.begin() + ptrdiff_t(size_t{y + 1} * 400), row))
                << "cell " << g << " row " << y;
        }
    }
    // Past the cell rows the rest of the image is clear.
    EXPECT_TRUE(std::all_of(whole.rgba.begin() + 300 * 512 * 4, whole.rgba.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
