/*
 * Covers how entity images become layers of one texture array and how players are matched to skins
 * and capes. Images are copied into 256 x 256 layers up to a budget, lookups by path go through a
 * cache that also stores failures, and skins are picked by an installed image first and a hash of
 * the uuid otherwise. Jars are built on disk for the cases that need loading; the others fill the
 * maps and lists directly.
 */
#include "render/entity_textures.h"

#include <gtest/gtest.h>

#include "render/player_models.h"
#include "support/test_jar.h"

namespace {

// Four bytes per pixel, all equal. The width is widened to size_t before multiplying so the
// product is not computed in 32 bits.
PngImage image_of(uint32_t width, uint32_t height, uint8_t fill) {
    return PngImage{std::vector<uint8_t>(size_t(width) * height * 4, fill), width, height};
}

// Uses EXPECT because the fatal ASSERT form can only be used in functions returning void. Each
// caller passes its own directory name, so their jars do not overwrite each other.
ZipArchive open_jar(const TestJar& jar, std::string_view name) {
    const std::filesystem::path path = jar.write(test_scratch_dir(name) / "client.jar");
    Result<ZipArchive> opened = zip_open(path.string());
    EXPECT_TRUE(opened.ok());
    return std::move(opened).value();
}

// A fresh set already holds layer 0, filled with 0xFF, so the first image added gets layer 1. A
// refused image must not use up a layer.
TEST(EntityTextures, LayersTakeImagesUpTo256AndStopAtTheBudget) {
    EntityTextures textures = entity_textures_new();
    ASSERT_EQ(textures.layers.size(), 1u);
    EXPECT_EQ(textures.layers[0], EntityLayer(kEntityLayerBytes, 0xFF));
    EXPECT_FALSE(entity_texture_add_layer(textures, image_of(300, 10, 1)));
    EXPECT_EQ(textures.layers.size(), 1u);

    const std::optional<EntityTextureRef> small = entity_texture_add_layer(textures, image_of(16, 16, 7));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->layer, 1);
    // The extent is the share of the layer the image covers: 16 / 256 = 0.0625.
    EXPECT_EQ(small->extent, (std::array<float, 2>{0.0625f, 0.0625f}));
    // A layer row is 256 * 4 = 1024 bytes, while the image row is only 64, so rows are copied one
    // at a time. Byte 63 is the last of the first image row and byte 64 is already blank; 16 *
    // 1024 starts the first row below the image.
    const EntityLayer& layer = textures.layers[1];
    EXPECT_EQ(layer[0], 7);
    EXPECT_EQ(layer[63], 7);
    EXPECT_EQ(layer[64], 0);
    EXPECT_EQ(layer[15 * 1024 + 63], 7);
    EXPECT_EQ(layer[16 * 1024], 0);
    // Adding a layer directly leaves the flag alone; a lookup that loads an image raises it.
    EXPECT_FALSE(textures.textures_changed);

    textures.max_layers = 3;  // a driver that holds three layers
    EXPECT_TRUE(entity_texture_add_layer(textures, image_of(1, 1, 1)));
    EXPECT_FALSE(entity_texture_add_layer(textures, image_of(1, 1, 1)));
    // Skins draw on the same budget, so a new player's skin is refused once three layers exist.
    EXPECT_FALSE(player_skin_install(textures, Uuid{1, 2}, image_of(64, 64, 1), false));
    EXPECT_EQ(textures.layers.size(), 3u);
}

TEST(EntityTextures, LookupsLoadOnceAndRememberMisses) {
    TestJar jar;
    jar.texture("entity/pig/pig", test_png_filled(64, 32, 10, 20, 30, 255));
    jar.texture("entity/huge", test_png_filled(512, 16, 1, 1, 1, 255));
    EntityTextures textures = entity_textures_new();
    EXPECT_FALSE(entity_texture_lookup(textures, "entity/pig/pig"));  // no jar yet
    // A failed lookup is remembered, so without this the pig would still be reported missing after
    // the jar is opened.
    textures.texture_cache.clear();
    textures.client_jar = open_jar(jar, "EntityTexturesLookup");
    const std::optional<EntityTextureRef> pig = entity_texture_lookup(textures, "entity/pig/pig");
    ASSERT_TRUE(pig);
    EXPECT_EQ(pig->extent, (std::array<float, 2>{0.25f, 0.125f}));
    EXPECT_TRUE(textures.textures_changed);
    EXPECT_EQ(textures.layers.size(), 2u);
    EXPECT_EQ(entity_texture_lookup(textures, "entity/pig/pig")->layer, pig->layer);
    EXPECT_FALSE(entity_texture_lookup(textures, "entity/missing"));
    // The image exists but is 512 wide, so it cannot fit a layer and ends as a miss. The layer
    // count below stays at 2: the initial one and the pig.
    EXPECT_FALSE(entity_texture_lookup(textures, "entity/huge"));
    textures.client_jar.reset();  // a second miss is answered from the cache
    EXPECT_FALSE(entity_texture_lookup(textures, "entity/missing"));
    EXPECT_TRUE(textures.texture_cache.contains("entity/missing"));
    EXPECT_EQ(textures.layers.size(), 2u);
}

