// The entity motion's view of the blocks, answered by the world through the block
// physics table and collision boxes.
#pragma once

#include "world/block_physics.h"
#include "world/entity_blocks.h"

class WorldEntityBlocks final : public EntityBlocks {
public:
    explicit WorldEntityBlocks(const CollisionContext& context) : context_(context) {}
    EntityCell cell_at(int32_t x, int32_t y, int32_t z) const override;
    void collision_boxes(const EntityBox& query, std::vector<EntityBox>& out) const override;

private:
    const CollisionContext& context_;
};
