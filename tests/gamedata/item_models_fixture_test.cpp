// The item model table over the game-data fixture's jar: every item that has a
// definition there gets an entry, flat items as layers and block items as quads, and
// the icon atlas of all of them renders at the interface's scales.
#include <gtest/gtest.h>

#include <algorithm>

#include "gamedata/item_icon_atlas.h"
#include "gamedata/item_models.h"
#include "support/gamedata_fixture.h"

namespace {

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
    }
}

}  // namespace
