/*
 * Answers the particle system's questions about blocks from the loaded chunk columns. For a sweep
 * of cells it walks column by column, reads each cell's state and turns it into collision boxes
 * shifted to world coordinates. Water is answered one cell at a time, and block textures come from
 * the block state table alone. Both kinds of callback receive their data through an untyped
 * context pointer, so each must be paired with the type it casts to.
 */
#include "world/particle_world.h"

#include <vector>

namespace {

void push_cube(std::vector<ParticleBox>& out, double x, double y, double z) {
    out.push_back({{x, y, z}, {x + 1, y + 1, z + 1}});
}

void push_state(const World& world, uint16_t state, int32_t x, int32_t y, int32_t z, std::vector<ParticleBox>& out) {
    if (state == 0) return;
    const double bx = x, by = y, bz = z;
    if (!world.blocks) return push_cube(out, bx, by, bz);  // no table yet: every block is a cube
    const BlockStateTable& table = *world.blocks;
    // States beyond the table are plain cubes (shape 1).
    const uint16_t shape = state < table.states.size() ? table.states[state].collision_shape : uint16_t{1};
    // Shape 0 has no collision even when the shape list is empty; any other shape number past the
    // list falls back to a full cube.
    if (shape >= table.shapes.size()) {
        if (shape != 0) push_cube(out, bx, by, bz);
        return;
    }
    for (const ModelBox& b : table.shapes[shape])
        out.push_back({{bx + b.min_x, by + b.min_y, bz + b.min_z}, {bx + b.max_x, by + b.max_y, bz + b.max_z}});
}

// Each column of the sweep is found once; cells below or above its sections are air.
void world_boxes(const void* context, const ParticleCells& r, std::vector<ParticleBox>& out) {
    const auto& world = *static_cast<const World*>(context);
    // The counters are 64-bit so that a range ending at the largest int32 still terminates instead
    // of overflowing.
    for (int64_t x = r.min_x; x <= r.max_x; ++x)
        for (int64_t z = r.min_z; z <= r.max_z; ++z) {
            const auto bx = static_cast<int32_t>(x), bz = static_cast<int32_t>(z);
            // The shift rounds down for negative cells as well: x = -1 gives column -1, not 0.
            const ChunkTable::Slot* slot = world.chunks.find_slot(ChunkPos{bx >> 4, bz >> 4});
            if (!slot) continue;
            const Chunk& chunk = *slot->second;
            for (int64_t y = r.min_y; y <= r.max_y; ++y) {
                // Sections are stored from the column's lowest one up: with min_section -4, y =
                // -64 gives index 0.
                const int64_t index = (y >> 4) - chunk.min_section;
                if (index < 0 || index >= static_cast<int64_t>(chunk.sections.size())) continue;
                const auto by = static_cast<int32_t>(y);
                const ChunkSection& section = chunk.sections[static_cast<size_t>(index)];
                push_state(world, section_state(section, section_cell_index(bx, by, bz)), bx, by, bz, out);
            }
        }
}

bool world_water(const void* context, int32_t x, int32_t y, int32_t z) {
    const auto& world = *static_cast<const World*>(context);
    std::optional<uint16_t> state = world_get_block(world, x, y, z);
    if (!state || !world.blocks) return false;
    // The mask keeps the top three bits, so differences in the lower five do not matter here.
    if ((block_state_fluid(*world.blocks, *state) & 0xE0) == kFluidWater) return true;
    return block_state_info(*world.blocks, *state).render_kind == RenderKind::Water;
}

}  // namespace

ParticleWorld particle_world_of(const World& world) { return {&world, world_boxes, world_water}; }

std::optional<ParticleBlockTexture> particle_block_texture(const void* context, uint16_t state) {
    const auto& table = *static_cast<const BlockStateTable*>(context);
    const std::optional<ParticleTexture> texture = block_state_particle(table, state);
    if (!texture) return std::nullopt;
    ParticleBlockTexture out{texture->layer, {1, 1, 1}};
    if (texture->tint < kTintTableSize) {
        const TintColour& c = table.tint_colours.colours[texture->tint];
        out.tint = {c.r, c.g, c.b};
    }
    return out;
}
