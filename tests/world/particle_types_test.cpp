// Spawning by type name: every family builds a sane particle from a seeded
// generator, and the rules of the families that the game depends on visibly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "hand_made_world.h"
#include "world/particle_types.h"

namespace {

// Spawns particles by type name and checks the fields they start with, in some cases also after
// ticking. The names here drive the loops: stocked gives each one sprites and a fixed generator
// seed, and spawn adds one particle at a fixed place and returns a copy, or nothing if the name
// was refused. Because the generator moves on with the draws, two systems can be compared only if
// they had the same seed and the same calls in the same order.
const char* const kHandledNames[] = {
    "ash", "white_ash", "smoke", "large_smoke", "white_smoke", "campfire_cosy_smoke", "campfire_signal_smoke",
    "crit", "enchanted_hit", "damage_indicator", "rain", "splash", "fishing", "glow", "soul", "wax_on", "wax_off",
    "scrape", "end_rod", "firework", "sculk_soul", "electric_spark", "totem_of_undying", "flame", "small_flame",
    "soul_fire_flame", "copper_fire_flame", "heart", "angry_villager", "cloud", "sneeze", "effect",
    "instant_effect", "entity_effect", "witch", "raid_omen", "trial_omen", "block", "block_crumble",
    "falling_dust", "dust_pillar", "bubble", "bubble_pop", "current_down", "bubble_column_up", "mycelium",
    "composter", "underwater", "warped_spore", "crimson_spore", "happy_villager", "explosion", "sweep_attack",
    "dripping_water", "falling_water", "dripping_lava", "falling_lava", "landing_lava", "dripping_honey",
    "falling_honey", "landing_honey", "dripping_dripstone_water", "falling_dripstone_water",
    "dripping_dripstone_lava", "falling_dripstone_lava", "dripping_obsidian_tear", "falling_obsidian_tear",
    "landing_obsidian_tear", "falling_nectar", "falling_spore_blossom", "dust", "dust_color_transition",
    "portal", "reverse_portal", "item", "item_slime", "item_snowball", "item_cobweb", "poof", "note", "lava",
    "snowflake", "explosion_emitter",
};

// State 0 stands for a block without a texture; other states get layer 9 and a tint that halves
// red and blue, so a test can tell that the tint was applied.
std::optional<ParticleBlockTexture> stone_texture(const void*, uint16_t state) {
    if (state == 0) return std::nullopt;
    return ParticleBlockTexture{9, {0.5f, 1.0f, 0.5f}};
}
// The first member is what the callback receives as its first argument; stone_texture ignores it,
// so null will do.
constexpr ParticleSpawnContext kBlocks{nullptr, stone_texture};

// A system where every handled name and every other name used below has sprites.
ParticleSystem stocked(uint64_t seed = 99) {
    ParticleSystem s;
    s.rng = seed;
    uint16_t next = 1;
    // The comma makes the step part of the loop body. Each name gets three numbers of its own: ash
    // has 1 to 3, white_ash 4 to 6. The 83 names end at 249, well below the 500 of generic_thing,
    // so a sprite number tells whose it is.
    for (const char* name : kHandledNames) s.sprite_sets[name] = {next, uint16_t(next + 1), uint16_t(next + 2)}, next += 3;
    s.sprite_sets["generic_thing"] = {500};
    s.item_sprites = {{1, 40}, {1, 41}, {1, 42}};
    // These are positions in item_sprites: cobweb leads to entry 0 and so to sprite 40, snowball
    // to entry 2 and sprite 42.
    s.item_model_index = {{"cobweb", 0}, {"slime_ball", 1}, {"snowball", 2}};
    return s;
}

// A refusal is recognised by the list not growing. This holds only below the 8000 limit, where
// adding one drops the oldest and the size stays the same. The result is a copy, so later ticks do
// not change it.
std::optional<LiveParticle> spawn(ParticleSystem& s, std::string_view name, ParticleOptions options = {},
                                  ParticleVec v = {0, 0, 0}) {
    size_t before = s.particles.size();
    particles_spawn_named(s, name, options, {10, 70, 10}, v, kBlocks);
    if (s.particles.size() == before) return std::nullopt;
    return s.particles.back();
}

ParticleOptions block_options(uint16_t state) { return {ParticleOptions::Block{state}}; }

TEST(ParticleTypes, EveryFamilyBuildsASaneParticleDeterministically) {
    for (const char* name : kHandledNames) {
        std::string_view n = name;
        // These four take their texture from a block state, so without the option they would be
        // refused and the assertion below would fail.
        ParticleOptions options = n == "block" || n == "block_crumble" || n == "falling_dust" || n == "dust_pillar"
                                      ? block_options(1)
                                      : ParticleOptions{};
        ParticleSystem a = stocked(), b = stocked();
        std::optional<LiveParticle> p = spawn(a, name, options, {0.1, 0.2, -0.1});
        std::optional<LiveParticle> q = spawn(b, name, options, {0.1, 0.2, -0.1});
        ASSERT_TRUE(p) << name;
        EXPECT_GT(p->lifetime, 0) << name;
        EXPECT_GT(p->size, 0.0f) << name;
        for (double c : p->velocity) EXPECT_TRUE(std::isfinite(c)) << name;
        for (float c : p->color) EXPECT_TRUE(c >= 0 && c <= 1) << name;
        // Equal states afterwards show that both spawns drew from the generator alike, not merely
        // that the compared fields happen to match.
        EXPECT_EQ(a.rng, b.rng) << name;
        EXPECT_EQ(p->lifetime, q->lifetime) << name;
        EXPECT_EQ(p->velocity, q->velocity) << name;
        EXPECT_EQ(p->size, q->size) << name;
    }
}

TEST(ParticleTypes, UnknownNamesNeedSprites) {
    ParticleSystem s = stocked();
    EXPECT_FALSE(spawn(s, "no_such_particle"));
    std::optional<LiveParticle> g = spawn(s, "generic_thing", {}, {0, 0, 0});
    ASSERT_TRUE(g);
    EXPECT_GE(g->lifetime, 8);
    EXPECT_EQ(g->frames, (std::vector<uint16_t>{500}));
    // With a single sprite in the set the random choice has only one outcome.
    EXPECT_EQ(g->texture.index, 500);

    // Without any sprites only the emitter and the block particles (block textures) remain.
    ParticleSystem bare;
    // One bare system serves all names, since spawn looks only at whether the list grew. The item
    // names are refused as well, because their sprite table is empty.
    for (const char* name : kHandledNames) {
        std::string_view n = name;
        bool needs_no_sprite = n == "explosion_emitter" || n == "block" || n == "block_crumble" ||
                               n == "falling_dust" || n == "dust_pillar";
        EXPECT_EQ(spawn(bare, name, block_options(1)).has_value(), needs_no_sprite) << name;
    }
}

TEST(ParticleTypes, Explosion) {
    for (uint64_t seed = 1; seed < 40; ++seed) {
        ParticleSystem s = stocked(seed);
        std::optional<LiveParticle> p = spawn(s, "explosion", {}, {0.75, 0, 0});
        ASSERT_TRUE(p);
        // The x velocity is not a speed here but shrinks the explosion: (1 - 0.75 * 0.5) * 2 =
        // 1.25.
        EXPECT_FLOAT_EQ(p->size, 1.25f);
        EXPECT_TRUE(p->lifetime >= 6 && p->lifetime <= 9) << p->lifetime;
        EXPECT_TRUE(p->full_bright);
        EXPECT_FALSE(p->has_physics);
    }
}

TEST(ParticleTypes, DustColourScaleAndHostileScales) {
    // The equal seeds give both dusts the same random draws, so the scale of 2 is the only cause
    // of the doubled size and lifetime. Without options dust is red at scale 1.
    ParticleSystem plain = stocked(7), scaled = stocked(7);
    std::optional<LiveParticle> red = spawn(plain, "dust");
    std::optional<LiveParticle> green = spawn(scaled, "dust", {ParticleOptions::Dust{0x00FF00, 2.0f}});
    ASSERT_TRUE(red && green);
    EXPECT_GT(red->color[0], 0.4f);
    EXPECT_EQ(red->color[1], 0.0f);
    EXPECT_EQ(green->color[0], 0.0f);
    EXPECT_GT(green->color[1], 0.4f);
    EXPECT_FLOAT_EQ(green->size, red->size * 2);
    EXPECT_EQ(green->lifetime, red->lifetime * 2);
    EXPECT_EQ(red->size_curve, 1);

    struct Case {
        float scale;
        int32_t lifetime;
    };
    // The scale multiplies the lifetime, which must end up between 1 and the largest int32_t. A
    // huge scale stops at the top; NaN, zero and negative scales stop at 1, so even these
    // particles get a tick.
    const Case cases[] = {{1e30f, std::numeric_limits<int32_t>::max()}, {NAN, 1}, {-3, 1}, {0, 1},
                          {-std::numeric_limits<float>::infinity(), 1}};
    for (const Case& c : cases) {
        ParticleSystem s = stocked();
        std::optional<LiveParticle> p = spawn(s, "dust", {ParticleOptions::Dust{0x123456, c.scale}});
        ASSERT_TRUE(p);
        EXPECT_EQ(p->lifetime, c.lifetime) << c.scale;
        HandMadeWorld world;
        particles_tick(s, world.view(), kBlocks);  // and it ticks
    }
}

TEST(ParticleTypes, SpellColours) {
    ParticleSystem s = stocked();
    // The colour is packed as alpha, red, green, blue: 0x80 is alpha 128 and 0xFF full red. The
    // literal is unsigned and then cast because it does not fit a positive int32_t. Of the two
    // types below, entity_effect keeps the alpha as 128/255 and effect draws opaque.
    const ParticleOptions half_red{ParticleOptions::Color{static_cast<int32_t>(0x80FF0000u)}};
    std::optional<LiveParticle> entity = spawn(s, "entity_effect", half_red);
    std::optional<LiveParticle> effect = spawn(s, "effect", half_red);
    ASSERT_TRUE(entity && effect);
    EXPECT_EQ(entity->color, (Rgba{1, 0, 0, 128.0f / 255}));
    EXPECT_EQ(effect->color, (Rgba{1, 0, 0, 1}));
    std::optional<LiveParticle> witch = spawn(s, "witch");
    ASSERT_TRUE(witch);
    EXPECT_EQ(witch->color[1], 0.0f);
    EXPECT_EQ(witch->color[0], witch->color[2]);

    // Without its own sprites a spell type borrows those of "effect".
    s.sprite_sets.erase("raid_omen");
    std::optional<LiveParticle> omen = spawn(s, "raid_omen");
    ASSERT_TRUE(omen);
    EXPECT_EQ(omen->frames, s.sprite_sets["effect"]);
}

TEST(ParticleTypes, ItemFragmentsFindTheirSprite) {
    ParticleSystem s = stocked();
    // With no option given, the name picks the item: item falls back to cobweb, whose entry 0
    // holds sprite 40.
    std::optional<LiveParticle> cobweb = spawn(s, "item");
    ASSERT_TRUE(cobweb);
    EXPECT_EQ(cobweb->texture.kind, kParticleTextureSpriteCell);
    EXPECT_EQ(cobweb->texture.index, 40);
    EXPECT_EQ(spawn(s, "item_slime")->texture.index, 41);
    EXPECT_EQ(spawn(s, "item_snowball")->texture.index, 42);
    // The name still maps to entry 2, but an entry marked absent must refuse the spawn and not
    // hand out its old index 42.
    s.item_sprites[2].present = 0;
    EXPECT_FALSE(spawn(s, "item_snowball"));
    // An item option is itself a position in item_sprites and goes before the cobweb default. The
    // table has three entries, so -4 and 3 below fall outside it on either side.
    EXPECT_EQ(spawn(s, "item", {ParticleOptions::Item{1}})->texture.index, 41);
    EXPECT_FALSE(spawn(s, "item", {ParticleOptions::Item{-4}}));
    EXPECT_FALSE(spawn(s, "item", {ParticleOptions::Item{3}}));
    s.item_model_index.erase("cobweb");
    EXPECT_FALSE(spawn(s, "item"));
}

TEST(ParticleTypes, BlockParticlesNeedABlockTexture) {
    ParticleSystem s = stocked();
    EXPECT_FALSE(spawn(s, "block"));
    EXPECT_FALSE(spawn(s, "block", block_options(0)));
    // Called directly because the spawn helper would pass kBlocks; here the context is empty, so
    // there is no callback to ask.
    particles_spawn_named(s, "block", block_options(1), {0, 0, 0}, {0, 0, 0}, {});
    EXPECT_TRUE(s.particles.empty());  // no callback given
    std::optional<LiveParticle> p = spawn(s, "block", block_options(5));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->texture.kind, kParticleTextureBlock);
    EXPECT_EQ(p->texture.index, 9);
    // Block particles are darkened to 0.6 of the tint: green is 1.0 in stone_texture, so 0.6
    // remains.
    EXPECT_FLOAT_EQ(p->color[1], 0.6f);
    std::optional<LiveParticle> crumble = spawn(s, "block_crumble", block_options(5));
    EXPECT_TRUE(crumble->lifetime >= 1 && crumble->lifetime <= 10);
    // An exact zero shows that crumbs get no random push on top of the given velocity.
    EXPECT_EQ(crumble->velocity, (ParticleVec{0, 0, 0}));
}

