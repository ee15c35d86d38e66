/*
 * Simulates rain landing around the player. rain_prepare stores a seed and an attempt count in the
 * world; each rain_tick_step then draws that many random columns, checks height and biome, and
 * spawns a particle on the surface it finds. The last block hit also decides where the rain sound
 * plays and whether it is the muffled one. precipitation_at and rain_frame keep no state and work
 * from their arguments alone.
 */
#include "client/rain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "client/game_state.h"
#include "render/java_lcg.h"
#include "world/float_cast.h"
#include "world/particle_types.h"
#include "world/particle_world.h"

namespace {

constexpr int32_t kRainReach = 10;  // blocks from the player's cell, across and up or down
constexpr float kFluidTop = 8.0f / 9.0f;

// Drops land on the highest collision box over the point, or on a fluid's surface.
double drop_top(const BlockStateTable& table, uint16_t state, double rx, double rz) {
    // A point that misses every box lands on the cell's floor; one over a box with max_y 0.5 lands
    // at 0.5.
    double top = 0;
    const uint16_t shape = block_state_info(table, state).collision_shape;
    if (shape < table.shapes.size()) {
        for (const ModelBox& box : table.shapes[shape]) {
            if (rx >= box.min_x && rx <= box.max_x && rz >= box.min_z && rz <= box.max_z)
                top = std::max(top, static_cast<double>(box.max_y));
        }
    }
    if (block_state_fluid(table, state) != 0 || block_state_info(table, state).render_kind == RenderKind::Water)
        top = std::max(top, static_cast<double>(kFluidTop));
    return top;
}

// Rain on something hot turns to smoke.
bool hot_surface(const BlockStateTable& table, uint16_t state) {
    const std::string_view name = block_state_name(table, state);
    if (name == "lava" || name == "magma_block") return true;
    // The suffix test takes in the soul campfire as well; either counts only while its properties
    // say it is lit.
    if (!name.ends_with("campfire")) return false;
    return state < table.state_properties.size() &&
           table.state_properties[state].find("lit=true") != std::string::npos;
}

bool fits_cell(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

Precipitation precipitation_at(std::span<const BiomeEntry> biomes, std::optional<uint8_t> biome_id, int32_t y) {
    if (!biome_id || *biome_id >= biomes.size()) return Precipitation::None;
    const BiomeEntry& biome = biomes[*biome_id];
    if (!biome.has_precipitation) return Precipitation::None;
    float temperature = biome.temperature;
    // At y 120 this takes off 40 * 0.05 / 40 = 0.05, so a biome at 0.18 drops to 0.13 and gets
    // snow. Up to y 80 the biome's own temperature counts.
    if (y >= 81) temperature -= static_cast<float>(y - 80) * 0.05f / 40.0f;
    return temperature < 0.15f ? Precipitation::Snow : Precipitation::Rain;
}

RainFrame rain_frame(double animation_ticks, float rain_level) {
    RainFrame frame;
    const int64_t ticks = std::isnan(animation_ticks) ? 0 : float_to_i64_saturating(animation_ticks);
    // Wrapping multiplication: only the low 48 bits reach the generator.
    frame.seed = static_cast<int64_t>((static_cast<uint64_t>(ticks) * 312987231u) ^ JavaLcg::kMultiplier);
    // Grows with the square of the level: 1.0 gives 99 attempts, 0.5 gives 24.
    const float count = rain_level * (rain_level * 99.225f);
    frame.count = float_to_i32_saturating(std::trunc(static_cast<double>(count)));
    return frame;
}

void rain_prepare(WorldState& world, double animation_ticks) {
    const RainFrame frame = rain_frame(animation_ticks, world.rain_level);
    world.rain_seed = frame.seed;
    world.rain_count = frame.count;
}

void rain_tick_step(WorldState& world, std::span<const BiomeEntry> biomes, const BlockStateTable* blocks,
                    const GameSounds& sounds) {
    // The negated comparison also stops on a NaN level.
    if (!(world.rain_level > 0.0f) || !blocks) return;
    const BlockStateTable& table = *blocks;
    // Cells in 64 bits, so that the columns around a player at the edge of the range
    // cannot wrap; columns that fit no cell are simply not loaded.
    const int64_t bx = floor_to_i32_saturating(world.player.x);
    const int64_t by = floor_to_i32_saturating(world.player.y);
    const int64_t bz = floor_to_i32_saturating(world.player.z);
    const int32_t lowest = world.world.dimension ? world.world.dimension->min_y : -64;
    JavaLcg random(0);
    // rain_frame has already mixed in the multiplier, so the state is set directly. The stored
    // seed is not advanced here: ticks between two rain_prepare calls replay the same random
    // sequence.
    random.state = static_cast<uint64_t>(world.rain_seed) & JavaLcg::kMask;
    const ParticleSpawnContext spawn = particle_spawn_context_of(table);

    std::optional<BlockPosition> last_block;
    for (int32_t attempt = 0; attempt < world.rain_count; ++attempt) {
        // The draw runs from 0 to 20, which covers bx - 10 to bx + 10. An attempt that is skipped
        // uses up only these two draws and a landing one also its two offsets, so moving a check
        // across a draw changes all later columns.
        const int64_t wide_x = bx - kRainReach + random.next_below(21);
        const int64_t wide_z = bz - kRainReach + random.next_below(21);
        if (!fits_cell(wide_x) || !fits_cell(wide_z)) continue;
        const int32_t x = static_cast<int32_t>(wide_x), z = static_cast<int32_t>(wide_z);
        const std::optional<int32_t> height = world_get_height(world.world, x, z);
        if (!height) continue;
        const int32_t h = *height;
        // The height is the cell above the surface, as the block is read at h - 1. With the player
        // at y 64, heights 54 to 74 pass; a column no higher than the world's bottom has nothing
        // to land on.
        if (h <= lowest || h > by + kRainReach || h < by - kRainReach) continue;
        if (precipitation_at(biomes, world_get_biome(world.world, x, h, z), h) != Precipitation::Rain) continue;
        const uint16_t state = world_get_block(world.world, x, h - 1, z).value_or(0);
        const double rx = random.next_double();
        const double rz = random.next_double();
        const double top = drop_top(table, state, rx, rz);
        const std::string_view name = hot_surface(table, state) ? "smoke" : "rain";
        particles_spawn_named(world.particles, name, ParticleOptions{},
                              ParticleVec{x + rx, static_cast<double>(h - 1) + top, z + rz}, ParticleVec{}, spawn);
        last_block = BlockPosition{x, h - 1, z};
    }
    // Without a landed drop there is no place for the sound, and the timer stays as it was.
    if (!last_block) return;

    // The draw is 0, 1 or 2. At timer 0 no draw is below it, so the first such tick is silent; at
    // 1 only a 0 plays the sound, at 2 a 0 or 1, and at 3 every draw does. The sound therefore
    // comes on the second to fourth tick with a landed drop.
    const int32_t draw = static_cast<int32_t>(random.next_below(3));
    if (draw >= world.rain_sound_timer) {
        world.rain_sound_timer += 1;
        return;
    }
    world.rain_sound_timer = 0;
    const Vec3d centre{last_block->x + 0.5, last_block->y + 0.5, last_block->z + 0.5};
    const std::optional<int32_t> own_column =
        world_get_height(world.world, static_cast<int32_t>(bx), static_cast<int32_t>(bz));
    const int32_t eye_cell = floor_to_i32_saturating(world.player.y + world.player.eye_height);
    // Muffled only if the drop fell clearly above the player and the player's own column is
    // covered too. With feet in cell 64 and eyes in 65, both the block hit and the column height
    // must be 66 or more.
    const bool roof = last_block->y > by + 1 && own_column && *own_column > eye_cell;
    if (roof) {
        sound_play_event(sounds, SoundRequest{"weather.rain.above", centre, 0.1f, 0.5f, sound_category::kWeather});
    } else {
        sound_play_event(sounds, SoundRequest{"weather.rain", centre, 0.2f, 1.0f, sound_category::kWeather});
    }
}
