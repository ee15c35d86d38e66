// A few blocks for the entity motion to meet, without a world: solid blocks (full or
// lower cubes, with their friction), fluid cells, an optional endless floor, and a
// line beyond which the chunks count as not loaded (solid, no fluid, default friction).
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "world/entity_blocks.h"

class EntityBlockMap : public EntityBlocks {
public:
    struct Block {
        bool solid = false;
        double top = 1.0;  // height of a solid block's box
        EntityCell cell;
    };

    void solid(int x, int y, int z, float friction = 0.6f, double top = 1.0) {
        Block& b = blocks_[{x, y, z}];
        b.solid = true;
        b.top = top;
        b.cell.friction = friction;
    }
    void fluid(int x, int y, int z, EntityFluid kind, uint8_t amount = 8) {
        Block& b = blocks_[{x, y, z}];
        b.cell.fluid = kind;
        b.cell.fluid_amount = amount;
    }
    // Every cell at this y is a solid cube with this friction.
    void floor(int y, float friction = 0.6f) { floor_ = std::pair{y, friction}; }
    // Cells with x at or beyond this are in chunks that are not loaded.
    void unloaded_from_x(int x) { unloaded_from_x_ = x; }

    EntityCell cell_at(int32_t x, int32_t y, int32_t z) const override {
        if (unloaded(x)) return {};
        if (auto found = blocks_.find({x, y, z}); found != blocks_.end()) return found->second.cell;
        if (floor_ && y == floor_->first) return EntityCell{floor_->second};
        return {};
    }

    void collision_boxes(const EntityBox& q, std::vector<EntityBox>& out) const override {
        out.clear();
        auto from = [](double v) { return static_cast<int>(std::floor(v - 1e-7)) - 1; };
        auto to = [](double v) { return static_cast<int>(std::floor(v + 1e-7)) + 1; };
        for (int y = from(q.min_y); y <= to(q.max_y); ++y) {
            for (int z = from(q.min_z); z <= to(q.max_z); ++z) {
                for (int x = from(q.min_x); x <= to(q.max_x); ++x) {
                    std::optional<double> top = solid_top(x, y, z);
                    if (!top) continue;
                    EntityBox b{double(x), double(y), double(z), x + 1.0, y + *top, z + 1.0};
                    if (b.max_x > q.min_x && b.min_x < q.max_x && b.max_y > q.min_y && b.min_y < q.max_y &&
                        b.max_z > q.min_z && b.min_z < q.max_z) {
                        out.push_back(b);
                    }
                }
            }
        }
    }

private:
    bool unloaded(int x) const { return unloaded_from_x_ && x >= *unloaded_from_x_; }

    std::optional<double> solid_top(int x, int y, int z) const {
        if (unloaded(x)) return 1.0;
        if (auto found = blocks_.find({x, y, z}); found != blocks_.end()) {
            return found->second.solid ? std::optional(found->second.top) : std::nullopt;
        }
        if (floor_ && y == floor_->first) return 1.0;
        return std::nullopt;
    }

    std::map<std::tuple<int, int, int>, Block> blocks_;
    std::optional<std::pair<int, float>> floor_;
    std::optional<int> unloaded_from_x_;
};
