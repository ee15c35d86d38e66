/*
 * Checks the dragon fight addon from tracking down to drawn vertices. A DragonScene holds a small
 * world and a DragonFight: a test puts dragons and crystals in, runs ticks that update the fight
 * and return sound and explosion requests, and then reads the fight. dragonfight_advance moves the
 * levels on by frame time between ticks, so it is called after the tick that set the state. The
 * build and draw functions turn that state into float lists, compared by size or colour. Order
 * matters: a result needs a dying tick before the dragon is removed, as one removed alive leaves
 * none.
 */
#include "addons/dragonfight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "addons/dragonfight_view.h"
#include "addons/dragonfight_world.h"
#include "addons/addon_test_list.h"
#include "addons/dragon_scene.h"
#include "platform/process.h"
#include "support/platform_skip.h"
#include "support/put_back.h"
#include "ui/own_texts.h"
#include "ui/system_font_text.h"
#include "ui/system_fonts.h"
#include "support/test_paths.h"

namespace {

// A NaN in one level spreads into whatever is computed from it. The list is kept by hand, so a
// float added to DragonFight goes unchecked until it is named here.
bool levels_finite(const DragonFight& f) {
    for (float v : {f.shake, f.flash, f.darkness, f.roar, f.pulse, f.death_glow, f.death_fade, f.ritual, f.respawn_glow,
                    f.shown_health, f.shown_health_hold, f.clock, f.flap_time, f.health, f.death_progress})
        if (!std::isfinite(v)) return false;
    return true;
}

bool all_finite(const std::vector<float>& v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// Dragon 7 is added first, yet 3 is followed: the choice goes by id, not by arrival.
TEST(DragonFightTrack, TheLowerIdIsTrackedAndTheOtherTakesOverWithANewFight) {
    DragonScene s;
    s.dragon(7, {50, 80, 0});
    s.dragon(3, {-50, 80, 0});
    s.tick();
    EXPECT_TRUE(s.fight.tracked);
    EXPECT_EQ(s.fight.dragon_id, 3);
    const EntityTime first_start = *s.fight.fight_start;
    s.ticks(10);
    EXPECT_EQ(s.fight.dragon_id, 3);
    s.remove(3);  // gone while alive: no result, the other one starts its own fight now
    s.tick();
    EXPECT_TRUE(s.fight.tracked);
    EXPECT_EQ(s.fight.dragon_id, 7);
    EXPECT_EQ(*s.fight.fight_start, s.now);
    EXPECT_GT(*s.fight.fight_start, first_start);
    EXPECT_FALSE(s.fight.result);
    s.remove(7);
    s.tick();
    EXPECT_FALSE(s.fight.tracked);
    EXPECT_FALSE(s.fight.result) << "a dragon that left alive was not beaten";
    EXPECT_FALSE(s.fight.fight_start);
}

// The time ends at the first tick with health 0. The 40 dying ticks and the removal tick after it
// take 2.05 s more, but the result stays at 30 s.
TEST(DragonFightTrack, AKillRecordsTheTimeToTheFirstDyingTickAndTheCrystalsLost) {
    DragonScene s;
    s.dragon(5, {0, 90, 0});
    s.crystal(10, {40, 100, 0});
    s.crystal(11, {-40, 100, 0});
    s.crystal(12, {0, 100, 40});
    s.crystal(13, {200, 100, 0});  // beyond 160 on x: never counted
    s.tick();
    const EntityTime start = s.now;
    EXPECT_EQ(s.fight.crystals.size(), 3u);
    EXPECT_EQ(s.fight.crystals_max, 3u);
    s.ticks(19);
    // Both crystals go in the same tick, yet the count rises by one, because 13 lay too far out to
    // enter the fight's map.
    s.remove(11);
    s.remove(13);
    s.tick();
    EXPECT_EQ(s.fight.crystals_destroyed, 1u);
    EXPECT_GT(s.fight.flash, 0.0f);
    EXPECT_EQ(s.fight.effects.size(), 1u);
    // 30 s after the first sight the dragon dies.
    while (s.now + DragonScene::kTick < start + 30 * DragonScene::kSecond) s.tick();
    // The loop stops one tick short, so the tick below lands on exactly 30 s and is the first to
    // see health 0.
    s.set_health(5, 0);
    const std::vector<DragonFightRequest> dying = s.tick();
    EXPECT_EQ(s.now, start + 30 * DragonScene::kSecond);
    EXPECT_EQ(*s.fight.fight_end, s.now);
    EXPECT_TRUE(s.fight.death_rays);
    EXPECT_FLOAT_EQ(s.fight.death_glow, 1.0f);
    EXPECT_EQ(dragon_requests_named(dying, "explosion"), 1u);
    s.set_phase(5, 9);
    EXPECT_EQ(dragon_requests_named(s.ticks(40), "explosion"), 40u);
    s.remove(5);
    s.tick();
    ASSERT_TRUE(s.fight.result);
    EXPECT_EQ(s.fight.result->seconds, 30u);
    EXPECT_EQ(s.fight.result->nanoseconds, 0u);
    EXPECT_EQ(s.fight.result->crystals_destroyed, 1u);
    EXPECT_EQ(s.fight.result->shown_at, s.now);
    EXPECT_TRUE(s.fight.crystals.empty());
}

// A card depends on a recent ritual and on the announced flag. Without a ritual, a dragon not yet
// announced gets the card at its own position. 20 s after a ritual the card comes although the
// flag is set; after 26 s the ritual no longer counts and the flag holds the card back.
TEST(DragonFightTrack, AppearancesAreAnnouncedAtThePortalAfterTheRitualElseAtTheDragon) {
    struct Case {
        const char* what;
        bool ritual;
        int seconds_after_ritual;
        bool announced_before;
        bool card;
        bool respawned;
    };
    const Case cases[] = {
        {"first dragon after joining, no ritual", false, 0, false, true, false},
        {"ritual 20 s before", true, 20, true, true, true},
        {"ritual 26 s before: forgotten, already announced once", true, 26, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragonScene s;
        s.fight.announced = c.announced_before;
        if (c.ritual) {
            // The crystals stand on the corners of a square, at 3 and -3 in x and z, and their
            // beams share one target high above its centre. The tracker takes this for a ritual.
            for (int i = 0; i < 4; ++i)
                s.crystal(20 + i, {i < 2 ? 3.0 : -3.0, 70, i % 2 ? 3.0 : -3.0}, BlockPosition{0, 128, 0});
            s.tick();
            EXPECT_TRUE(s.fight.ritual_active);
            EXPECT_EQ(s.fight.beams.size(), 4u);
            for (int i = 0; i < 4; ++i) s.remove(20 + i);
            s.tick();
            EXPECT_FALSE(s.fight.ritual_active);
            // One tick less than the wanted gap, because s.tick() below adds it: with 20, the
            // dragon is seen 20 s after the tick that found the crystals gone.
            s.now += static_cast<EntityTime>(c.seconds_after_ritual) * DragonScene::kSecond - DragonScene::kTick;
        }
        s.dragon(2, {30, 120, -10});
        const std::vector<DragonFightRequest> first = s.tick();
        ASSERT_EQ(s.fight.title_card.has_value(), c.card);
        if (!c.card) continue;
        EXPECT_EQ(s.fight.title_card->respawned, c.respawned);
        if (c.respawned) {
            EXPECT_EQ(s.fight.title_card->anchor, (Vec3d{0, 68, 0}));
            // Three shocks start a quarter second apart. A negative age is time still to wait, so
            // the one at -0.5 starts half a second after the first.
            ASSERT_EQ(s.fight.effects.size(), 3u);
            EXPECT_FLOAT_EQ(s.fight.effects[0].age, 0.0f);
            EXPECT_FLOAT_EQ(s.fight.effects[1].age, -0.25f);
            EXPECT_FLOAT_EQ(s.fight.effects[2].age, -0.5f);
            EXPECT_FLOAT_EQ(s.fight.shake, 1.0f);
            EXPECT_EQ(dragon_requests_named(first, "entity.ender_dragon.growl"), 1u) << "it growls on arrival";
            EXPECT_FLOAT_EQ(s.fight.ritual, 0.0f);
        } else {
            EXPECT_EQ(s.fight.title_card->anchor, (Vec3d{30, 120, -10}));
            EXPECT_TRUE(s.fight.effects.empty());
            EXPECT_EQ(dragon_requests_named(first, "entity.ender_dragon.growl"), 0u);
        }
    }
}

// The last argument of ticks and of dragonfight_on_explosion is false here: the addon is off.
TEST(DragonFightTrack, WithTheAddonOffOnlySoundsDyingExplosionsBeamsAndRaysRemain) {
    DragonScene s;
    s.dragon(1, {0, 90, 0});
    s.crystal(40, {40, 100, 0}, BlockPosition{0, 90, 0});
    s.crystal(41, {-40, 100, 0});
    std::vector<DragonFightRequest> requests = s.ticks(120, true, false);
    EXPECT_GE(dragon_requests_named(requests, "entity.ender_dragon.flap"), 20u);
    EXPECT_EQ(dragon_requests_named(requests, "entity.ender_dragon.growl"), 1u);
    for (const DragonFightRequest& r : requests) {
        if (r.kind == DragonFightRequest::Kind::Sound) {
            EXPECT_EQ(r.position, (Vec3d{0, 90, 0}));
        }
    }
    s.remove(41);
    s.set_health(1, 0);
    requests = s.ticks(5, true, false);
    EXPECT_EQ(dragon_requests_named(requests, "explosion"), 5u);
    EXPECT_EQ(s.fight.beams.size(), 1u);
    EXPECT_TRUE(s.fight.death_rays);
    dragonfight_on_explosion(s.fight, {0, 70, 0}, s.player, false);
    for (int i = 0; i < 200; ++i) dragonfight_advance(s.fight, 0.05f, s.now);  // 10 s: the rays at full length
    const DragonFight& f = s.fight;
    for (float level : {f.shake, f.flash, f.roar, f.pulse, f.death_glow, f.death_fade, f.ritual, f.respawn_glow})
        EXPECT_EQ(level, 0.0f);
    EXPECT_FALSE(f.title_card);
    EXPECT_TRUE(f.effects.empty());
    // The geometry: the one beam's two ribbons (two quads each) and the 60 rays, nothing else.
    std::vector<float> out;
    dragonfight_build_effects(out, f, {0, 64, -30}, 0, 0, false);
    // A ribbon is two quads of 6 vertices, so the beam gives 2 * 12 = 24. A ray is three
    // triangles, so 60 rays give 540. Anything beyond these 564 vertices would show in the size.
    EXPECT_EQ(out.size(), (2 * 12 + 60 * 9) * kDragonVertexFloats);
}

// The dragon starts out finite and its values turn bad after the first tick, so the fight is
// already tracked when they arrive.
TEST(DragonFightTrack, NonFiniteInputsNeverReachTheLevels) {
    struct Case {
        const char* what;
        Vec3d dragon_at;
        std::optional<float> health;
        Vec3d player;
        Vec3d explosion;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e300 is finite as a double but far beyond what a float can hold, so that case tests the
    // narrowing, which a check of the double for NaN would let through.
    const Case cases[] = {
        {"explosion at NaN", {0, 90, 0}, 200.0f, {0, 70, 0}, {nan, 70, 0}},
        {"dragon at NaN", {nan, 90, 0}, 200.0f, {0, 70, 0}, {0, 70, 0}},
        {"dragon health NaN", {0, 90, 0}, kNaN, {0, 70, 0}, {0, 70, 0}},
        {"player at NaN", {0, 90, 0}, 200.0f, {nan, nan, nan}, {0, 70, 0}},
        {"huge positions", {1e300, 90, 0}, 200.0f, {-1e300, 70, 0}, {inf, 70, 1e300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragonScene s;
        s.player = c.player;
        s.dragon(1, {0, 90, 0});
        s.crystal(9, {10, 80, 10}, BlockPosition{0, 100, 0});
        s.tick();
        s.store.entities.at(1).pos = c.dragon_at;
        if (c.health) s.set_health(1, *c.health);
        s.ticks(30);
        s.remove(9);
        s.tick();
        dragonfight_on_explosion(s.fight, c.explosion, s.player, true);
        s.tick();
        for (int i = 0; i < 40; ++i) dragonfight_advance(s.fight, 0.016f, s.now);
        EXPECT_TRUE(levels_finite(s.fight));
        std::vector<float> out;
        dragonfight_build_effects(out, s.fight, {0, 64, 0}, 45, 10, true);
        EXPECT_TRUE(all_finite(out));
        const DragonFightScreenParams p = dragonfight_sky_params(s.fight);
        EXPECT_TRUE(std::isfinite(p.vignette) && std::isfinite(p.aberration) && std::isfinite(p.flash));
    }
}

// Reach is measured from the second argument and nearness from the third. Crystal 2 is 36 away on
// both x and z, about 51 in a straight line, and still counts: the reach is a box, tested per
// axis. From (40, 80, -40) it is nearest, from (0, 80, 0) crystal 1 is. With the centre at y 200
// they all lie 120 too low.
TEST(DragonFightTrack, TheNearestCrystalWithinReachHeals) {
    DragonCrystalMap crystals;
    crystals.emplace(1, Vec3d{30, 80, 0});
    crystals.emplace(2, Vec3d{36, 80, -36});  // on the edge: inclusive
    crystals.emplace(3, Vec3d{37, 80, 0});    // past the edge on x
    EXPECT_EQ(dragonfight_nearest_entity(crystals, {0, 80, 0}, {40, 80, -40}), 2);
    EXPECT_EQ(dragonfight_nearest_entity(crystals, {0, 80, 0}, {0, 80, 0}), 1);
    EXPECT_EQ(dragonfight_nearest_entity(crystals, {0, 200, 0}, {0, 80, 0}), std::nullopt);
}

// From 3600 s on, hours come first and the minutes are padded: 36061 is 10 h, 1 min and 1 s.
TEST(DragonFightLevels, ResultTimesReadAsMinutesOrHours) {
    const std::pair<uint64_t, const char*> cases[] = {{0, "0:00"},     {59, "0:59"},        {61, "1:01"},
                                                      {3599, "59:59"}, {3600, "1:00:00"},  {36061, "10:01:01"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(dragonfight_time_text(seconds), text) << seconds;
}

// Health is shown as a share of 200, so 100 gives 0.5 and 180 gives 0.9. Frames of 0.125 s are
// exact in binary, so the hold adds up without rounding.
TEST(DragonFightLevels, TrailingHealthHoldsThenFallsAndSnapsUpOnHealing) {
    DragonScene s;
    s.dragon(1, {0, 90, 0});
    s.tick();
    dragonfight_advance(s.fight, 0.125f, s.now);
    EXPECT_FLOAT_EQ(s.fight.shown_health, 1.0f);
    s.set_health(1, 100);
    s.tick();
    for (int i = 0; i < 4; ++i) dragonfight_advance(s.fight, 0.125f, s.now);  // 0.5 s
    EXPECT_FLOAT_EQ(s.fight.shown_health, 1.0f);
    // Five frames make 0.625 s. The frame that crosses 0.6 s falls for its full 0.125 s, not just
    // for the 0.025 s left over: 1 - 0.04375 = 0.95625.
    dragonfight_advance(s.fight, 0.125f, s.now);  // the hold passes 0.6 s within this frame
    EXPECT_NEAR(s.fight.shown_health, 1.0f - 0.35f * 0.125f, 1e-6);
    // With these there are eight falling frames, 8 * 0.04375 = 0.35, which leaves 0.65.
    for (int i = 0; i < 7; ++i) dragonfight_advance(s.fight, 0.125f, s.now);
    EXPECT_NEAR(s.fight.shown_health, 0.65f, 1e-5);
    for (int i = 0; i < 40; ++i) dragonfight_advance(s.fight, 0.125f, s.now);
    EXPECT_FLOAT_EQ(s.fight.shown_health, 0.5f) << "never below the health";
    s.set_health(1, 180);
    s.tick();
    dragonfight_advance(s.fight, 0.125f, s.now);
    EXPECT_FLOAT_EQ(s.fight.shown_health, 0.9f);
    EXPECT_FLOAT_EQ(s.fight.shown_health_hold, 0.0f);
}

// At 20 of 200 health the vignette swings between 0.108 and 0.24. 200 steps of 5 ms sample one
// second of it, and the tolerances allow for samples that fall just beside a peak.
TEST(DragonFightLevels, LowHealthPulsesTheVignetteAndShakeFollowsItsSetting) {
    DragonScene s;
    s.dragon(1, {0, 90, 0}, 20.0f);
    s.fight.announced = true;
    s.tick();
    float lowest = 1, highest = 0;
    for (int i = 0; i < 200; ++i) {
        dragonfight_advance(s.fight, 0.005f, s.now);
        const float v = dragonfight_sky_params(s.fight).vignette;
        lowest = std::min(lowest, v), highest = std::max(highest, v);
    }
    EXPECT_NEAR(lowest, 0.6f * 0.18f, 1e-3);
    EXPECT_NEAR(highest, 0.6f * 0.40f, 2e-3);
    // No matrix comes back when the setting is 0 or the shake is as small as 0.01, so a caller
    // must take an empty result as no rotation.
    EXPECT_FALSE(dragonfight_shake_rotation(1.0f, 0.3f, 0.0f));
    EXPECT_FALSE(dragonfight_shake_rotation(0.01f, 0.3f, 1.0f));
    const std::optional<Mat4> m = dragonfight_shake_rotation(1.0f, 0.3f, 0.6f);
    ASSERT_TRUE(m);
    // A rotation: its columns stay unit length.
    for (int c = 0; c < 3; ++c) {
        const float* col = m->data() + 4 * c;
        EXPECT_NEAR(col[0] * col[0] + col[1] * col[1] + col[2] * col[2], 1.0f, 1e-5);
    }
}

// Both colours are changed in place, darkness first and flash second, and the order shows in the
// result: sky red goes from 0.5 to 0.291 and then to 0.511, fog blue from 0 to 0.0935 and then to
// 0.479.
TEST(DragonFightLevels, TintMovesTheSkyTowardsTheFightColours) {
    std::array<float, 3> sky{0.5f, 0.7f, 1.0f}, fog{0.0f, 0.0f, 0.0f};
    dragonfight_tint_colors(0, 0, sky, fog);
    EXPECT_EQ(sky, (std::array<float, 3>{0.5f, 0.7f, 1.0f}));
    dragonfight_tint_colors(1.0f, 1.0f, sky, fog);
    // Darkness 1 moves 55 % towards the purple, flash 1 then 45 % towards the light.
    const float dark_r = 0.5f + (0.12f - 0.5f) * 0.55f;
    EXPECT_NEAR(sky[0], dark_r + (0.78f - dark_r) * 0.45f, 1e-6);
    EXPECT_NEAR(fog[2], 0.17f * 0.55f + (0.95f - 0.17f * 0.55f) * 0.45f, 1e-6);
}

TEST(DragonFightVectors, RelativeLerpAndCornerAreExactPerAxis) {
    // Near 30,000,000 neighbouring floats are 2 apart, so the subtraction must run in double
    // before the small difference becomes a float. Otherwise the 0.25 would be lost.
    EXPECT_EQ(dragonfight_relative_axis({30000000.25, 64, -30000000.5}, {30000000, 64, -30000000}),
              (DragonVec3{0.25f, 0, -0.5f}));
    const DragonVec3 p{0.5f, 0.25f, 1.0f}, q{1.0f, 0.75f, 0.0f};
    EXPECT_EQ(dragonfight_lerp_axis(p, q, 0), p);
    // The factor is not clamped: 2 goes as far again past q, for x 0.5 + 0.5 * 2 = 1.5.
    EXPECT_EQ(dragonfight_lerp_axis(p, q, 2), (DragonVec3{1.5f, 1.25f, -1.0f}));
    // Each direction is scaled by its share and by the size: x is 1 + 0.5 * 4 = 3, y is 2 - 0.25 *
    // 4 = 1.
    EXPECT_EQ(dragonfight_corner_axis({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 0.5f, -0.25f, 4),
              (DragonVec3{3, 1, 3}));
}

// The clock must have no part in the rays. Two builds half a second apart give the same floats, or
// the rays would flicker from frame to frame.
TEST(DragonFightWorld, RaysFollowTheProgressAndAreTheSameEveryFrame) {
    DragonScene s;
    s.dragon(1, {0, 90, 0}, 0.0f);
    s.tick();
    ASSERT_TRUE(s.fight.death_rays);
    const std::pair<float, size_t> cases[] = {{0, 0}, {100, 22}, {200, 60}};
    for (const auto& [progress, rays] : cases) {
        s.fight.death_progress = progress;
        std::vector<float> first, second;
        dragonfight_build_effects(first, s.fight, {5, 80, 5}, 30, 0, false);
        s.fight.clock += 0.5f;
        dragonfight_build_effects(second, s.fight, {5, 80, 5}, 30, 0, false);
        EXPECT_EQ(first.size(), rays * 9 * kDragonVertexFloats) << progress;
        EXPECT_EQ(first, second) << progress;
    }
}

// The script prints the expected draws as whole numbers. 60 rays take 480 draws, 8 a ray. Java's
// nextFloat is a 24-bit integer over 2^24 = 16777216, which a float holds exactly, so plain
// equality works.
TEST(DragonFightWorld, TheRayGeneratorMatchesJavasRandom) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    ProcessOptions options;
    options.program = "python3";
    options.args = {test_source_path("/tests/addons/java_lcg_draws.py"), "432", "480"};
    options.stdout_mode = StdioMode::Pipe;
    auto child = process_start(options);
    ASSERT_TRUE(child.ok());
    auto out = process_communicate(child.value(), "");
    ASSERT_TRUE(out.ok());
    std::istringstream lines(out->out);
    const std::vector<float> draws = dragonfight_ray_draws(60);
    ASSERT_EQ(draws.size(), 480u);
    for (size_t i = 0; i < draws.size(); ++i) {
        uint32_t numerator = 0;
        ASSERT_TRUE(lines >> numerator) << i;
        EXPECT_EQ(draws[i], static_cast<float>(numerator) / 16777216.0f) << i;
    }
}

// A ribbon needs a sideways direction across both the beam and the line of sight. The first beam
// runs straight away from the origin, where there is none, and must be dropped. The second stands
// upright and gives one ribbon.
TEST(DragonFightWorld, BeamsFacingTheCameraHeadOnAndLateShocksDrawNothing) {
    std::vector<float> out;
    dragonfight_emit_beam(out, {0, 0, 5}, {0, 0, 10}, 1, {1, 1, 1}, 1);
    EXPECT_TRUE(out.empty());
    dragonfight_emit_beam(out, {0, 0, 5}, {0, 3, 5}, 1, {1, 1, 1}, 1);
    EXPECT_EQ(out.size(), 12 * kDragonVertexFloats);
    out.clear();
    const DragonCamera camera = dragonfight_camera({0, 0, 0}, 0, 0);
    dragonfight_emit_shockwave(out, {{Vec3d{0, 70, 0}, -0.25f}}, camera);
    EXPECT_TRUE(out.empty());
    dragonfight_emit_shockwave(out, {{Vec3d{0, 70, 0}, 0.5f}}, camera);
    // Two rings of 64 segments, four triangles each, and a glow of 20.
    EXPECT_EQ(out.size(), (2 * 64 * 12 + 20 * 3) * kDragonVertexFloats);
}

// The newest explosion, at x = 99, must be kept while older ones give way. An effect is still
// there after 1 s and gone after 1.4 s.
TEST(DragonFightWorld, EffectsAgeOutAndFloodsAreCapped) {
    DragonScene s;
    s.dragon(1, {0, 90, 0});
    s.tick();
    for (int i = 0; i < 100; ++i) dragonfight_on_explosion(s.fight, {double(i), 70, 0}, s.player, true);
    EXPECT_EQ(s.fight.effects.size(), kDragonFightMaxEffects);
    EXPECT_EQ(s.fight.effects.back().position.x, 99);
    dragonfight_advance(s.fight, 1.0f, s.now);
    EXPECT_EQ(s.fight.effects.size(), kDragonFightMaxEffects);
    dragonfight_advance(s.fight, 0.4f, s.now);
    EXPECT_TRUE(s.fight.effects.empty());
}

namespace {

// Whether some vertex of the list carries the colour (components 0 to 255) at the alpha.
bool list_has_colour(const UiDrawList& list, float r, float g, float b, float a) {
    // The colour starts at the fifth float of a vertex, as 0 to 1. The tolerance of 0.001 is below
    // one step of 1/255, about 0.004, so neighbouring shades stay apart.
    for (size_t v = 0; v + kUiVertexFloats <= list.vertices.size(); v += kUiVertexFloats) {
        const float* c = list.vertices.data() + v + 4;
        if (std::fabs(c[0] - r / 255) < 1e-3f && std::fabs(c[1] - g / 255) < 1e-3f &&
            std::fabs(c[2] - b / 255) < 1e-3f && std::fabs(c[3] - a) < 1e-3f)
            return true;
    }
    return false;
}

// The characters of the list's system-face text quads in drawn order, each read back
// from where its glyph lies in the text atlas. Blanks draw no quad and so are absent.
std::string drawn_glyphs(const UiDrawList& list) {
    std::string out;
    for (size_t q = 0; q + kUiQuadFloats <= list.vertices.size(); q += kUiQuadFloats) {
        const float* v = list.vertices.data() + q;
        if (v[8] != static_cast<float>(UiVertexKind::Text)) continue;
        // Texture coordinates run from 0 to 1, so times the atlas side they give the glyph's pixel
        // position. Rounding takes out the float error, as the match below is on whole pixels.
        const auto x = static_cast<uint16_t>(std::lround(v[2] * kUiTextAtlasSide));
        const auto y = static_cast<uint16_t>(std::lround(v[3] * kUiTextAtlasSide));
        // Stays '?' when no ASCII glyph lies there, so other characters still take a place in the
        // string.
        char c = '?';
        for (const auto& [key, glyph] : list.text_atlas.glyphs)
            if (glyph.width != 0 && glyph.atlas_x == x && glyph.atlas_y == y && key.code_point < 0x80)
                c = static_cast<char>(key.code_point);
        out += c;
    }
    return out;
}

}  // namespace

TEST(DragonFightCards, AKillsResultCardNamesTheDefeatAndTheCrystalsLost) {
    const SystemFonts& fonts = system_fonts_init();
    if (!fonts.faces[0] || !fonts.faces[2]) GTEST_SKIP() << "no system faces to draw the card's texts with";
    const LanguageState* previous = lang_install_language("nl_nl");
    // Hands the earlier language back when the test ends, on a failed ASSERT too, so that later
    // tests do not read Dutch texts.
    PutBack<std::function<void()>> put_back{[previous] { lang_restore_language(previous); }};
    DragonScene s;
    s.dragon(5, {0, 90, 0});
    s.crystal(10, {40, 100, 0}, BlockPosition{0, 90, 0});
    s.crystal(11, {-40, 100, 0}, BlockPosition{0, 90, 0});
    s.tick();
    s.ticks(20);
    s.remove(11);
    s.tick();
    s.set_health(5, 0);
    s.set_phase(5, 9);
    // The first of these is the dying tick. With the 21 before it, that makes 22 ticks of 0.05 s
    // since first sight, and the other 29 do not count.
    s.ticks(30);
    s.remove(5);
    s.tick();
    // A second on, the card has faded in fully.
    for (int frame = 0; frame < 20; ++frame) {
        s.now += DragonScene::kTick;
        dragonfight_advance(s.fight, 0.05f, s.now);
    }
    const DragonFightView view = dragonfight_card_state(s.fight, true, true);
    ASSERT_TRUE(view.result);
    EXPECT_FLOAT_EQ(view.result->alpha, 1.0f);
    UiDrawList list = addon_test_list();
    dragonfight_draw_hud(list, 1280, 720, *view.result);
    EXPECT_TRUE(list_has_colour(list, 21, 23, 28, 0.92f)) << "no card fill";
    EXPECT_TRUE(list_has_colour(list, 198, 243, 94, 1.0f)) << "no lime accent";
    const std::string drawn = drawn_glyphs(list);
    EXPECT_NE(drawn.find("Draakverslagen"), std::string::npos) << drawn;
    // Blanks are left out by drawn_glyphs, so the words run together.
    EXPECT_NE(drawn.find("1kristallenkapot"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("0:01"), std::string::npos) << drawn;  // 1.1 s from first sight to the dying tick
}

// The result is put in by hand and shown_at equals frame_now, so the card starts at alpha 0.
// Moving frame_now alone then brings it to full strength without ticks.
TEST(DragonFightCards, TheResultCardFadesInAndTheTitleCardWaitsForItsStart) {
    DragonScene s;
    s.fight.result = DragonFightResult{75, 0, 2, s.now};
    s.fight.frame_now = s.now;
    EXPECT_FLOAT_EQ(dragonfight_card_state(s.fight, true, true).result->alpha, 0.0f);
    EXPECT_FALSE(dragonfight_card_state(s.fight, true, false).result);
    s.fight.frame_now = s.now + 4 * DragonScene::kSecond;
    const DragonFightView view = dragonfight_card_state(s.fight, true, true);
    ASSERT_TRUE(view.result);
    EXPECT_FLOAT_EQ(view.result->alpha, 1.0f);
    UiDrawList list = addon_test_list();
    dragonfight_draw_hud(list, 1280, 720, *view.result);
    EXPECT_TRUE(list_has_colour(list, 21, 23, 28, 0.92f));
    EXPECT_TRUE(list_has_colour(list, 198, 243, 94, 1.0f));

    UiDrawList title = addon_test_list();
    dragonfight_draw_title_card(title, 1280, 720, 0.2f, true);  // a respawn's card starts a quarter second late
    EXPECT_TRUE(title.vertices.empty());
    dragonfight_draw_title_card(title, 1280, 720, 1.0f, true);
    EXPECT_TRUE(list_has_colour(title, 0, 0, 0, 0.32f));
    UiDrawList gone = addon_test_list();
    dragonfight_draw_title_card(gone, 1280, 720, 3.6f, false);
    EXPECT_TRUE(gone.vertices.empty());
}
