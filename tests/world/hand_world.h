// A small world made by hand for the ray-cast and mining tests: a block table with a
// few states of known shapes, and cells set one by one (everything else air, or not
// loaded when asked).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gamedata/block_state_table.h"
#include "world/block_lookup.h"

namespace hand_world {

enum State : uint16_t {
    Air = 0,
    Stone,
    BottomSlab,
    TopSlab,
    Stairs,  // bottom half and the upper south half
    Water,
    Fence,  // a post: 1.5 high to collide, 1 high to outline
    Lava,
    Light,
    Seagrass,  // drawn as water, but a target
    ShortGrass,  // no collision, a small outline
    CaveAir,
    Sign,  // not drawn by the mesher, yet a target
    Torch,
    Obsidian,
    Count,
};

inline ModelBox box16(float x0, float y0, float z0, float x1, float y1, float z1) {
    return {x0 / 16, y0 / 16, z0 / 16, x1 / 16, y1 / 16, z1 / 16};
}

inline BlockStateTable table() {
    BlockStateTable t;
    t.shapes = {
        {},                                                      // 0 empty
        {box16(0, 0, 0, 16, 16, 16)},                            // 1 full cube
        {box16(0, 0, 0, 16, 8, 16)},                             // 2 bottom slab
        {box16(0, 8, 0, 16, 16, 16)},                            // 3 top slab
        {box16(0, 0, 0, 16, 8, 16), box16(0, 8, 8, 16, 16, 16)},  // 4 stairs
        {box16(6, 0, 6, 10, 24, 10)},                            // 5 fence collision
        {box16(6, 0, 6, 10, 16, 10)},                            // 6 fence outline
        {box16(2, 0, 2, 14, 13, 14)},                            // 7 short grass outline
        {box16(7, 0, 7, 9, 10, 9)},                              // 8 torch outline
    };
    struct Row {
        const char* name;
        RenderKind kind;
        uint16_t collision, outline;
    };
    const std::vector<Row> rows = {
        {"air", RenderKind::Hidden, 0, 0},
        {"stone", RenderKind::OpaqueCube, 1, 1},
        {"smooth_stone_slab", RenderKind::Model, 2, 2},
        {"smooth_stone_slab", RenderKind::Model, 3, 3},
        {"oak_stairs", RenderKind::Model, 4, 4},
        {"water", RenderKind::Water, 0, 1},
        {"oak_fence", RenderKind::Model, 5, 6},
        {"lava", RenderKind::Hidden, 0, 1},
        {"light", RenderKind::Hidden, 0, 1},
        {"seagrass", RenderKind::Water, 0, 7},
        {"short_grass", RenderKind::Model, 0, 7},
        {"cave_air", RenderKind::Hidden, 0, 1},
        {"oak_sign", RenderKind::Hidden, 0, 1},
        {"torch", RenderKind::Model, 0, 8},
        {"obsidian", RenderKind::OpaqueCube, 1, 1},
    };
    for (const Row& row : rows) {
        StateInfo info;
        info.render_kind = row.kind;
        info.collision_shape = row.collision;
        t.states.push_back(info);
        t.state_outline_shape.push_back(row.outline);
        auto known = std::find(t.block_names.begin(), t.block_names.end(), row.name);
        if (known == t.block_names.end()) known = t.block_names.insert(t.block_names.end(), row.name);
        t.state_block.push_back(static_cast<uint16_t>(known - t.block_names.begin()));
    }
    return t;
}

struct HandWorld final : BlockLookup {
    std::map<std::tuple<int32_t, int32_t, int32_t>, uint16_t> cells;
    std::set<std::tuple<int32_t, int32_t, int32_t>> unloaded;

    void set(int32_t x, int32_t y, int32_t z, uint16_t state) { cells[{x, y, z}] = state; }
    std::optional<uint16_t> block_at(const BlockPosition& c) const override {
        if (unloaded.contains({c.x, c.y, c.z})) return std::nullopt;
        const auto found = cells.find({c.x, c.y, c.z});
        return found == cells.end() ? uint16_t{0} : found->second;
    }
};

}  // namespace hand_world
