// Particles in the game's world: collision shapes and water come from the loaded
// columns through the block table, and block particles take their texture and tint
// from the table.
#include <gtest/gtest.h>

#include <memory>

#include "world/particle_types.h"
#include "world/particle_world.h"
#include "world_fixture.h"

namespace {
namespace particle_world_test {

using namespace world_fixture;

// Runs particles against a real World instead of the hand-made one. particle_rig fills one chunk
// with a row of differing cells and adjusts the block table's shapes, textures and tints; the
// tests then tick particles above, inside or far from that row, or ask the table for textures
// directly. The rig keeps the table, the world and the receiving end of its mesh jobs together for
// the length of a test.
struct ParticleRig {
    std::shared_ptr<BlockStateTable> table;
    World world;
    // The tests never read it; it only keeps the other end of the world's job channel in
    // existence.
    ChannelReceiver<MeshJob> jobs;
};

ParticleRig particle_rig() {
    // A copy, so the changes below do not reach the table that small_table returned.
    auto table = std::make_shared<BlockStateTable>(*small_table());
    table->shapes = {{}, {ModelBox{0, 0, 0, 1, 1, 1}}, {ModelBox{0, 0, 0, 1, 0.5f, 1}}};  // the chest as a slab
    // Each state starts with an empty entry, so those not set below, such as the poppy, have layer
    // 0, which counts as no texture.
    table->state_particle.assign(table->states.size(), ParticleTexture{});
    // The pair is texture layer and tint index: stone uses layer 5 and tint colour 2. Dirt's index
    // 200 is expected to give plain white.
    table->state_particle[Stone] = {5, 2};
    table->state_particle[Dirt] = {6, 200};
    blocks_default_tint_table(table->tint_colours);
    auto [sender, receiver] = channel_new<MeshJob>();
    World world = world_new(table, std::move(sender));
    Chunk chunk = chunk_of(0, 0, 0, 2);
    // The cells lie along x at height 10, so a particle's x chooses the block it meets.
    set_cell(chunk, 0, 10, 0, Chest);
    set_cell(chunk, 1, 10, 0, Stone);
    set_cell(chunk, 2, 10, 0, Water);
    set_cell(chunk, 3, 10, 0, Poppy);
    set_cell(chunk, 4, 10, 0, 60000);  // beyond the table: a plain cube
    world_insert_chunk(world, std::move(chunk));
    return {table, std::move(world), std::move(receiver)};
}

// The first tick moves it exactly 0.5 down when nothing is in the way, as the poppy case shows:
// 10.6 becomes 10.1.
LiveParticle dropped_at(ParticleVec pos) {
    LiveParticle p;
    p.pos = p.prev_pos = pos;
    p.velocity = {0, -0.5, 0};
    p.lifetime = 100;
    return p;
}

TEST(ParticleWorld, CollidesWithTheShapesOfLoadedBlocks) {
    ParticleRig rig = particle_rig();
    ParticleSystem s;
    s.rng = 3;
    particles_add(s, dropped_at({0.5, 10.8, 0.5}));   // onto the half-height chest
    particles_add(s, dropped_at({1.5, 11.3, 0.5}));   // onto stone
    particles_add(s, dropped_at({3.5, 10.6, 0.5}));   // through the poppy
    particles_add(s, dropped_at({0.5, 10.8, 40.5}));  // in a column that is not loaded
    particles_add(s, dropped_at({4.5, 11.3, 0.5}));   // onto the unknown state
    particles_tick(s, rig.world, particle_spawn_context_of(*rig.table));
    // A free fall would end at 10.3, inside the slab, whose top is at 10.5.
    EXPECT_DOUBLE_EQ(s.particles[0].pos[1], 10.5);
    EXPECT_DOUBLE_EQ(s.particles[1].pos[1], 11.0);
    EXPECT_DOUBLE_EQ(s.particles[2].pos[1], 10.1);
    // No shapes are known for a column that is not loaded, so the particle falls the full half
    // block.
    EXPECT_DOUBLE_EQ(s.particles[3].pos[1], 10.3);
    EXPECT_DOUBLE_EQ(s.particles[4].pos[1], 11.0);
    EXPECT_TRUE(s.particles[0].on_ground && s.particles[1].on_ground);
    EXPECT_FALSE(s.particles[2].on_ground);
}

TEST(ParticleWorld, WaterKeepsBubbles) {
    ParticleRig rig = particle_rig();
    ParticleSystem s;
    // In order: in the water cell, in the stone cell, and above a column that is not loaded. Only
    // the first may survive.
    for (ParticleVec at : {ParticleVec{2.5, 10.5, 0.5}, ParticleVec{1.5, 10.5, 0.5}, ParticleVec{2.5, 10.5, 40.5}}) {
        LiveParticle p = dropped_at(at);
        p.velocity = {0, 0, 0};
        p.needs_water = true;
        particles_add(s, p);
    }
    particles_tick(s, rig.world, {});
    ASSERT_EQ(s.particles.size(), 1u);
    EXPECT_EQ(s.particles[0].pos[0], 2.5);
}

TEST(ParticleWorld, BlockTexturesFromTheTable) {
    ParticleRig rig = particle_rig();
    std::optional<ParticleBlockTexture> stone = particle_block_texture(rig.table.get(), Stone);
    ASSERT_TRUE(stone);
    EXPECT_EQ(stone->layer, 5);
    const TintColour& two = rig.table->tint_colours.colours[2];
    EXPECT_EQ(stone->tint, (Rgb{two.r, two.g, two.b}));
    EXPECT_EQ(particle_block_texture(rig.table.get(), Dirt)->tint, (Rgb{1, 1, 1}));
    EXPECT_FALSE(particle_block_texture(rig.table.get(), Poppy));  // layer 0
    EXPECT_FALSE(particle_block_texture(rig.table.get(), 60000));

    ParticleSystem s;
    s.rng = 5;
    // An empty sprite list does not stop a block particle, which takes its texture from the table.
    s.sprite_sets["block"] = {};
    particles_spawn_named(s, "block", {ParticleOptions::Block{Stone}}, {0, 20, 0}, {0, 0, 0},
                          particle_spawn_context_of(*rig.table));
    ASSERT_EQ(s.particles.size(), 1u);
    EXPECT_EQ(s.particles[0].texture.index, 5);
}

}  // namespace particle_world_test
}  // namespace
