// What the client motion of entities needs to know about the blocks around them: the
// fluid and friction of a cell, and the collision boxes near a box. The world and its
// block physics table answer through this; tests answer with a small block map.
#pragma once

#include <cstdint>
#include <vector>

enum class EntityFluid : uint8_t { Water = 0, Lava = 1, None = 2 };

// The few movement properties of one block cell that the entity motion reads.
struct EntityCell {
    float friction = 0.6f;
    EntityFluid fluid = EntityFluid::None;
    uint8_t fluid_amount = 8;  // 1 to 8; 8 is a full block
};

// An axis-aligned box in world coordinates, blocks.
struct EntityBox {
    double min_x = 0, min_y = 0, min_z = 0;
    double max_x = 0, max_y = 0, max_z = 0;
};

class EntityBlocks {
public:
    virtual ~EntityBlocks() = default;
    // The cell's properties; a cell whose chunk is not loaded gives the defaults.
    virtual EntityCell cell_at(int32_t x, int32_t y, int32_t z) const = 0;
    // Clears `out` and fills it with every block collision box near `query` that
    // strictly intersects it (boxes that only touch are left out).
    virtual void collision_boxes(const EntityBox& query, std::vector<EntityBox>& out) const = 0;
};
