// The block entities' share of the game thread: their tick, the frame's pass (chests,
// banners, signs and the rest into the entity vertices and the world's text runs) and
// the composed banner textures that go into the entity texture array after it.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "client/game_data.h"
#include "render/block_entity_state.h"
#include "render/text3d.h"
#include "world/world.h"

struct EntityVertex;
struct WorldState;

// The boot's block-entity textures and banner images, taken into the state.
void block_entity_state_take_assets(BlockEntityState& state, BlockEntityAssets assets);

// Every "player" entity's position, in the store's order, then the local player's.
std::vector<Vec3d> player_entity_positions(const WorldState& world);

void block_entity_tick_step(BlockEntityState& state, const WorldState& world);

// What the block-entity pass draws with: the run's lids and banners in motion, the
// block table, the animations' clock, and the entity vertices it appends to.
struct BlockEntityDrawing {
    BlockEntityState& state;
    const BlockStateTable* blocks;  // none in a game without block data
    double world_clock = 0;
    std::vector<EntityVertex>& vertices;
};

// The frame's pass over the world's block entities: appends to the run's entity
// vertices and replaces the text runs.
void block_entity_frame_step(const BlockEntityDrawing& drawing, const World& world, const std::function<std::array<float, 3>(int32_t, int32_t, int32_t)>& light_at,
                             const std::array<int64_t, 3>& origin, const std::array<double, 3>& camera,
                             const BitmapGlyphMap* font, float partial_tick, std::vector<WorldTextRun>& texts);

// Gives each composed banner texture its layer; a texture the array will not take is
// remembered, so that banner stays undrawn instead of being composed every frame.
// Whether a layer was added.
bool block_entity_textures_drain(BlockEntityState& state, EntityTextures& textures);
