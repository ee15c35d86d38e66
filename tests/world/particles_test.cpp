// The particle system: the generator, the 8000 limit, the life of a particle, block
// collision against a hand-made world, water, emitters, the block-effect spawners,
// and hostile numbers that must neither crash nor stall a tick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hand_made_world.h"
#include "world/particle_types.h"
#include "world/particles.h"

namespace {

// Tests the particle system with particles built by hand, the block-effect spawners and, for the
// emitter, spawning by name. seeded fixes the generator and still_at gives a particle without
// drag, so one tick against the hand-made world leads to positions that can be worked out on
// paper. Each test builds its own system and world, and nothing carries over between them. Where a
// test keeps a reference into the list, it relies on its particle staying there across the ticks.
ParticleSystem seeded(uint64_t seed = 12345) {
    ParticleSystem s;
    s.rng = seed;
    return s;
}

// A friction of 1.0 leaves the velocity undamped, and a lifetime of 100 outlasts the few ticks of
// these tests, so only collisions, water and gravity can change the outcome.
LiveParticle still_at(ParticleVec pos, ParticleVec velocity = {0, 0, 0}) {
    LiveParticle p;
    p.pos = p.prev_pos = pos;
    p.velocity = velocity;
    p.lifetime = 100;
    p.friction = 1.0;
    return p;
}

TEST(Particles, GeneratorAndSeeds) {
    uint64_t x = 1;
    // The steps are x ^= x << 13, x ^= x >> 7 and x ^= x << 17. From 1 they give 8193, 8257 and
    // 1082269761, which is both the result and the new state.
    EXPECT_EQ(particle_rng_next(x), 1082269761u);
    EXPECT_EQ(x, 1082269761u);
    // A seed of zero would make the generator return zero for ever, so a clock reading of 0 has to
    // become something else.
    EXPECT_EQ(particle_seed_from_clock(0), 1u);
    EXPECT_EQ(particle_seed_from_clock(-1), 7u);
    EXPECT_EQ(particle_seed_from_clock(99), 99u);
    EXPECT_NE(particles_new({}).rng, 0u);

    ParticleSystem s = seeded();
    for (int i = 0; i < 1000; ++i) {
        float f = particle_random_float(s);
        double d = particle_random_double(s);
        ASSERT_TRUE(f >= 0 && f < 1 && d >= 0 && d < 1);
        ASSERT_LT(particle_random_below(s, 7), 7u);
    }
    // A bound of zero has no valid result below it, so zero is the agreed answer.
    EXPECT_EQ(particle_random_below(s, 0), 0u);
}

TEST(Particles, TheOldestMakesWayAtTheLimit) {
    ParticleSystem s = seeded();
    // The loop adds 8001 particles, one too many, with the age serving as a serial number. Number
    // 0 is pushed out, leaving 1 to 8000 in order.
    for (int i = 0; i <= 8000; ++i) {
        LiveParticle p;
        p.age = i;
        particles_add(s, std::move(p));
    }
    ASSERT_EQ(s.particles.size(), 8000u);
    EXPECT_EQ(s.particles.front().age, 1);
    EXPECT_EQ(s.particles.back().age, 8000);
}

TEST(Particles, LifetimeOneMovesOnceThenGoes) {
    ParticleSystem s = seeded();
    HandMadeWorld world;
    LiveParticle p = still_at({0.5, 10, 0.5}, {0.25, 0, 0});
    p.lifetime = 1;
    particles_add(s, p);
    particles_tick(s, world.view(), {});
    ASSERT_EQ(s.particles.size(), 1u);
    // Reaching its lifetime does not remove a particle in the same tick; it stays to be drawn once
    // more and goes at the next one.
    EXPECT_EQ(s.particles[0].age, 1);
    EXPECT_DOUBLE_EQ(s.particles[0].pos[0], 0.75);
    EXPECT_DOUBLE_EQ(s.particles[0].prev_pos[0], 0.5);
    particles_tick(s, world.view(), {});
    EXPECT_TRUE(s.particles.empty());
}

TEST(Particles, LandsOnASlabAndStops) {
    ParticleSystem s = seeded();
    HandMadeWorld world;
    world.put(0, 0, 0, {kLowerSlab});
    LiveParticle p = still_at({0.5, 0.6, 0.5}, {0.01, -0.2, 0});
    p.gravity = 1.0;
    p.friction = 0.98;
    particles_add(s, p);

    particles_tick(s, world.view(), {});
    // A reference, so it shows the particle's state after each later tick as well. It stays valid
    // because this one particle is neither removed nor joined by others.
    const LiveParticle& q = s.particles[0];
    EXPECT_DOUBLE_EQ(q.pos[1], 0.5);
    EXPECT_TRUE(q.on_ground);
    // The first tick still fell the 0.1 from 0.6 to the slab's top at 0.5. Only the second finds
    // the way down blocked entirely, and that sets stopped.
    EXPECT_FALSE(q.stopped);

    particles_tick(s, world.view(), {});
    EXPECT_TRUE(q.stopped);
    EXPECT_DOUBLE_EQ(q.pos[1], 0.5);
    const ParticleVec rest = q.pos;
    const double vx = q.velocity[0];
    for (int i = 0; i < 5; ++i) particles_tick(s, world.view(), {});
    // The whole position is compared: x stays put too, although some sideways velocity is left.
    EXPECT_EQ(q.pos, rest);
    EXPECT_LT(std::fabs(q.velocity[0]), std::fabs(vx));  // friction goes on
}

TEST(Particles, ClipsAgainstWallsAndCeilings) {
    struct Case {
        const char* what;
        ParticleVec pos;
        ParticleVec velocity;
        ParticleVec expected;
    };
    // A particle box 0.2 wide and 0.2 high beside a full block at cell (1, 0, 0).
    const ParticleBox block{{1, 0, 0}, {2, 1, 1}};
    // The expected motion is the gap to the block: the first box ends at x 0.8, so 0.2 remains to
    // the wall at 1. Overlaps up to 1e-7 count as touching, which lets a box slide along a face.
    // In the diagonal case z is resolved first and moves its full 0.6 to beside the block, after
    // which x is cut to 0.2; with x first, x would keep 0.3 and z would be cut to 0.4.
    const Case cases[] = {
        {"towards the wall", {0.7, 0.5, 0.5}, {0.5, 0, 0}, {0.2, 0, 0}},
        {"away from the wall", {0.7, 0.5, 0.5}, {-0.5, 0, 0}, {-0.5, 0, 0}},
        {"under the block's bottom", {1.5, -0.5, 0.5}, {0, 0.5, 0}, {0, 0.3, 0}},
        {"onto the top", {1.5, 1.5, 0.5}, {0, -1, 0}, {0, -0.5, 0}},
        {"passing beside it, touching within 1e-7", {0.9 - 1e-8, 0.5, -0.5}, {0, 0, 1}, {0, 0, 1}},
        {"passing into its side", {0.9 + 1e-6, 0.5, -0.5}, {0, 0, 1}, {0, 0, 0.4}},
        {"diagonal: z first when it is faster", {0.7, 0.5, -0.5}, {0.3, 0, 0.6}, {0.2, 0, 0.6}},
    };
    for (const Case& c : cases) {
        // A position is the middle of the box in x and z but its bottom in y.
        ParticleBox self{{c.pos[0] - 0.1, c.pos[1], c.pos[2] - 0.1}, {c.pos[0] + 0.1, c.pos[1] + 0.2, c.pos[2] + 0.1}};
        ParticleVec got = particle_clip_motion(self, c.velocity, std::span(&block, 1));
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.what << " axis " << i;
    }
}

TEST(Particles, WallStopsOnlyTheBlockedAxis) {
    ParticleSystem s = seeded();
    HandMadeWorld world;
    world.put(1, 10, 0, {kFullCube});
    LiveParticle p = still_at({0.7, 10.2, 0.5}, {0.5, 0, 0.1});
    particles_add(s, p);
    particles_tick(s, world.view(), {});
    const LiveParticle& q = s.particles[0];
    // The wall is at x 1 and the box reaches 0.1 from its middle, so it stops at 0.9. Speed into
    // the wall is lost while z keeps its full 0.1.
    EXPECT_NEAR(q.pos[0], 0.9, 1e-9);
    EXPECT_EQ(q.velocity[0], 0.0);
    EXPECT_DOUBLE_EQ(q.velocity[2], 0.1);
}

TEST(Particles, UnloadedChunksAndWater) {
    ParticleSystem s = seeded();
    HandMadeWorld world;
    world.unloaded_chunks.insert({0, 0});
    world.put(0, 0, 0, {kFullCube});  // present but not loaded: no collision
    world.water.insert({0, 5, 0});
    // x 32 lies in another chunk than the unloaded one, so this water can be seen. The water at x
    // 0 cannot, and a bubble there is removed like one in air.
    world.water.insert({32, 5, 0});

    LiveParticle falling = still_at({0.5, 0.5, 0.5}, {0, -1, 0});
    LiveParticle bubble_unloaded = still_at({0.5, 5.5, 0.5});
    bubble_unloaded.needs_water = true;
    LiveParticle bubble_in_water = still_at({32.5, 5.5, 0.5});
    bubble_in_water.needs_water = true;
    LiveParticle bubble_in_air = still_at({33.5, 5.5, 0.5});
    bubble_in_air.needs_water = true;
    for (const LiveParticle& p : {falling, bubble_unloaded, bubble_in_water, bubble_in_air}) particles_add(s, p);

    particles_tick(s, world.view(), {});
    ASSERT_EQ(s.particles.size(), 2u);
    // The fall passes straight through the cube's cell, from 0.5 to -0.5. The survivors keep their
    // order, so the falling particle is still first.
    EXPECT_DOUBLE_EQ(s.particles[0].pos[1], -0.5);
    EXPECT_EQ(s.particles[1].pos[0], 32.5);
}

TEST(Particles, ExplosionEmitterSpawnsSixATickForEightTicks) {
    ParticleSystem s = seeded();
    s.sprite_sets["explosion"] = {3, 4, 5};
    HandMadeWorld world;
    particles_spawn_named(s, "explosion_emitter", {}, {0, 64, 0}, {0, 0, 0}, {});
    ASSERT_EQ(s.particles.size(), 1u);
    // Counted as they appear and not from the final list, since an explosion lives only 6 to 9
    // ticks and the first ones may be gone by the eighth.
    int spawned = 0;
    for (int tick = 1; tick <= 8; ++tick) {
        particles_tick(s, world.view(), {});
        int fresh = 0;
        bool emitter = false;
        for (const LiveParticle& p : s.particles) {
            if (p.emitter) emitter = true;
            else if (p.age == 0) ++fresh;
        }
        EXPECT_EQ(fresh, 6) << tick;
        // The emitter still spawns its six on the eighth tick and is gone at the end of it, which
        // gives 8 * 6 = 48.
        EXPECT_EQ(emitter, tick < 8) << tick;
        spawned += fresh;
    }
    EXPECT_EQ(spawned, 48);
    // Later explosions are smaller: v.x was age / lifetime.
    EXPECT_NEAR(s.particles.back().size, (1 - 7.0 / 8 * 0.5) * 2, 1e-6);
}

TEST(Particles, BlockBreakFragments) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 6>> boxes;
        size_t count;
    };
    // Each axis of a box gets four fragments per block of length, at least two and at most four. A
    // slab gives 4 * 2 * 4 = 32, the upper stair box 4 * 2 * 2 = 16. In the nonsense box NaN and
    // -5 fall to two and 1e30 is held at four. An empty shape counts as a full block.
    const Case cases[] = {
        {"full block", {{0, 0, 0, 1, 1, 1}}, 64},
        {"no shape, as a flower", {}, 64},
        {"slab", {{0, 0, 0, 1, 0.5f, 1}}, 32},
        {"stairs: two boxes", {{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0, 1, 1, 0.5f}}, 32 + 16},
        {"a sliver still gets two per axis", {{0, 0, 0, 0.01f, 0.01f, 0.01f}}, 8},
        {"nonsense box", {{0, 0, 0, NAN, -5, 1e30f}}, 2 * 2 * 4},
    };
    for (const Case& c : cases) {
        ParticleSystem s = seeded();
        particles_spawn_block_break(s, {10, 64, -3}, c.boxes, 7, {1, 0.5f, 1});
        ASSERT_EQ(s.particles.size(), c.count) << c.what;
        for (const LiveParticle& p : s.particles) {
            EXPECT_EQ(p.texture.kind, kParticleTextureBlock);
            EXPECT_EQ(p.texture.index, 7);
            // The tint's green of 0.5 is darkened by 0.6.
            EXPECT_FLOAT_EQ(p.color[1], 0.3f);
            EXPECT_EQ(p.gravity, 1.0);
            EXPECT_TRUE(p.pos[0] >= 10 && p.pos[0] <= 11 && p.pos[1] >= 64 && p.pos[1] <= 65) << c.what;
        }
    }
}

