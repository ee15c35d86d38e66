// The mob categories and the motion kinds against the game's own entity list (the
// 26.3 entity types with minecraft-data's categories, fixtures/entities_26.3.json), not
// against a copy of the client's tables: every entity of the game is asked, so a name
// spelt wrong, a mob filed under the wrong heading or a new mob is caught.
#include "world/mob_category.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <string>

#include "foundation/json_file.h"
#include "support/test_paths.h"
#include "world/entity_motion_kind.h"

namespace {

struct GameEntity {
    std::string type, category;
};

std::map<std::string, GameEntity> game_entities() {
    Result<JsonValue> read = json_read_file(test_source_dir() + "/tests/world/fixtures/entities_26.3.json");
    EXPECT_TRUE(read) << read.error().message;
    std::map<std::string, GameEntity> out;
    if (!read || !read.value().as_array()) return out;
    for (const JsonValue& e : *read.value().as_array())
        out[std::string(e["name"].string_or(""))] = {std::string(e["type"].string_or("")),
                                                      std::string(e["category"].string_or(""))};
    return out;
}

}  // namespace

TEST(MobCategory, EveryEntityOfTheGameUnderItsHeading) {
    const auto entities = game_entities();
    ASSERT_GT(entities.size(), 150u);
    // Where the client files a mob otherwise than minecraft-data's headings do.
    const std::map<std::string, std::pair<bool, bool>> differs = {
        {"piglin", {false, true}},        // neutral until provoked: passive here
        {"strider", {false, true}},       // listed with the hostile mobs there, harmless
        {"zombie_horse", {true, false}},  // an undead horse: hostile here
        {"bat", {false, true}},           {"villager", {false, true}},  // no heading there
        {"wandering_trader", {false, true}},
        {"end_crystal", {false, false}},  // an object, not a mob
    };
    // Mobs of 26.3 in neither of the client's lists yet.
    const std::set<std::string> unlisted = {"camel_husk", "sulfur_cube", "zombie_nautilus"};
    for (const auto& [name, entity] : entities) {
        bool hostile = entity.category == "Hostile mobs", passive = entity.category == "Passive mobs";
        if (auto found = differs.find(name); found != differs.end()) std::tie(hostile, passive) = found->second;
        if (unlisted.contains(name)) hostile = passive = false;
        EXPECT_EQ(mob_is_hostile(name), hostile) << name << " (" << entity.category << ")";
        EXPECT_EQ(mob_is_passive(name), passive) << name << " (" << entity.category << ")";
    }
    for (const auto& [name, _] : differs) EXPECT_TRUE(entities.contains(name)) << name;
}

TEST(MobCategory, OnlyTheWholeExactName) {
    for (const char* name : {"Zombie", "minecraft:zombie", "zombie ", "", "ox", "zombified_piglins", "piglin_brut"}) {
        EXPECT_FALSE(mob_is_hostile(name)) << name;
        EXPECT_FALSE(mob_is_passive(name)) << name;
    }
    // A name with a zero byte inside is not the name before it.
    EXPECT_FALSE(mob_is_hostile(std::string("vex\0", 4)));
}

TEST(EntityMotionKind, ProjectilesFlyAndEverythingElseOfTheGameIsLeftAlone) {
    const auto entities = game_entities();
    ASSERT_GT(entities.size(), 150u);
    using K = EntityMotionKind;
    // The entities the client moves between the server's updates, by the game's names.
    const std::map<std::string, K> moved = {{"item", K::DroppedItem}, {"experience_orb", K::ExperienceOrb},
                                            {"falling_block", K::Falling}, {"tnt", K::Falling}};
    for (const auto& [name, entity] : entities) {
        const EntityMotion motion = entity_motion_kind(name);
        if (auto found = moved.find(name); found != moved.end()) {
            EXPECT_EQ(motion.kind, found->second) << name;
            EXPECT_EQ(motion.tnt, name == "tnt") << name;
        } else if (motion.kind == K::Arrow || motion.kind == K::Thrown) {
            // Flying kinds only for the game's projectiles, each with its water drag or
            // gravity per tick in (0, 1).
            EXPECT_EQ(entity.category, "Projectiles") << name;
            EXPECT_GT(motion.parameter, 0.0) << name;
            EXPECT_LT(motion.parameter, 1.0) << name;
        } else {
            EXPECT_EQ(motion.kind, K::NoMotion) << name;
        }
    }
    // The thrown items and arrows of the game all fly.
    for (const char* name : {"arrow", "spectral_arrow", "trident", "egg", "snowball", "ender_pearl", "splash_potion",
                             "lingering_potion", "experience_bottle"}) {
        ASSERT_TRUE(entities.contains(name)) << name;
        const K kind = entity_motion_kind(name).kind;
        EXPECT_TRUE(kind == K::Arrow || kind == K::Thrown) << name;
    }
    for (const char* name : {"", "minecraft:item", "Item", "tnt_minecart"})
        EXPECT_EQ(entity_motion_kind(name).kind, K::NoMotion) << name;
}
