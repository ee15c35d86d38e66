/*
 * Checks the built-in entity table against known facts and the table builder against a small
 * hand-written text. A type's id is its index in the returned vector, so the order is tested as
 * strictly as the sizes. The classification functions take a type name, so the tests run them over
 * the whole table and compare counts, which exposes a name on one side that has no partner on the
 * other.
 */
#include "world/entity_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/entity_motion_kind.h"
#include "world/mob_category.h"

TEST(EntityTypes, BuiltInTableIsTheProtocolOrderWithExactF32Sizes) {
    std::vector<EntityType> types = entity_types_builtin();
    // An ASSERT, because the code below indexes up to 160; a shorter table has to stop the test
    // before those reads.
    ASSERT_EQ(types.size(), 161u);
    EXPECT_EQ(types.front().name, "acacia_boat");
    // The last two ids of the protocol, out of alphabetical order.
    EXPECT_EQ(types[159].name, "player");
    EXPECT_EQ(types[160].name, "fishing_bobber");
    struct Case {
        size_t id;
        const char* name;
        float width, height;
    };
    for (const Case& c : {Case{0, "acacia_boat", 1.375f, 0.5625f}, Case{159, "player", 0.6f, 1.8f},
                          Case{160, "fishing_bobber", 0.25f, 0.25f}}) {
        // Sizes are compared with exact float equality, so a width that went through rounding or a
        // different literal fails here.
        EXPECT_EQ(types[c.id].name, c.name);
        EXPECT_EQ(types[c.id].width, c.width) << c.name;
        EXPECT_EQ(types[c.id].height, c.height) << c.name;
    }
    for (const EntityType& type : types) {
        if (type.name == "donkey") {
            EXPECT_EQ(type.width, 1.3964844f);
        } else if (type.name == "ender_dragon") {
            EXPECT_EQ(type.width, 16.0f);
        } else if (type.name == "marker") {
            EXPECT_EQ(type.height, 0.0f);
        }
    }
}

TEST(EntityTypes, EveryMobAndMovedTypeNamesARealType) {
    // A typo in one of the name lists would silently leave a type out of it.
    std::vector<std::string> listed = {"item", "experience_orb", "arrow", "spectral_arrow", "trident", "egg",
                                       "blue_egg", "brown_egg", "snowball", "ender_pearl", "potion",
                                       "splash_potion", "lingering_potion", "experience_bottle",
                                       "falling_block", "tnt"};
    // The bool results are added as 0 or 1. With 41 hostile and 46 passive names and no overlap,
    // 74 of the 161 types are neither.
    size_t hostile = 0, passive = 0;
    for (const EntityType& type : entity_types_builtin()) {
        hostile += mob_is_hostile(type.name);
        passive += mob_is_passive(type.name);
        EXPECT_FALSE(mob_is_hostile(type.name) && mob_is_passive(type.name)) << type.name;
    }
    EXPECT_EQ(hostile, 41u);
    EXPECT_EQ(passive, 46u);
    size_t moved = 0;
    for (const EntityType& type : entity_types_builtin()) {
        moved += entity_motion_kind(type.name).kind != EntityMotionKind::NoMotion;
    }
    // Three names of the motion table have no type in this version (eggs of every
    // colour are "egg", potions are splash or lingering); they never match, harmlessly.
    std::vector<std::string> without_type;
    for (const std::string& name : listed) {
        bool known = false;
        for (const EntityType& type : entity_types_builtin()) known = known || type.name == name;
        if (!known) without_type.push_back(name);
    }
    // The order matters too: names are pushed in the order of the list above.
    EXPECT_EQ(without_type, (std::vector<std::string>{"blue_egg", "brown_egg", "potion"}));
    // 16 listed names minus 3 without a type leaves 13. A moving type that is absent from the list
    // raises the count and fails here.
    EXPECT_EQ(moved, listed.size() - 3);
}

TEST(EntityTypes, BuildTakesSizesByNameAndDefaultsTheRest) {
    std::string table =
        "cow 0.9 1.4\n"
        "bad 0.5\n"            // too few numbers: skipped
        "worse x 1\n"          // unreadable: skipped
        "\tzombie  0.6\t1.95\r\n"
        "cow 1.0 2.0\n";       // a later line wins
    std::vector<std::string> names = {"cow", "", "zombie", "newer_mob", "bad", "worse"};
    // The result follows the order of the names, not of the table: index 0 is cow with the later
    // 1.0 x 2.0. The empty name at index 1 keeps its slot, so the ids after it do not shift.
    std::vector<EntityType> types = entity_types_build(names, table);
    ASSERT_EQ(types.size(), names.size());
    EXPECT_EQ(types[0].name, "cow");
    EXPECT_EQ(types[0].width, 1.0f);
    EXPECT_EQ(types[0].height, 2.0f);
    EXPECT_EQ(types[2].width, 0.6f);
    EXPECT_EQ(types[2].height, 1.95f);
    for (size_t i : {1u, 3u, 4u, 5u}) {
        EXPECT_EQ(types[i].width, kEntityDefaultWidth) << i;
        EXPECT_EQ(types[i].height, kEntityDefaultHeight) << i;
    }
}