TEST(Particles, BlockHitLandsOutsideTheNamedFace) {
    const std::array<float, 6> box{0, 0, 0, 1, 0.5f, 1};  // a slab
    struct Case {
        uint8_t face;
        size_t axis;
        double value;
    };
    // Faces in the ray cast's order.
    const Case cases[] = {{0, 0, 4.9}, {1, 0, 6.1}, {2, 1, 9.9}, {3, 1, 10.6}, {4, 2, -2.1}, {5, 2, -0.9}, {200, 2, -0.9}};
    for (const Case& c : cases) {
        ParticleSystem s = seeded();
        particles_spawn_block_hit(s, {5, 10, -2}, box, c.face, 3, {1, 1, 1});
        ASSERT_EQ(s.particles.size(), 1u);
        const LiveParticle& p = s.particles[0];
        EXPECT_NEAR(p.pos[c.axis], c.value, 1e-9) << int(c.face);
        // The fragment is shrunk to 0.6, and its collision box with it: half of 0.2 becomes 0.06
        // and the height of 0.2 becomes 0.12.
        EXPECT_EQ(p.half_width, 0.06);
        EXPECT_EQ(p.height, 0.12);
        // The other coordinates stay 0.1 inside the box.
        for (size_t a = 0; a < 3; ++a) {
            if (a == c.axis) continue;
            // For the slab's height this gives 10.1 to 10.4, for a full-width axis such as x 5.1
            // to 5.9.
            double low = std::array<int, 3>{5, 10, -2}[a] + box[a] + 0.1;
            double high = std::array<int, 3>{5, 10, -2}[a] + box[a + 3] - 0.1;
            EXPECT_TRUE(p.pos[a] >= low - 1e-9 && p.pos[a] <= high + 1e-9) << int(c.face) << " axis " << a;
        }
    }
}

