// The item model table over the game-data fixture's jar: every item that has a
// definition there gets an entry, flat items as layers and block items as quads, the
// hand-written definitions reduce to their models, and the icon atlas of all of them
// renders at the interface's scales with the pixels its textures call for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "gamedata/item_icon_atlas.h"
#include "gamedata/item_models.h"
#include "support/gamedata_fixture.h"
#include "support/test_jar.h"

namespace {

// The atlas through a PNG file and back, checked for a flat item, a tinted leather
// piece, a block in 3-D and an animated block: each cell's pixels worked out from the
// item's own texture files in the jar.
void expect_four_icons_through_png(const ItemIconAtlas& atlas, ZipArchive& jar,
                                   const std::function<size_t(std::string_view)>& index) {
    using Rgba = std::array<uint8_t, 4>;
    const auto texture = [&](const std::string& path) {
        return MUST(png_decode(MUST(zip_read(jar, "assets/minecraft/textures/" + path + ".png"))));
    };
    const auto texel = [](const PngImage& image, uint32_t x, uint32_t y) {
        const uint8_t* p = image.rgba.data() + (size_t{y} * image.width + x) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    const PngImage stick = texture("item/stick");
    const PngImage helmet = texture("item/leather_helmet"), overlay = texture("item/leather_helmet_overlay");
    const PngImage stone = texture("block/stone"), magma = texture("block/magma");
    ASSERT_GT(magma.height, magma.width);  // an animation strip
    const auto palette = [&](const PngImage& image, uint32_t rows) {
        std::set<Rgba> colours;
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < image.width; ++x) colours.insert(texel(image, x, y));
        return colours;
    };
    const std::set<Rgba> stone_colours = palette(stone, stone.height), magma_first = palette(magma, magma.width);
    const std::set<Rgba> magma_all = palette(magma, magma.height);

    const uint32_t n = atlas.icon_size;
    const std::vector<uint8_t> png = test_png(atlas.side, atlas.side, atlas.rgba);
    std::ofstream(test_scratch_dir("item-atlas-fixture") / ("atlas-" + std::to_string(n) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const PngImage back = MUST(png_decode(png));
    const auto cell = [&](std::string_view item, uint32_t x, uint32_t y) {
        const size_t g = index(item);
        return texel(back, uint32_t(g % atlas.per_row) * n + x, uint32_t(g / atlas.per_row) * n + y);
    };
    // Flat: each texel a block of n / 16 pixels.
    for (uint32_t y = 0; y < n; y += 3)
        for (uint32_t x = 0; x < n; x += 5) ASSERT_EQ(cell("stick", x, y), texel(stick, x * 16 / n, y * 16 / n));
    // Tinted: where the overlay is clear and the base opaque, the base times the dye.
    int checked = 0;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const Rgba base = texel(helmet, x * 16 / n, y * 16 / n), over = texel(overlay, x * 16 / n, y * 16 / n);
            if (base[3] != 255 || over[3] != 0) continue;
            const Rgba want{uint8_t(std::lround(base[0] * (160 / 255.0f))), uint8_t(std::lround(base[1] * (101 / 255.0f))),
                            uint8_t(std::lround(base[2] * (64 / 255.0f))), 255};
            ASSERT_EQ(cell("leather_helmet", x, y), want) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 0);
    // 3-D: the fully lit top face near the top centre shows stone's own colours; the
    // middle of the cell is covered, its corner clear.
    EXPECT_TRUE(stone_colours.contains(cell("stone", n / 2, n / 4)));
    EXPECT_EQ(cell("stone", n / 2, n / 2)[3], 255);
    EXPECT_EQ(cell("stone", 0, 0)[3], 0);
    // Animated: only the strip's first frame is drawn.
    size_t from_first = 0, from_later = 0;
    for (uint32_t y = n / 8; y < n / 3; ++y) {
        const Rgba p = cell("magma_block", n / 2, y);
        from_first += magma_first.contains(p);
        from_later += !magma_first.contains(p) && magma_all.contains(p);
    }
    EXPECT_GT(from_first, 0u);
    EXPECT_EQ(from_later, 0u);
}

TEST(ItemModelsFixture, EveryDefinedItemHasAnEntryAndAnIcon) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    ZipArchive jar = MUST(zip_open((*gamedata_fixture_dir() / "client.jar").string()));
    const std::string prefix = "assets/minecraft/items/";
    std::vector<std::string> names;
    for (const auto& [name, entry] : jar.entries)
        if (name.starts_with(prefix) && name.ends_with(".json"))
            names.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 5));
    std::sort(names.begin(), names.end());
    names.push_back("no_such_item");
    ASSERT_GT(names.size(), 500u);

    const ItemModels models = assets_load_item_models(names, jar, nullptr);
    ASSERT_EQ(models.icon_entry_count, names.size() + 4);
    const auto index = [&](std::string_view name) {
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    size_t present = 0;
    for (size_t i = 0; i + 1 < names.size(); ++i) present += models.entries[i].has_value();
    EXPECT_GT(present, names.size() * 9 / 10);
    EXPECT_FALSE(models.entries[names.size() - 1]);
    ASSERT_TRUE(models.entries[index("stick")]);
    EXPECT_EQ(models.entries[index("stick")]->kind, ItemModelKind::Layers);
    ASSERT_TRUE(models.entries[index("stone")]);
    EXPECT_EQ(models.entries[index("stone")]->kind, ItemModelKind::Quads);
    EXPECT_EQ(models.entries[index("stone")]->quads.size(), 6u);

    for (float scale : {2.0f, 3.0f, 6.0f}) {
        const ItemIconAtlas atlas = icons_render_atlas(models, icon_size_for_scale(scale));
        EXPECT_EQ(atlas.drawn, models.icon_entry_count) << scale;
        // The stick's cell holds opaque pixels; the missing item's cell none.
        const auto cell_alpha = [&](size_t g) {
            uint32_t opaque = 0;
            const uint32_t n = atlas.icon_size, x0 = uint32_t(g % atlas.per_row) * n, y0 = uint32_t(g / atlas.per_row) * n;
            for (uint32_t y = y0; y < y0 + n; ++y)
                for (uint32_t x = x0; x < x0 + n; ++x) opaque += atlas.rgba[(size_t{y} * atlas.side + x) * 4 + 3] == 255;
            return opaque;
        };
        EXPECT_GT(cell_alpha(index("stick")), 0u) << scale;
        EXPECT_GT(cell_alpha(index("stone")), atlas.icon_size * atlas.icon_size / 4) << scale;
        EXPECT_EQ(cell_alpha(names.size() - 1), 0u) << scale;
        expect_four_icons_through_png(atlas, jar, index);
    }
}

}  // namespace

