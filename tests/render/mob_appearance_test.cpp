/*
 * Checks how a mob's type name, synced data and baby flag become a stack of drawn layers and a
 * scale. Entities are built by hand, passed through mobs_render together with a set of variant
 * registries, and the resulting layers are flattened into lists of model keys and textures for
 * comparison. The early tests pass empty registries, so the look comes from the entity alone; the
 * later ones fill registries in which the synced number is an index into the entry list. Bad
 * numbers, values of the wrong kind and entries with gaps are expected to fall back to a default
 * look, while an unknown type name gives no look at all.
 */
#include "render/mob_appearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "render/model_store.h"

namespace {

// Stores each value as an Int. Tests that need a Byte, Long, Float, Boolean or String write to
// data themselves afterwards.
Entity mob(const std::string& type, std::initializer_list<std::pair<uint8_t, int32_t>> ints = {}) {
    Entity e;
    e.type_name = type;
    for (const auto& [index, value] : ints) e.data[index] = EntityDataValue{EntityDataValue::Int{value}};
    return e;
}

// Keeps layer order and repeats, so comparing with an expected list also checks how many layers
// there are and which is drawn over which.
std::vector<std::string> textures(const MobAppearance& look) {
    std::vector<std::string> out;
    for (const MobLayer& layer : look.layers) out.push_back(layer.texture);
    return out;
}

std::vector<std::string> models(const MobAppearance& look) {
    std::vector<std::string> out;
    for (const MobLayer& layer : look.layers) out.push_back(layer.model);
    return out;
}

JsonValue object(std::vector<JsonMember> members) { return JsonValue(JsonObject::from_members(std::move(members))); }

using Strings = std::vector<std::string>;

TEST(MobAppearance, SyncedNumbersPickTexturesModelsAndScales) {
    struct Case {
        // Some numbers are packed. A horse has its colour in the low byte and its markings in the
        // next: 0x0201 is creamy with whitefield, and markings 5 add no layer. A sheep has its
        // wool colour in the low four bits and 0x10 for sheared, so 0x1E loses the wool layer that
        // 0x0E keeps. A tropical fish has its shape in the low byte and its pattern in the next,
        // counted from 1 in the texture name: -1 gives pattern byte 255 and so pattern_256.
        Entity entity;
        // Handed to mobs_render as an argument rather than read from the data. It does not change
        // every kind: a bat keeps its adult model and texture. Names cannot be built by suffix
        // alone either, as panda_lazy becomes lazy_panda_baby.
        bool baby;
        // One key per layer, so this list and the textures have equal length. A key listed twice
        // is the same model drawn again with another texture, as with horse markings or spider
        // eyes.
        Strings models;
        Strings textures;
        // Slimes and magma cubes scale by 0.999 per size step, so size 4 gives 3.996, and a size
        // of 0 or a missing one counts as 1. A phantom of size 2 gets 1 + 2 * 0.15 = 1.3.
        float scale;
    };
    // Out-of-range numbers are mixed in with ordinary ones. Shulker colours 16 and -1 give the
    // undyed texture, rabbit 6 gives brown although 99 is a kind of its own, the largest int gives
    // a llama its creamy coat, and a pufferfish with that number takes the big model.
    const std::vector<Case> cases{
        {mob("horse", {{19, 0x0107}}), false, {"horse#main", "horse#main"},
         {"entity/horse/horse_brown", "entity/horse/horse_markings_white"}, 1.0f},
        {mob("horse", {{19, 0x0504}}), false, {"horse#main"}, {"entity/horse/horse_black"}, 1.0f},
        {mob("horse", {{19, 0x0201}}), true, {"horse_baby#main", "horse_baby#main"},
         {"entity/horse/horse_creamy_baby", "entity/horse/horse_markings_whitefield_baby"}, 1.0f},
        {mob("sheep", {{18, 0x1E}}), false, {"sheep#main"}, {"entity/sheep/sheep"}, 1.0f},
        {mob("sheep", {{18, 0x0E}}), true, {"sheep_baby#main", "sheep_baby#wool"},
         {"entity/sheep/sheep_baby", "entity/sheep/sheep_wool_baby"}, 1.0f},
        {mob("tropical_fish", {{17, 0x0E030101}}), false, {"tropical_fish_large#main", "tropical_fish_large#pattern"},
         {"entity/fish/tropical_b", "entity/fish/tropical_b_pattern_2"}, 1.0f},
        {mob("tropical_fish", {{17, -1}}), true, {"tropical_fish_small#main", "tropical_fish_small#pattern"},
         {"entity/fish/tropical_a", "entity/fish/tropical_a_pattern_256"}, 1.0f},
        {mob("panda", {{21, 1}}), false, {"panda#main"}, {"entity/panda/panda_lazy"}, 1.0f},
        {mob("panda", {{21, 1}}), true, {"panda_baby#main"}, {"entity/panda/lazy_panda_baby"}, 1.0f},
        {mob("panda", {{21, 7}}), true, {"panda_baby#main"}, {"entity/panda/panda_baby"}, 1.0f},
        {mob("slime", {{18, 0}}), false, {"slime#main", "slime#outer"}, {"entity/slime/slime", "entity/slime/slime"},
         0.999f},
        // A slime keeps its size behind its baby and age-lock fields; the baby field is not a size.
        {mob("slime", {{16, 1}, {18, 4}}), false, {"slime#main", "slime#outer"},
         {"entity/slime/slime", "entity/slime/slime"}, 3.996f},
        {mob("slime"), false, {"slime#main", "slime#outer"}, {"entity/slime/slime", "entity/slime/slime"}, 0.999f},
        {mob("magma_cube", {{18, 4}}), false, {"magma_cube#main"}, {"entity/slime/magmacube"}, 3.996f},
        {mob("magma_cube", {{16, 4}}), false, {"magma_cube#main"}, {"entity/slime/magmacube"}, 0.999f},
        {mob("shulker", {{18, 16}}), false, {"shulker#main"}, {"entity/shulker/shulker"}, 1.0f},
        {mob("shulker", {{18, -1}}), false, {"shulker#main"}, {"entity/shulker/shulker"}, 1.0f},
        {mob("shulker", {{18, 14}}), false, {"shulker#main"}, {"entity/shulker/shulker_red"}, 1.0f},
        {mob("rabbit", {{18, 99}}), false, {"rabbit#main"}, {"entity/rabbit/rabbit_caerbannog"}, 1.0f},
        {mob("rabbit", {{18, 0}}), false, {"rabbit#main"}, {"entity/rabbit/rabbit_brown"}, 1.0f},
        {mob("rabbit", {{18, 6}}), false, {"rabbit#main"}, {"entity/rabbit/rabbit_brown"}, 1.0f},
        {mob("elder_guardian"), false, {"guardian#main"}, {"entity/guardian/guardian_elder"}, 2.35f},
        {mob("bat"), true, {"bat#main"}, {"entity/bat/bat"}, 1.0f},
        {mob("zombie"), true, {"zombie_baby#main"}, {"entity/zombie/zombie_baby"}, 1.0f},
        {mob("drowned"), true, {"drowned_baby#main", "drowned_baby#outer"},
         {"entity/zombie/drowned_baby", "entity/zombie/drowned_outer_layer_baby"}, 1.0f},
        {mob("stray"), false, {"stray#main", "stray#outer"},
         {"entity/skeleton/stray", "entity/skeleton/stray_overlay"}, 1.0f},
        {mob("cave_spider"), false, {"cave_spider#main", "cave_spider#main"},
         {"entity/spider/cave_spider", "entity/spider/spider_eyes"}, 0.7f},
        {mob("salmon", {{17, 2}}), false, {"salmon_large#main"}, {"entity/fish/salmon"}, 1.0f},
        {mob("pufferfish", {{17, 2147483647}}), false, {"pufferfish_big#main"}, {"entity/fish/pufferfish"}, 1.0f},
        {mob("phantom", {{16, 2}}), false, {"phantom#main", "phantom#main"},
         {"entity/phantom/phantom", "entity/phantom/phantom_eyes"}, 1.3f},
        {mob("happy_ghast"), true, {"happy_ghast_baby#main"}, {"entity/ghast/happy_ghast_baby"}, 0.2375f},
        {mob("copper_golem"), false, {"copper_golem#main"}, {"entity/copper_golem/copper_golem"}, 1.0f},
        {mob("fox", {{18, 1}, {19, 0x20}}), false, {"fox#main"}, {"entity/fox/fox_snow_sleep"}, 1.0f},
        {mob("llama", {{21, 2147483647}}), false, {"llama#main"}, {"entity/llama/llama_creamy"}, 1.0f},
        {mob("skeleton_horse"), false, {"skeleton_horse#main"}, {"entity/horse/horse_skeleton"}, 1.0f},
    };
    const VariantRegistries none;
    for (const Case& c : cases) {
        // Names the row in any failure below, since the loop's expectations all share the same
        // source lines.
        SCOPED_TRACE(c.entity.type_name + (c.baby ? " baby" : ""));
        const std::optional<MobAppearance> look = mobs_render(c.entity, none, c.baby);
        // Must come before the dereferences below: an empty optional ends the test here, and the
        // remaining rows are not run.
        ASSERT_TRUE(look);
        EXPECT_EQ(models(*look), c.models);
        EXPECT_EQ(textures(*look), c.textures);
        // Compared with a tolerance because some scales are float products, such as 4 * 0.999.
        EXPECT_NEAR(look->scale, c.scale, 1e-5f);
    }
}

// Tints are channel values divided by 255, in red, green, blue order. Wool colour 14 is 0xB02E26,
// and the sheep's body layer stays white so that only the wool is dyed.
TEST(MobAppearance, TintsEyesAndUnknownKinds) {
    const VariantRegistries none;
    const MobAppearance sheep = *mobs_render(mob("sheep", {{18, 0x0E}}), none, false);
    ASSERT_EQ(sheep.layers.size(), 2u);
    EXPECT_EQ(sheep.layers[0].tint, (std::array<float, 3>{1, 1, 1}));
    EXPECT_FLOAT_EQ(sheep.layers[1].tint[0], 0xB0 / 255.0f);
    EXPECT_FLOAT_EQ(sheep.layers[1].tint[1], 0x2E / 255.0f);
    EXPECT_FLOAT_EQ(sheep.layers[1].tint[2], 0x26 / 255.0f);

    // The upper two bytes hold the colours: 0x03 for the body and 0x0E for the pattern. Each tints
    // its own layer, and one channel per layer is enough to tell them apart.
    const MobAppearance fish = *mobs_render(mob("tropical_fish", {{17, 0x0E030101}}), none, false);
    EXPECT_FLOAT_EQ(fish.layers[0].tint[0], 0x3A / 255.0f);  // light blue body
    EXPECT_FLOAT_EQ(fish.layers[1].tint[2], 0x26 / 255.0f);  // red pattern

    // Only the eyes layer is emissive; the body under it takes light as usual.
    const MobAppearance enderman = *mobs_render(mob("enderman"), none, false);
    ASSERT_EQ(enderman.layers.size(), 2u);
    EXPECT_FALSE(enderman.layers[0].emissive);
    EXPECT_TRUE(enderman.layers[1].emissive);

    EXPECT_FALSE(mobs_render(mob("no_such_creature"), none, false));
    EXPECT_FALSE(mobs_render(mob(""), none, false));
    EXPECT_FALSE(mobs_render(mob(std::string(300, 'x')), none, false));
}

TEST(MobAppearance, SyncedValuesOfTheWrongKindReadAsAbsent) {
    const VariantRegistries none;
    Entity sheep = mob("sheep");
    // 30 is 0x1E, which as an int would mean sheared and leave one layer. Two layers prove that
    // the float is not converted.
    sheep.data[18] = EntityDataValue{EntityDataValue::Float{30.0f}};
    EXPECT_EQ(mobs_render(sheep, none, false)->layers.size(), 2u);  // not sheared, white wool
    Entity bee = mob("bee");
    bee.data[19] = EntityDataValue{EntityDataValue::Int{5}};  // anger is a long, not an int
    // Bit 0x08 is the nectar flag. The Int left in field 19 must not make the bee angry, so the
    // texture has nectar only.
    bee.data[18] = EntityDataValue{EntityDataValue::Byte{0x08}};
    EXPECT_EQ(textures(*mobs_render(bee, none, false)), Strings{"entity/bee/bee_nectar"});
    // The same field with the right kind and a value above 0 now counts as anger, and the nectar
    // flag still applies beside it.
    bee.data[19] = EntityDataValue{EntityDataValue::Long{1}};
    EXPECT_EQ(textures(*mobs_render(bee, none, true)), Strings{"entity/bee/bee_angry_nectar_baby"});

    Entity stand = mob("armor_stand");
    // A Boolean true reads as bit 0x01, so flag checks work on it as they do on a Byte or an Int.
    stand.data[15] = EntityDataValue{EntityDataValue::Boolean{true}};
    EXPECT_TRUE(entity_data_has_bits(stand, 15, 0x01));
    EXPECT_EQ(models(*mobs_render(stand, none, false)), Strings{"armor_stand_small#main"});
    stand.data[15] = EntityDataValue{EntityDataValue::String{"x"}};
    EXPECT_FALSE(entity_data_has_bits(stand, 15, 0x01));
    EXPECT_FALSE(entity_data_long_positive(stand, 15));
}

// Entry order matters: a mob's synced number is the position in the list, so cow 1 is
// "minecraft:cold". The entries are uneven on purpose, with no data, full data, a model but no
// asset, and values that are not objects, so that each fallback has an entry to trigger it.
// Reordering them changes what the cases below expect.
VariantRegistries registries() {
    VariantRegistries r;
    variant_registries_put(r, VariantRegistry{"cow_variant",
                                              {{"minecraft:temperate", JsonValue()},
                                               {"minecraft:cold", object({{"model", "cold"},
                                                                          {"asset_id", "minecraft:entity/cow/cold"},
                                                                          {"baby_asset_id", "entity/cow/cold_b"}})},
                                               {"minecraft:plain", object({{"model", "normal"}})},
                                               {"minecraft:odd", JsonValue(3.0)}}});
    // The capital N is deliberate: only the exact word "normal" means the plain model. This one is
    // taken as a prefix and gives "Normal_chicken#main".
    variant_registries_put(r, VariantRegistry{"chicken_variant", {{"minecraft:x", object({{"model", "Normal"}})}}});
    // Wolves keep their textures in a nested object, one per mood. The first entry has no "tame"
    // and no "baby_assets", which the wolf cases rely on.
    variant_registries_put(
        r, VariantRegistry{"wolf_variant",
                           {{"minecraft:pale", object({{"assets", object({{"wild", "minecraft:entity/wolf/pale"},
                                                                          {"angry", "minecraft:entity/wolf/pale_a"}})}})},
                            {"minecraft:bare", JsonValue("no object")}}});
    return r;
}

// Without an asset, a cow's texture is built from the entry name less its namespace:
// "minecraft:plain" gives cow_plain, and a baby adds _baby. An index outside the list, or a
// registry that was not put in, falls back to a fixed default such as temperate or tabby. A wolf
// does not use the entry name: its "bare" entry gives the default wolf texture.
TEST(MobAppearance, VariantRegistriesGiveTexturesAndModelsWithFallbacks) {
    const VariantRegistries r = registries();
    // model key, texture for (kind, variant, baby)
    const std::vector<std::tuple<Entity, bool, std::string, std::string>> cases{
        {mob("cow", {{18, 0}}), true, "cow_baby#main", "entity/cow/cow_temperate_baby"},
        {mob("cow", {{18, 1}}), false, "cold_cow#main", "entity/cow/cold"},
        {mob("cow", {{18, 1}}), true, "cold_cow_baby#main", "entity/cow/cold_b"},
        {mob("cow", {{18, 2}}), false, "cow#main", "entity/cow/cow_plain"},
        {mob("cow", {{18, 3}}), true, "cow_baby#main", "entity/cow/cow_odd_baby"},
        {mob("cow", {{18, 4}}), false, "cow#main", "entity/cow/cow_temperate"},
        {mob("cow", {{18, -1}}), false, "cow#main", "entity/cow/cow_temperate"},
        {mob("cow", {{18, 2147483647}}), false, "cow#main", "entity/cow/cow_temperate"},
        {mob("chicken", {{18, 0}}), false, "Normal_chicken#main", "entity/chicken/chicken_x"},
        {mob("pig", {{19, 0}}), true, "pig_baby#main", "entity/pig/pig_temperate_baby"},
        {mob("wolf", {{23, 0}}), false, "wolf#main", "entity/wolf/pale"},
        {mob("wolf", {{23, 1}}), false, "wolf#main", "entity/wolf/wolf"},
        {mob("wolf", {{23, 0}, {18, 4}}), false, "wolf#main", "entity/wolf/wolf_tame"},  // entry lacks "tame"
        {mob("cat", {{20, 0}}), true, "cat_baby#main", "entity/cat/cat_tabby_baby"},
        {mob("frog", {{18, 0}}), true, "frog#main", "entity/frog/frog_temperate"},
    };
    // Each of these kinds draws a single layer, so one model and one texture describe the whole
    // look.
    for (const auto& [entity, baby, model, texture] : cases) {
        SCOPED_TRACE(entity.type_name + " " + std::to_string(entity_data_get_int(entity, 18)));
        const MobAppearance look = *mobs_render(entity, r, baby);
        EXPECT_EQ(models(look), Strings{model});
        EXPECT_EQ(textures(look), Strings{texture});
    }

    // An angry tame baby wolf whose entry has no "baby_assets" takes the default angry baby texture.
    Entity wolf = mob("wolf", {{23, 0}, {18, 4}});
    // A positive value here means angry, and it wins over the tame bit 0x04 in field 18. The adult
    // finds "angry" in its entry and uses it; the baby must not borrow that adult texture.
    wolf.data[22] = EntityDataValue{EntityDataValue::Long{1200}};
    EXPECT_EQ(textures(*mobs_render(wolf, r, true)), Strings{"entity/wolf/wolf_angry_baby"});
    EXPECT_EQ(textures(*mobs_render(wolf, r, false)), Strings{"entity/wolf/pale_a"});
}

TEST(MobAppearance, RegistryLookupsAtTheEdges) {
    VariantRegistries r = registries();
    // The registry holds four entries, so 4 is the first index past the end. Negative indexes and
    // unknown registry names give null in the same way.
    EXPECT_EQ(variant_registry_entry(r, "cow_variant", -1), nullptr);
    EXPECT_EQ(variant_registry_entry(r, "cow_variant", 4), nullptr);
    EXPECT_EQ(variant_registry_entry(r, "cat_variant", 0), nullptr);
    // Stops the test before the next line would read through a null entry.
    ASSERT_NE(variant_registry_entry(r, "cow_variant", 0), nullptr);
    EXPECT_EQ(variant_registry_entry(r, "cow_variant", 0)->name, "minecraft:temperate");
    // The field comes back as written, with no model key built from it. An entry that is a number
    // instead of an object has no fields, so the next lookup gives nullopt.
    EXPECT_EQ(variant_model_field(r, "cow_variant", 1), "cold");
    EXPECT_EQ(variant_model_field(r, "cow_variant", 3), std::nullopt);

    // A baby without "baby_asset_id" takes the adult asset as it is.
    variant_registries_put(r, VariantRegistry{"cat_variant", {{"minecraft:red", object({{"asset_id", "minecraft:"}})},
                                                              {"minecraft:b", object({{"asset_id", "entity/cat/b"}})}}});
    // An asset that is present is used even when nothing follows its namespace; the default "d" is
    // for a missing one.
    EXPECT_EQ(variant_texture(r, "cat_variant", 0, false, "d"), "");
    EXPECT_EQ(variant_texture(r, "cat_variant", 1, true, "d"), "entity/cat/b");
    // A later registry of the same name replaces the earlier one.
    variant_registries_put(r, VariantRegistry{"cat_variant", {}});
    // Index 1 is now past the end of an empty list. The default is returned unchanged, with no
    // baby suffix added, so the caller has to pass the right one for the age.
    EXPECT_EQ(variant_texture(r, "cat_variant", 1, true, "d"), "d");
}

}  // namespace
