/*
 * Plays the sounds and throws the particles of blocks being hit and broken, either for a cell of
 * the world or for a level event from the server. The calls that take only a cell look its state
 * up in the world; the break effects proper take the state from the caller. Sound and fragments
 * are independent: a block without a sound can still shed particles, and one without a particle
 * texture can still be heard.
 */
#include "client/block_effects.h"

#include <algorithm>
#include <array>
#include <vector>

#include "client/block_sound.h"
#include "client/game_sound.h"
#include "gamedata/block_state_table.h"
#include "world/particles.h"
#include "world/world.h"
#include "gamedata/direction.h"
#include "world/particle_world.h"

namespace {

constexpr int32_t kLevelEventBlockBroken = 2001;
constexpr int32_t kLevelEventBlockStruck = 2019;
constexpr int32_t kLevelEventBlockStruckLoud = 2020;

// Reads the block table without a check, so callers make sure that it is there.
void play_block_sound_of(const BlockEffects& effects, const BlockPosition& cell, uint16_t state, BlockSoundKind kind,
                         float volume_scale, float pitch_scale) {
    const std::optional<BlockSound> sound = block_sound(effects.tables, *effects.blocks, state, kind);
    if (!sound) return;
    // One is added to the volume before scaling: a volume of 1 at scale 0.5 gives (1 + 1) * 0.5 =
    // 1. The pitch is only multiplied.
    sound_play_event(effects.sounds,
                     block_sound_at(*sound, cell, (sound->volume + 1.0f) * volume_scale, sound->pitch * pitch_scale));
}

// The boxes the player sees around the block: fragments fly off where it was drawn.
std::vector<std::array<float, 6>> outline_boxes(const BlockStateTable& table, uint16_t state) {
    std::vector<std::array<float, 6>> boxes;
    const uint16_t shape = block_state_outline_shape(table, state);
    // A shape number past the table gives no boxes instead of a read out of bounds.
    if (shape >= table.shapes.size()) return boxes;
    for (const ModelBox& box : table.shapes[shape])
        boxes.push_back({box.min_x, box.min_y, box.min_z, box.max_x, box.max_y, box.max_z});
    return boxes;
}

std::array<float, 6> bounding_box(const std::vector<std::array<float, 6>>& boxes) {
    // Without boxes the whole cell stands in, so a hit still has a face to throw fragments from.
    if (boxes.empty()) return {0, 0, 0, 1, 1, 1};
    // Starts inside out, lows at 1 and highs at 0, so that the first box pulls both ends to
    // itself. Boxes from 0 to 0.5 and from 0.5 to 1 on an axis join to 0 to 1.
    std::array<float, 6> out{1, 1, 1, 0, 0, 0};
    for (const std::array<float, 6>& box : boxes) {
        for (size_t axis = 0; axis < 3; ++axis) {
            out[axis] = std::min(out[axis], box[axis]);
            out[axis + 3] = std::max(out[axis + 3], box[axis + 3]);
        }
    }
    return out;
}

// The server names faces down, up, north, south, west, east; the particles take the
// ray cast's order. Anything past the six is east, as the server's own reading has it.
uint8_t ray_face_of_protocol_face(int32_t face) {
    switch (face) {
    case 0: return static_cast<uint8_t>(Direction::Down);
    case 1: return static_cast<uint8_t>(Direction::Up);
    case 2: return static_cast<uint8_t>(Direction::North);
    case 3: return static_cast<uint8_t>(Direction::South);
    case 4: return static_cast<uint8_t>(Direction::West);
    default: return static_cast<uint8_t>(Direction::East);
    }
}

std::array<int32_t, 3> cell_of(const BlockPosition& cell) { return {cell.x, cell.y, cell.z}; }

}  // namespace

void block_cell_sound(const BlockEffects& effects, const BlockPosition& cell, BlockSoundKind kind,
                      float volume_scale, float pitch_scale) {
    // A cell with no known block stays silent.
    const std::optional<uint16_t> state = world_get_block(effects.world, cell.x, cell.y, cell.z);
    if (state && effects.blocks) play_block_sound_of(effects, cell, *state, kind, volume_scale, pitch_scale);
}

// The state comes from the caller because the cell may already hold something else when the
// server's event arrives.
void block_state_break_effects(const BlockEffects& effects, const BlockPosition& cell,
                               uint16_t state) {
    if (!effects.blocks) return;
    play_block_sound_of(effects, cell, state, BlockSoundKind::Break, 0.5f, 0.8f);
    const std::optional<ParticleBlockTexture> texture = particle_block_texture(effects.blocks, state);
    if (!texture) return;
    const std::vector<std::array<float, 6>> boxes = outline_boxes(*effects.blocks, state);
    particles_spawn_block_break(effects.particles, cell_of(cell), boxes, texture->layer, texture->tint);
}

// Looks at the world as it is now, so it has to run before the broken block is replaced there.
void block_break_effects(const BlockEffects& effects, const BlockPosition& cell) {
    const std::optional<uint16_t> state = world_get_block(effects.world, cell.x, cell.y, cell.z);
    if (state) block_state_break_effects(effects, cell, *state);
}

void block_hit_effects(const BlockEffects& effects, const BlockPosition& cell, int32_t face,
                       bool with_sound) {
    const std::optional<uint16_t> state = world_get_block(effects.world, cell.x, cell.y, cell.z);
    if (!state || !effects.blocks) return;
    if (with_sound) block_cell_sound(effects, cell, BlockSoundKind::Hit, 0.125f, 0.5f);
    const std::optional<ParticleBlockTexture> texture = particle_block_texture(effects.blocks, *state);
    if (!texture) return;
    // A hit uses one box around the whole outline, where a break hands over every box of it.
    const std::array<float, 6> box = bounding_box(outline_boxes(*effects.blocks, *state));
    particles_spawn_block_hit(effects.particles, cell_of(cell), box, ray_face_of_protocol_face(face),
                              texture->layer, texture->tint);
}

bool block_level_event(const BlockEffects& effects, int32_t event, const BlockPosition& cell,
                       int32_t data) {
    switch (event) {
    case kLevelEventBlockBroken: {
        // The data is a block state: below 0 it is air, above it only the low 16 bits count.
        const uint16_t state = static_cast<uint16_t>(static_cast<uint32_t>(std::max(data, 0)) & 0xFFFF);
        // Data of -5 arrives here as state 0, and 65537 as state 1.
        block_state_break_effects(effects, cell, state);
        return true;
    }
    // For both struck events the data is the face that was hit, not a block state.
    case kLevelEventBlockStruck: block_hit_effects(effects, cell, data, false); return true;
    case kLevelEventBlockStruckLoud: block_hit_effects(effects, cell, data, true); return true;
    // False tells the caller that the event is not one of these and is still to be handled.
    default: return false;
    }
}
