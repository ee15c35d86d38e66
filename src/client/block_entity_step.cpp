/*
 * Keeps one BlockEntityState going on the game thread. The boot's assets are moved into it, each
 * tick passes it the player positions, and each frame packs world lookups, light, camera and clock
 * into a BlockEntityFrame for block_entities_render. Textures left pending in the state are then
 * drained into the entity texture array, which sorts their keys into composed or refused.
 */
#include "client/block_entity_step.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/game_state.h"
#include "render/block_entity_pass.h"
#include "render/block_entity_state.h"

void block_entity_state_take_assets(BlockEntityState& state, BlockEntityAssets assets) {
    for (auto& [name, placement] : assets.texture_layers)
        state.textures.insert_or_assign(name, EntityTextureRef{float(placement.layer), {placement.width, placement.height}});
    state.banner_images = std::move(assets.banner_patterns);
    // A seed of 0 is replaced by 1, so the state never starts from zero.
    state.random_state = assets.random_state ? assets.random_state : 1;
}

std::vector<Vec3d> player_entity_positions(const WorldState& world) {
    std::vector<Vec3d> positions;
    for (const auto& [id, entity] : world.entities.entities)
        if (entity.type_name == "player") positions.push_back(entity.pos);
    // The local player is added unconditionally, so the list holds at least one position even when
    // the store has no player entities.
    positions.push_back(Vec3d{world.player.x, world.player.y, world.player.z});
    return positions;
}

void block_entity_tick_step(BlockEntityState& state, const WorldState& world) {
    block_entities_tick(state, player_entity_positions(world));
}

void block_entity_frame_step(const BlockEntityDrawing& drawing, const World& world, const std::function<std::array<float, 3>(int32_t, int32_t, int32_t)>& light_at,
                             const std::array<int64_t, 3>& origin, const std::array<double, 3>& camera,
                             const BitmapGlyphMap* font, float partial_tick, std::vector<WorldTextRun>& texts) {
    // Only the texts are emptied here; drawing.vertices keeps what it already holds.
    texts.clear();
    // Floor puts -0.5 in cell -1, where a plain cast would give 0. The clamp comes before the cast
    // because converting a double outside the int32_t range is undefined.
    const auto cell = [](double v) { return int32_t(std::clamp(std::floor(v), -2147483648.0, 2147483647.0)); };
    const std::vector<BlockPosition> near = world_block_entities_near(world, cell(camera[0]), cell(camera[1]), cell(camera[2]));
    BlockEntityFrame frame;
    frame.blocks = drawing.blocks;
    frame.block_at = [&world](int32_t x, int32_t y, int32_t z) { return world_get_block(world, x, y, z); };
    frame.light_at = light_at;
    // The pointer leads into the world's own map, so it holds only while that entry stays there;
    // null means the cell has no stored data.
    frame.data_at = [&world](const BlockPosition& at) -> const JsonValue* {
        const auto found = world.block_entities.find(at);
        return found == world.block_entities.end() ? nullptr : &found->second;
    };
    frame.near = near;
    frame.origin = origin;
    frame.world_clock = drawing.world_clock;
    frame.font = font;
    frame.camera = camera;
    frame.partial_tick = partial_tick;
    block_entities_render(drawing.state, frame, drawing.vertices, texts);
}

bool block_entity_textures_drain(BlockEntityState& state, EntityTextures& textures) {
    bool added = false;
    for (PendingTexture& pending : state.pending_textures) {
        const PngImage image{std::move(pending.pixels), pending.width, pending.height};
        if (const auto placed = entity_texture_add_layer(textures, image)) {
            state.composed_textures.insert_or_assign(pending.key, *placed);
            added = true;
        } else {
            // The key can be moved here because the other branch, which also needs it, was not
            // taken.
            state.refused_textures.insert(std::move(pending.key));
        }
    }
    // The entries have given up their pixels by now, so they must not be drained a second time.
    state.pending_textures.clear();
    return added;
}
