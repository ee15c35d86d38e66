// What the mesher asks of the block state table, with the out-of-range rule applied
// in one place: an id beyond a per-state list reads as 0 or empty, and a non-zero id
// beyond `states` is the plain-colour opaque cube.
//
// How the mesher's words map onto the table's fields:
//   render class      StateInfo::render_kind (3, water, draws no block geometry)
//   model index       StateInfo::model
//   shape index       StateInfo::collision_shape (0 empty, 1 full cube)
//   model variants    state_model_choices
//   variant family    state_rotation_set
//   fluid byte        state_fluid (kind in bits 5-7: 1 water, 2 lava)
//   block of a state  state_block with block_names
//   keep equal faces  state_leaves: leaves show their inner faces, glass and ice hide them
//   water overlay     state_see_through: water beside glass, leaves, ice, slime or honey
//                     shows its overlay texture on that side
//   fluid layers      fluid_layers: water still, flow, overlay; lava still, flow
#pragma once

#include <cstdint>

#include "gamedata/block_state_table.h"

enum MeshRenderClass : uint8_t {
    kClassNone = 0,
    kClassOpaque = 1,
    kClassCutout = 2,
    kClassModel = 4,
};

// Never held by a table (the largest id is 0xfffe), hence an opaque cube: what the
// padded border holds where the neighbour counts as solid.
inline constexpr uint16_t kSolidState = 0xFFFF;

inline uint8_t mesh_render_class(const BlockStateTable& table, uint16_t state) {
    if (state < table.states.size()) return static_cast<uint8_t>(table.states[state].render_kind);
    return state == 0 ? kClassNone : kClassOpaque;
}

inline uint8_t mesh_fluid(const BlockStateTable& table, uint16_t state) {
    return state < table.state_fluid.size() ? table.state_fluid[state] : 0;
}

inline uint16_t mesh_shape_index(const BlockStateTable& table, uint16_t state) {
    if (state < table.states.size()) return table.states[state].collision_shape;
    return state == 0 ? 0 : 1;
}

inline bool mesh_keep_equal_faces(const BlockStateTable& table, uint16_t state) {
    return state < table.state_leaves.size() && table.state_leaves[state] != 0;
}

inline bool mesh_water_overlay_side(const BlockStateTable& table, uint16_t state) {
    return state < table.state_see_through.size() && table.state_see_through[state] != 0;
}

inline uint8_t mesh_variant_family(const BlockStateTable& table, uint16_t state) {
    return state < table.state_rotation_set.size() ? table.state_rotation_set[state] & 63 : 0;
}