namespace {

// The fixture's jar and its items, loaded once for the tests below.
struct FixtureItems {
    ZipArchive jar;
    std::vector<std::string> names;
    ItemModels models;

    size_t index(std::string_view name) const {
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    const ItemModelEntry* entry(std::string_view name) const {
        const size_t i = index(name);
        return i < names.size() && models.entries[i] ? &*models.entries[i] : nullptr;
    }
    PngImage texture(const std::string& path) {
        return MUST(png_decode(MUST(zip_read(jar, "assets/minecraft/textures/" + path + ".png"))));
    }
};

FixtureItems& fixture_items() {
    static FixtureItems items = [] {
        FixtureItems out{MUST(zip_open((*gamedata_fixture_dir() / "client.jar").string())), {}, {}};
        const std::string prefix = "assets/minecraft/items/";
        for (const auto& [name, entry] : out.jar.entries)
            if (name.starts_with(prefix) && name.ends_with(".json"))
                out.names.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 5));
        std::sort(out.names.begin(), out.names.end());
        out.models = assets_load_item_models(out.names, out.jar, nullptr);
        return out;
    }();
    return items;
}

// The hand-written definitions of the fixture, one per node kind, reduce to the model
// the reduction rules pick; the picked model is told by its texture.
TEST(ItemModelsFixture, HandWrittenTreesReduceToTheirModels) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    FixtureItems& items = fixture_items();
    struct Case {
        const char* item;
        const char* texture;  // of the one layer the gui entry has
    } cases[] = {
        {"crossbow", "item/crossbow_standby"},  // condition: on_false, then a selection's fallback
        {"bundle", "item/bundle"},              // display context "gui": a condition's on_false
        {"compass", "item/compass_00"},         // composite: the first part that draws
        {"clock", "item/clock_00"},             // other property: fallback, a range dispatch's first entry
        {"iron_chestplate", "item/iron_chestplate"},  // trim selection: its fallback
        {"trident", "item/trident"},            // gui among the display-context case's list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const ItemModelEntry* entry = items.entry(c.item);
        ASSERT_TRUE(entry);
        ASSERT_EQ(entry->kind, ItemModelKind::Layers);
        ASSERT_EQ(entry->layers.size(), 1u);
        EXPECT_EQ(items.models.textures[entry->layers[0].texture].rgba, items.texture(c.texture).rgba);
    }
    // The shield is drawn by its special renderer everywhere; the trident only in the
    // hand, through a separate in-hand entry. Items whose hand model is their gui model
    // have none.
    ASSERT_TRUE(items.entry("shield"));
    EXPECT_EQ(items.entry("shield")->kind, ItemModelKind::Entity);
    EXPECT_STREQ(items.entry("shield")->model_key, "shield#main");
    const auto hand = items.models.in_hand.find(uint32_t(items.index("trident")));
    ASSERT_NE(hand, items.models.in_hand.end());
    ASSERT_TRUE(items.models.entries[hand->second]);
    EXPECT_STREQ(items.models.entries[hand->second]->model_key, "trident#main");
    EXPECT_FALSE(items.models.in_hand.contains(uint32_t(items.index("crossbow"))));

    // Tints: the dye's default on layer 0 only; the grass colour (no colormap given) on
    // the tinted faces of the grass block only.
    const ItemModelEntry* helmet = items.entry("leather_helmet");
    ASSERT_TRUE(helmet);
    ASSERT_EQ(helmet->layers.size(), 2u);
    EXPECT_EQ(helmet->layers[0].tint, (ItemTint{160 / 255.0f, 101 / 255.0f, 64 / 255.0f}));
    EXPECT_EQ(helmet->layers[1].tint, (ItemTint{1, 1, 1}));
    const ItemModelEntry* grass = items.entry("grass_block");
    ASSERT_TRUE(grass);
    ASSERT_EQ(grass->kind, ItemModelKind::Quads);
    size_t tinted = 0;
    for (const ItemQuad& q : grass->quads) tinted += q.tint == ItemTint{0.57f, 0.74f, 0.35f};
    EXPECT_GT(tinted, 0u);
    EXPECT_LT(tinted, grass->quads.size());
}

}  // namespace
