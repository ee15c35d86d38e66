/*
 * Adapts block physics to the entity motion's interface by converting cells and boxes field by
 * field; its state is a borrowed context that must outlive it.
 */
#include "world/entity_blocks_world.h"

EntityCell WorldEntityBlocks::cell_at(int32_t x, int32_t y, int32_t z) const {
    const BlockPhysicsProps p = block_props_at(context_, x, y, z);
    // The cast needs fluid_kind to number its values as EntityFluid does.
    return EntityCell{p.friction, static_cast<EntityFluid>(p.fluid_kind), p.fluid_amount};
}

void WorldEntityBlocks::collision_boxes(const EntityBox& query, std::vector<EntityBox>& out) const {
    std::vector<Aabb> boxes;
    block_collision_boxes(context_, {query.min_x, query.min_y, query.min_z, query.max_x, query.max_y, query.max_z},
                          boxes);
    out.clear();
    out.reserve(boxes.size());
    for (const Aabb& b : boxes) out.push_back({b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z});
}
