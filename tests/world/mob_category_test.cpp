#include "world/mob_category.h"

#include <gtest/gtest.h>

#include <string>

#include "world/entity_motion_kind.h"

TEST(MobCategory, WholeExactNames) {
    struct Case {
        const char* name;
        bool hostile, passive;
    };
    for (const Case& c : {Case{"zombie", true, false}, Case{"Zombie", false, false},
                          Case{"minecraft:zombie", false, false}, Case{"zombie ", false, false},
                          Case{"piglin", false, true}, Case{"piglin_brute", true, false},
                          Case{"zombified_piglin", true, false}, Case{"wolf", false, true},
                          Case{"zombie_horse", true, false}, Case{"skeleton_horse", false, true},
                          Case{"vex", true, false}, Case{"cod", false, true}, Case{"wandering_trader", false, true},
                          Case{"player", false, false}, Case{"item", false, false}, Case{"armor_stand", false, false},
                          Case{"", false, false}, Case{"ox", false, false},
                          Case{"zombified_piglins", false, false}}) {
        EXPECT_EQ(mob_is_hostile(c.name), c.hostile) << c.name;
        EXPECT_EQ(mob_is_passive(c.name), c.passive) << c.name;
    }
    // A name with a zero byte inside is not the name before it.
    EXPECT_FALSE(mob_is_hostile(std::string("vex\0", 4)));
}

TEST(EntityMotionKind, TableByWholeName) {
    struct Case {
        const char* name;
        EntityMotionKind kind;
        bool tnt;
        double parameter;
    };
    using K = EntityMotionKind;
    for (const Case& c : {Case{"item", K::DroppedItem, false, 0}, Case{"experience_orb", K::ExperienceOrb, false, 0},
                          Case{"arrow", K::Arrow, false, 0.6}, Case{"spectral_arrow", K::Arrow, false, 0.6},
                          Case{"trident", K::Arrow, false, 0.99}, Case{"blue_egg", K::Thrown, false, 0.03},
                          Case{"ender_pearl", K::Thrown, false, 0.03}, Case{"lingering_potion", K::Thrown, false, 0.05},
                          Case{"experience_bottle", K::Thrown, false, 0.07},
                          Case{"falling_block", K::Falling, false, 0}, Case{"tnt", K::Falling, true, 0},
                          Case{"cow", K::NoMotion, false, 0}, Case{"player", K::NoMotion, false, 0},
                          Case{"", K::NoMotion, false, 0}, Case{"minecraft:item", K::NoMotion, false, 0},
                          Case{"Item", K::NoMotion, false, 0}, Case{"tnt_minecart", K::NoMotion, false, 0}}) {
        EntityMotion motion = entity_motion_kind(c.name);
        EXPECT_EQ(motion.kind, c.kind) << c.name;
        EXPECT_EQ(motion.tnt, c.tnt) << c.name;
        if (c.kind == K::Arrow || c.kind == K::Thrown) {
            EXPECT_EQ(motion.parameter, c.parameter) << c.name;
        }
    }
}