TEST(ParticleTypes, BubblesNeedWater) {
    ParticleSystem s = stocked();
    HandMadeWorld world;
    ASSERT_TRUE(spawn(s, "bubble"));
    ASSERT_TRUE(spawn(s, "bubble_pop"));
    // The hand-made world holds no water, so the tick removes the bubble, while the popping one
    // does not depend on water and stays.
    particles_tick(s, world.view(), kBlocks);
    ASSERT_EQ(s.particles.size(), 1u);
    EXPECT_EQ(s.particles[0].lifetime, 4);
    EXPECT_FALSE(s.particles[0].needs_water);
}

TEST(ParticleTypes, Drips) {
    ParticleSystem s = stocked();
    std::optional<LiveParticle> lava = spawn(s, "dripping_lava");
    ASSERT_TRUE(lava);
    EXPECT_EQ(lava->lifetime, 40);
    EXPECT_EQ(lava->gravity, 0.06);
    EXPECT_EQ(lava->color, (Rgba{1.0f, 0.3f, 0.1f, 1}));
    EXPECT_TRUE(lava->full_bright);
    std::optional<LiveParticle> water = spawn(s, "falling_water");
    EXPECT_EQ(water->color, (Rgba{0.2f, 0.3f, 1.0f, 1}));
    EXPECT_EQ(water->gravity, 0.12);
    EXPECT_FALSE(water->full_bright);
    EXPECT_EQ(spawn(s, "falling_nectar")->color, (Rgba{1, 1, 1, 1}));
}

