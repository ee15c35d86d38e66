#include "world/particle_world.h"

#include <vector>

namespace {

void world_boxes(const void* context, int32_t x, int32_t y, int32_t z, std::vector<ParticleBox>& out) {
    const auto& world = *static_cast<const World*>(context);
    std::optional<uint16_t> state = world_get_block(world, x, y, z);
    if (!state || *state == 0) return;
    const double bx = x, by = y, bz = z;
    if (!world.blocks) {  // no table yet: every block is a cube
        out.push_back({{bx, by, bz}, {bx + 1, by + 1, bz + 1}});
        return;
    }
    const BlockStateTable& table = *world.blocks;
    const uint16_t shape = block_state_info(table, *state).collision_shape;
    if (shape >= table.shapes.size()) {
        if (shape != 0) out.push_back({{bx, by, bz}, {bx + 1, by + 1, bz + 1}});
        return;
    }
    for (const ModelBox& b : table.shapes[shape])
        out.push_back({{bx + b.min_x, by + b.min_y, bz + b.min_z}, {bx + b.max_x, by + b.max_y, bz + b.max_z}});
}

bool world_water(const void* context, int32_t x, int32_t y, int32_t z) {
    const auto& world = *static_cast<const World*>(context);
    std::optional<uint16_t> state = world_get_block(world, x, y, z);
    if (!state || !world.blocks) return false;
    if ((block_state_fluid(*world.blocks, *state) & 0xE0) == kFluidWater) return true;
    return block_state_info(*world.blocks, *state).render_kind == RenderKind::Water;
}

}  // namespace

ParticleWorld particle_world_of(const World& world) { return {&world, world_boxes, world_water}; }

std::optional<ParticleBlockTexture> particle_block_texture(const void* context, uint16_t state) {
    const auto& table = *static_cast<const BlockStateTable*>(context);
    if (state >= table.state_particle.size()) return std::nullopt;
    const ParticleTexture& texture = table.state_particle[state];
    if (texture.layer == 0) return std::nullopt;
    ParticleBlockTexture out{texture.layer, {1, 1, 1}};
    if (texture.tint < kTintTableSize) {
        const TintColour& c = table.tint_colours.colours[texture.tint];
        out.tint = {c.r, c.g, c.b};
    }
    return out;
}