// The list holds slim skins first, then wide ones, and skips any the jar lacks. A skin is chosen
// by hash modulo the actual list size, so a missing file shifts the later choices.
TEST(EntityTextures, DefaultSkinsFollowTheJavaHashOfTheUuid) {
    TestJar jar;
    for (const char* variant : {"slim", "wide"})
        for (const char* name : kDefaultSkinNames)
            if (!(std::string(variant) == "slim" && std::string(name) == "efe"))
                jar.texture(std::string("entity/player/") + variant + "/" + name, test_png_filled(64, 64, 1, 2, 3, 255));
    jar.texture("entity/zombie/zombie", test_png_filled(64, 64, 4, 5, 6, 255));
    ZipArchive archive = open_jar(jar, "EntityTexturesDefaultSkins");
    EntityTextures textures = entity_textures_new();
    entity_models_init(textures, archive);
    EXPECT_EQ(textures.default_skins.size(), 17u);  // slim "efe" is missing
    EXPECT_EQ(textures.slim_model, 0u);
    EXPECT_EQ(textures.wide_model, 1u);
    EXPECT_TRUE(textures.named_skins.contains("zombie"));
    EXPECT_FALSE(textures.named_skins.contains("husk"));
    EXPECT_EQ(textures.skin_models.size(), 5u);
    // A 64 x 64 skin on a 256 x 256 layer.
    EXPECT_EQ(textures.skin_models[0].texture_width, 256);
    EXPECT_EQ(textures.skin_models[0].base_texture_width, 64);

    // The hash folds the two 64-bit halves together and then the two 32-bit halves of that: 1 xor
    // 2 is 3, and 0xFFFFFFFF read as signed is -1. The signed case matters because a plain
    // remainder would give a negative index.
    EXPECT_EQ(uuid_java_hash(Uuid{0x0000000100000002ull, 0}), 3);
    EXPECT_EQ(uuid_java_hash(Uuid{0xFFFFFFFF00000000ull, 0}), -1);
    // 17 skins: the list moved up past the missing slim "efe".
    const std::optional<PlayerSkin> three = player_skin_for_uuid(textures, Uuid{0x0000000100000002ull, 0});
    ASSERT_TRUE(three);
    EXPECT_EQ(three->layer, textures.default_skins[3].layer);
    EXPECT_EQ(three->model_index, 0u);
    const std::optional<PlayerSkin> minus_one = player_skin_for_uuid(textures, Uuid{0xFFFFFFFF00000000ull, 0});
    ASSERT_TRUE(minus_one);
    EXPECT_EQ(minus_one->layer, textures.default_skins[16].layer);  // floorMod(-1, 17)
    EXPECT_EQ(minus_one->model_index, 1u);

    // An installed skin wins and keeps its layer when replaced.
    EXPECT_FALSE(player_skin_install(textures, Uuid{5, 5}, image_of(64, 32, 9), true));
    ASSERT_TRUE(player_skin_install(textures, Uuid{5, 5}, image_of(64, 64, 9), true));
    const float first = player_skin_for_uuid(textures, Uuid{5, 5})->layer;
    ASSERT_TRUE(player_skin_install(textures, Uuid{5, 5}, image_of(64, 64, 8), false));
    // Replacing overwrites the bytes of the existing layer, so repeated changes do not eat the
    // budget, while the model switches from slim to wide.
    EXPECT_EQ(player_skin_for_uuid(textures, Uuid{5, 5})->layer, first);
    EXPECT_EQ(player_skin_for_uuid(textures, Uuid{5, 5})->model_index, 1u);
    EXPECT_EQ(textures.layers[size_t(first)][0], 8);
}

TEST(EntityTextures, FullDefaultSetPicksKaiAndZuri) {
    EntityTextures textures = entity_textures_new();
    textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    // Layers are numbered 1 to 18 in list order. Hash 3 picks entry 3 on layer 4, and floorMod(-1,
    // 18) = 17 picks the last entry on layer 18.
    for (uint64_t model : {0u, 1u})
        for (size_t i = 0; i < kDefaultSkinNames.size(); ++i)
            textures.default_skins.push_back(SkinRef{model, float(1 + model * 9 + i)});
    EXPECT_EQ(player_skin_for_uuid(textures, Uuid{0x0000000100000002ull, 0})->layer, 4);  // slim kai
    EXPECT_EQ(player_skin_for_uuid(textures, Uuid{0xFFFFFFFF00000000ull, 0})->layer, 18);  // wide zuri
    textures.default_skins.clear();
    // With an empty list there is nothing to take a modulo by, so the result is empty.
    EXPECT_FALSE(player_skin_for_uuid(textures, Uuid{1, 1}));
}

// A cosmetic is named for a player before its image arrives. Until then the profile cape on layer
// 4 is used; once the image is there layer 5 wins, though the profile cape is still stored.
TEST(EntityTextures, CapesPreferTheCosmeticImage) {
    EntityTextures textures = entity_textures_new();
    const Uuid player{7, 7};
    EXPECT_FALSE(player_cape_texture(textures, player));
    textures.profile_capes[player] = EntityTextureRef{4, {0.25f, 0.125f}};
    textures.player_cosmetics[player] = "wings";  // never received
    EXPECT_EQ(player_cape_texture(textures, player)->layer, 4);
    textures.cosmetic_textures["wings"] = EntityTextureRef{5, {0.25f, 0.125f}};
    EXPECT_EQ(player_cape_texture(textures, player)->layer, 5);
}

}  // namespace