TEST(ParticleTypes, EndRodFadesInItsSecondHalf) {
    ParticleSystem s = stocked();
    HandMadeWorld world;
    ASSERT_TRUE(spawn(s, "end_rod"));
    const int32_t lifetime = s.particles[0].lifetime;
    // The range matters for the loop below, which ends only when the particle expires.
    EXPECT_TRUE(lifetime >= 60 && lifetime < 72);
    while (!s.particles.empty()) {
        // A copy, since the tick changes the particle in place and the colours before and after
        // are compared.
        const LiveParticle before = s.particles[0];
        particles_tick(s, world.view(), kBlocks);
        // The last tick removes the particle, so the list must be checked before its first element
        // is read again.
        if (s.particles.empty()) break;
        const LiveParticle& now = s.particles[0];
        // The half is an integer division: with a lifetime of 61 it is 30, so age 30 is still
        // white and age 31 is the first to fade.
        if (now.age <= lifetime / 2) {
            EXPECT_EQ(now.color, (Rgba{1, 1, 1, 1})) << now.age;
        } else {
            EXPECT_LT(now.color[3], 1.0f);
            EXPECT_LT(now.color[2], before.color[2]);  // blue drifts to 0.79
        }
    }
}

TEST(ParticleTypes, CampfireSmokeLifetimes) {
    for (uint64_t seed = 1; seed < 200; ++seed) {
        ParticleSystem s = stocked(seed);
        // Both smokes come from one system, so the signal smoke draws from the state the cosy one
        // left. Each has a span of 50 lifetimes, 80 to 129 and 280 to 329.
        int32_t cosy = spawn(s, "campfire_cosy_smoke")->lifetime;
        int32_t signal = spawn(s, "campfire_signal_smoke")->lifetime;
        ASSERT_TRUE(cosy >= 80 && cosy <= 129) << cosy;
        ASSERT_TRUE(signal >= 280 && signal <= 329) << signal;
    }
}

TEST(ParticleTypes, HostileVelocitiesFromTheServer) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* name : kHandledNames) {
        ParticleSystem s = stocked();
        HandMadeWorld world;
        // The top of this block is at height 70, right under the spawn point, so falling particles
        // have a shape to collide with.
        world.put(10, 69, 10, {kFullCube});
        for (ParticleVec v : {ParticleVec{NAN, NAN, NAN}, ParticleVec{1e300, -1e300, inf}, ParticleVec{-inf, 5e9, 0}})
            particles_spawn_named(s, name, block_options(1), {10, 70, 10}, v, kBlocks);
        for (int i = 0; i < 3; ++i) particles_tick(s, world.view(), kBlocks);
        // The allowance is 1024 cells for each of 100 particle ticks. The emitter needs the most:
        // three of them adding six explosions each per tick make 3, 21 and 39 live particles over
        // the three ticks, 63 in all.
        EXPECT_LE(world.cells_visited, uint64_t{1024} * 100) << name;
    }
}

}  // namespace
