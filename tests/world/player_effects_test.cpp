/*
 * Checks the list of active effects a player carries: one entry per effect id, changed in place,
 * and a sorted result for display. The tests compare ids in order, so the position in the list
 * matters as much as the content.
 */
#include "world/player_effects.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kSpeed = 0, kSlowness = 1, kLevitation = 24;

std::vector<int32_t> ids(const std::vector<ActiveEffect>& list) {
    std::vector<int32_t> out;
    for (const ActiveEffect& e : list) out.push_back(e.effect_id);
    return out;
}

TEST(PlayerEffects, SetReplacesInPlaceAndRemoveKeepsOrder) {
    std::vector<ActiveEffect> list;
    player_effects_set(list, {kSpeed, 0, 100, 0});
    player_effects_set(list, {kSlowness, 0, 100, 0});
    // The second entry for speed overwrites slot 0 instead of being appended, so speed still
    // stands before slowness.
    player_effects_set(list, {kSpeed, 2, 50, 1});
    ASSERT_EQ(ids(list), (std::vector<int32_t>{kSpeed, kSlowness}));
    EXPECT_EQ(list[0].amplifier, 2);
    EXPECT_EQ(list[0].duration, 50);
    player_effects_remove(list, 99);
    EXPECT_EQ(list.size(), 2u);
    player_effects_remove(list, kSpeed);
    EXPECT_EQ(ids(list), (std::vector<int32_t>{kSlowness}));
}

TEST(PlayerEffects, DisplayOrder) {
    struct Case {
        const char* what;
        std::vector<ActiveEffect> list;
        std::vector<int32_t> shown;
    };
    // The expected orders rest on the colours known for these ids: slowness above speed,
    // levitation above 0. A duration of -1 means infinite. For 40000 against 90000 the durations
    // no longer count, so slowness comes first despite its shorter time.
    const std::vector<Case> cases = {
        {"longer first", {{kSpeed, 0, 100, 0}, {kSlowness, 0, 200, 0}}, {kSlowness, kSpeed}},
        {"equal durations: higher colour first", {{kSpeed, 0, 100, 0}, {kSlowness, 0, 100, 0}}, {kSlowness, kSpeed}},
        {"ambient before the rest", {{kSpeed, 0, 9000, 0}, {kSlowness, 0, 10, 1}}, {kSlowness, kSpeed}},
        {"infinite before finite", {{kSpeed, 0, 30000, 0}, {kSlowness, 0, -1, 0}}, {kSlowness, kSpeed}},
        {"both long: colour only", {{kSlowness, 0, 40000, 0}, {kSpeed, 0, 90000, 0}}, {kSlowness, kSpeed}},
        {"unknown id has colour 0", {{77, 0, 100, 0}, {kLevitation, 0, 100, 0}}, {kLevitation, 77}},
        {"equal entries keep their order", {{77, 0, 5, 0}, {78, 0, 5, 0}}, {77, 78}},
    };
    for (const Case& c : cases) {
        const std::vector<ActiveEffect> before = c.list;
        EXPECT_EQ(ids(player_effects_sorted(c.list)), c.shown) << c.what;
        EXPECT_EQ(ids(c.list), ids(before));
    }
}

}  // namespace
