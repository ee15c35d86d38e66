// A tiny block store for particle tests: cells with block-local boxes, water cells,
// and chunk columns that count as not loaded. Everything else is loaded air.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "world/particles.h"

struct HandMadeWorld {
    using Cell = std::tuple<int32_t, int32_t, int32_t>;
    std::map<Cell, std::vector<std::array<double, 6>>> shapes;
    std::set<Cell> water;
    std::set<std::pair<int32_t, int32_t>> unloaded_chunks;
    // Mutable because the callback sees the world through a const pointer but still has to count.
    mutable uint64_t cells_visited = 0;

    // Replaces the boxes already in the cell; it does not add to them.
    void put(int32_t x, int32_t y, int32_t z, std::vector<std::array<double, 6>> boxes) {
        shapes[{x, y, z}] = std::move(boxes);
    }
    // The shift rounds down, so block -1 falls in chunk -1; dividing by 16 would put it in chunk
    // 0.
    bool loaded(int32_t x, int32_t z) const { return !unloaded_chunks.count({x >> 4, z >> 4}); }

    ParticleWorld view() const {
        ParticleWorld w;
        // The view keeps a pointer to this object, so the world must outlive it and stay at the
        // same address.
        w.context = this;
        w.block_boxes = [](const void* c, const ParticleCells& r, std::vector<ParticleBox>& out) {
            const auto* self = static_cast<const HandMadeWorld*>(c);
            for (int64_t y = r.min_y; y <= r.max_y; ++y)
                for (int64_t z = r.min_z; z <= r.max_z; ++z)
                    for (int64_t x = r.min_x; x <= r.max_x; ++x) {
                        // Counted before the checks below, so empty and unloaded cells add to the
                        // total too.
                        ++self->cells_visited;
                        const Cell cell{int32_t(x), int32_t(y), int32_t(z)};
                        if (!self->loaded(int32_t(x), int32_t(z))) continue;
                        auto it = self->shapes.find(cell);
                        if (it == self->shapes.end()) continue;
                        // Moves the box from the cell to the world: a lower slab at y 64 spans 64
                        // to 64.5.
                        for (const auto& b : it->second)
                            out.push_back({{x + b[0], y + b[1], z + b[2]}, {x + b[3], y + b[4], z + b[5]}});
                    }
        };
        w.is_water = [](const void* c, int32_t x, int32_t y, int32_t z) {
            const auto* self = static_cast<const HandMadeWorld*>(c);
            // Water set in an unloaded column is not reported.
            return self->loaded(x, z) && self->water.count({x, y, z}) > 0;
        };
        return w;
    }
};

inline constexpr std::array<double, 6> kFullCube{0, 0, 0, 1, 1, 1};
inline constexpr std::array<double, 6> kLowerSlab{0, 0, 0, 1, 0.5, 1};
