/*
 * Writes the block models of a section as triangles. mesh_block_models walks the set bits of the
 * scratch's model rows, asks model_of which baked model stands at each cell and appends its
 * unhidden quads to model_a, the list that also takes lava. States, classes, light and rows must
 * be filled beforehand.
 */
#include <bit>

#include "render/mesh_blocks.h"
#include "render/mesh_section.h"
#include "render/mesh_variant.h"
#include "world/chunk.h"

namespace {

// A state with several choices picks by world position, so the same block keeps its variant
// whenever the section is meshed again; a state outside the table falls back to model 0.
uint32_t model_of(const BlockStateTable& table, uint16_t state, const MeshScratch& scratch, int x, int y, int z) {
    if (state < table.state_model_choices.size()) {
        const auto& choices = table.state_model_choices[state];
        if (!choices.empty()) {
            // Origins near the 32-bit edge wrap, as the world's own coordinates do.
            const size_t pick = variant_pick(choices, wrapping_add(scratch.origin[0], x),
                                             wrapping_add(scratch.origin[1], y), wrapping_add(scratch.origin[2], z));
            return choices[pick].model;
        }
    }
    return state < table.states.size() ? table.states[state].model : 0;
}

}  // namespace

void mesh_block_models(MeshScratch& scratch, const BlockStateTable& table) {
    constexpr int kCorners[6] = {0, 1, 2, 0, 2, 3};
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            for (uint32_t row = scratch.model_rows[static_cast<size_t>(y * 16 + z)]; row; row &= row - 1) {
                const int x = std::countr_zero(row);
                const size_t p = padded_interior(x, y, z);
                const uint32_t model = model_of(table, scratch.states[p], scratch, x, y, z);
                if (model >= table.models.size()) continue;
                for (const BakedQuad& quad : table.models[model]) {
                    uint8_t light = scratch.light[p];
                    // A quad with a cull face vanishes behind an opaque cube and otherwise takes
                    // the light of the cell it faces; other quads keep their own cell's light.
                    if (quad.has_cullface) {
                        const size_t beside = p + kPaddedFaceStep[quad.cullface % 6];
                        if (scratch.classes[beside] == kClassOpaque) continue;
                        light = scratch.light[beside];
                    }
                    for (int corner : kCorners) {
                        const auto& at = quad.corners[static_cast<size_t>(corner)];
                        const uint32_t px = model_coordinate_encode(at[0] + static_cast<float>(x));
                        const uint32_t py = model_coordinate_encode(at[1] + static_cast<float>(y));
                        const uint32_t pz = model_coordinate_encode(at[2] + static_cast<float>(z));
                        scratch.model_a.push_back(px | py << 16);
                        scratch.model_a.push_back(pz | uint32_t{quad.layer} << 16);
                        scratch.model_a.push_back(quad.corner_words[static_cast<size_t>(corner)]);
                        scratch.model_a.push_back(light);
                    }
                }
            }
}
