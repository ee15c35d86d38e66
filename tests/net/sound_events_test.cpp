/*
 * Checks the lookup from sound event id to name in two passes. The first compares chosen ids with
 * their exact names and expects no name for ids outside the table; the second walks the whole id
 * range and tests only the form and uniqueness of each name.
 */
#include "net/sound_events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Valid ids run from 0 to 1990, so the count is itself the first id without a name. The rows below
// spell out that edge as literals and must change along with it.
constexpr int32_t kSoundEventCount = 1991;

TEST(SoundEvents, TellingRowsAndBounds) {
    struct Row {
        int32_t id;
        const char* name;  // nullptr: no name
    };
    const Row rows[] = {
        {0, "entity.allay.ambient_with_item"},
        {1, "entity.allay.ambient_without_item"},
        {2, "entity.allay.death"},
        {7, "ambient.cave"},
        {1057, "music.game"},
        {1058, "music.menu"},
        {1119, "intentionally_empty"},
        {1316, "entity.player.hurt"},
        {1672, "ui.button.click"},
        {1763, "weather.rain"},
        {1989, "block.red_shrub.break"},
        {1990, "block.red_shrub.place"},
        {1991, nullptr},  // the final line feed adds no empty entry
        {1992, nullptr},
        {INT32_MAX, nullptr},
        {-1, nullptr},
        {INT32_MIN, nullptr},
    };
    for (const Row& row : rows) {
        const std::optional<std::string> name = sound_event_name(row.id);
        if (row.name == nullptr) {
            EXPECT_FALSE(name.has_value()) << row.id << " gave " << name.value_or("");
        } else {
            // Stops the test here, since dereferencing an empty optional on the next line is
            // undefined behaviour.
            ASSERT_TRUE(name.has_value()) << row.id;
            EXPECT_EQ(*name, row.name) << row.id;
        }
    }
}

// Guards the generated table: a stray prefix, carriage return, empty line or shifted
// row shows up here even where no telling row samples it.
TEST(SoundEvents, EveryNameHasTheRegistryForm) {
    std::set<std::string> seen;
    for (int32_t id = 0; id < kSoundEventCount; id++) {
        const std::optional<std::string> name = sound_event_name(id);
        ASSERT_TRUE(name.has_value()) << id;
        ASSERT_FALSE(name->empty()) << id;
        // insert reports false in second when an earlier id already gave this name.
        EXPECT_TRUE(seen.insert(*name).second) << "duplicate " << *name;
        size_t dots = 0;
        for (char c : *name) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
            EXPECT_TRUE(allowed) << id << ": " << *name;
            dots += c == '.';
        }
        // The one name allowed to have no dot, so it is tied to its id instead;
        // "entity.player.hurt" counts 2.
        if (*name == "intentionally_empty") {
            EXPECT_EQ(id, 1119);
        } else {
            EXPECT_GE(dots, 1u) << id << ": " << *name;
            EXPECT_LE(dots, 4u) << id << ": " << *name;
        }
    }
}

}  // namespace