TEST(Particles, SizeCurves) {
    LiveParticle p;
    p.size = 2;
    p.lifetime = 10;
    p.age = 5;
    // At half of its life, curve 2 has lost half of 0.25 and gives 1.75, while curves 3 and 4 both
    // come to 1.5 here. Curves 0 and 1 are at full size.
    const float expected[] = {2, 2, 2 * (1 - 0.5f * 0.25f), 2 * 0.75f, 2 * 0.75f};
    for (uint8_t curve = 0; curve < 5; ++curve) {
        p.size_curve = curve;
        EXPECT_FLOAT_EQ(particle_drawn_size(p, 0), expected[curve]) << int(curve);
    }
    p.size_curve = 3;
    p.age = 10;
    // Age 10 plus half a tick lies past the lifetime, where the size must stay at zero and not
    // turn negative.
    EXPECT_EQ(particle_drawn_size(p, 0.5f), 0.0f);
    p.size = NAN;
    EXPECT_EQ(particle_drawn_size(p, 0), 0.0f);
}

TEST(Particles, HostileNumbersNeitherCrashNorStall) {
    ParticleSystem s = seeded();
    HandMadeWorld world;
    world.put(0, 0, 0, {kFullCube});
    const double inf = std::numeric_limits<double>::infinity();
    // A speed of 9 sweeps about ten cells along each axis, close to the 1024 allowed, while 60
    // would sweep more than 200000 and has to be cut off.
    const ParticleVec velocities[] = {{NAN, NAN, NAN}, {1e30, -1e30, 1e30}, {inf, 0, 0}, {60, 60, 60}, {9, 9, 9}};
    // The last position is near the limits of a 32-bit cell coordinate, and 1e300 is far beyond
    // them.
    const ParticleVec positions[] = {{0.5, 1.5, 0.5}, {NAN, 0, 0}, {1e300, -1e300, 1e300}, {2.1e9, 5, -2.1e9}};
    for (const ParticleVec& v : velocities)
        for (const ParticleVec& p : positions) {
            LiveParticle q = still_at(p, v);
            q.gravity = 1;
            q.needs_water = true;
            particles_add(s, q);
        }
    particles_tick(s, world.view(), {});
    // Each particle looks at no more than its capped sweep of cells.
    EXPECT_LE(world.cells_visited, uint64_t{1024} * 20);
    EXPECT_TRUE(s.particles.empty());  // none of them is in water
}

}  // namespace
