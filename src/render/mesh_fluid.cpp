/*
 * Builds the fluid geometry of one section from the scratch's padded states, classes and light,
 * which must be filled first. mesh_fluids decides which sides of a cell show, with corner_height
 * giving the surface height at its corners and flow_of the way it runs. Level still tops and all
 * undersides are noted in two grids that merge_fluid_grid turns into larger quads after the scan;
 * other tops and the walls leave singly through emit_fluid_face. Everything is appended to the
 * scratch's lists.
 */
#include <cmath>

#include "render/mesh_blocks.h"
#include "render/mesh_section.h"

namespace {

constexpr float kFullHeight = 0.8888889f;  // 8/9: a full still fluid
// A merge key holds the layer in bits 0-15 and the tint from bit 16; these flags lie above the 22
// bits written to the quad.
constexpr uint64_t kKeyWater = uint64_t{1} << 41;
constexpr uint64_t kFluidKeyPresent = uint64_t{1} << 42;
constexpr uint8_t kWaterTint = 5;

// A sloped or flowing fluid face before it becomes twelve vertices.
struct FluidFace {
    std::array<std::array<float, 5>, 4> corners{};  // x, y, z, u, v; positions from the cell's low corner
    uint16_t layer = 0;
    uint8_t water = 0;
    uint8_t tint = 0;
    uint8_t shade = 255;
    uint8_t light = 0;
    uint8_t x = 0, y = 0, z = 0;
};

// Reads the fluid around a cell whose own fluid is `kind`. A fluid byte has the kind in bits 5-7
// (0 for none), the falling flag in bit 4 and the amount in bits 0-3: 0x28 is kind 1, not falling,
// 8/9 high.
struct FluidContext {
    const MeshScratch& scratch;
    const BlockStateTable& table;
    uint8_t kind;

    uint8_t fluid(size_t p) const { return mesh_fluid(table, scratch.states[p]); }
    uint8_t kind_at(size_t p) const { return fluid(p) >> 5; }
    float amount(size_t p) const { return static_cast<float>(fluid(p) & 15) / 9.0f; }
    bool solid(size_t p) const {
        return mesh_shape_index(table, scratch.states[p]) != 0 || scratch.classes[p] == kClassOpaque;
    }
    bool sturdy(size_t p) const {
        const uint16_t state = scratch.states[p];
        if (kind_at(p) == kind) return false;
        const std::string_view name = block_state_name(table, state);
        if (name == "ice" || name == "packed_ice" || name == "blue_ice" || name == "frosted_ice") return false;
        return mesh_shape_index(table, state) == 1 && mesh_render_class(table, state) == kClassOpaque;
    }
    // A side neighbour's height: its fluid's, 1 under the same fluid, -1 when solid.
    float side_height(size_t p) const {
        // The same fluid above leaves no surface here, so the side counts as full whatever its
        // amount.
        if (kind_at(p) == kind) return kind_at(p + kPaddedStepY) == kind ? 1.0f : amount(p);
        return solid(p) ? -1.0f : 0.0f;
    }
};

// Adds a height to a weighted mean. From 0.8 up it counts ten times, so 8/9 outweighs shallow
// cells while 7/9 (0.778) counts once; the negative height of a solid side adds nothing.
void add_weighted(float h, float& weight, float& value) {
    if (h >= 0.8f) {
        weight += 10.0f;
        value += 10.0f * h;
    } else if (h >= 0.0f) {
        weight += 1.0f;
        value += h;
    }
}

// Averages the cells that meet at the corner step_x and step_z point to. A cell at 8/9 with open
// air on both sides gives (10 * 8/9 + 0 + 0) / 12 = 0.741; four cells at 8/9 give 8/9.
float corner_height(const FluidContext& at, size_t p, float own, int step_x, int step_z) {
    const float hx = at.side_height(p + step_x);
    const float hz = at.side_height(p + step_z);
    if (hx >= 1.0f || hz >= 1.0f) return 1.0f;
    float weight = 0.0f, value = 0.0f;
    // The diagonal cell counts only if a side cell holds some of this fluid and so can join the
    // two.
    if (hx > 0.0f || hz > 0.0f) {
        const size_t d = p + step_x + step_z;
        if (at.kind_at(d) == at.kind) {
            const float h = at.amount(d);
            if (at.kind_at(d + kPaddedStepY) == at.kind || h >= 1.0f) return 1.0f;
            add_weighted(h, weight, value);
        } else if (!at.solid(d)) {
            weight += 1.0f;
        }
    }
    // Own height is not negative, so the weight is at least 1 and the division is defined.
    add_weighted(own, weight, value);
    add_weighted(hx, weight, value);
    add_weighted(hz, weight, value);
    return value / weight;
}

// Sky and block levels are compared apart: 0xF0 and 0x0E give 0xFE, where a plain maximum would
// lose the block level.
uint8_t light_max(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::max(a & 0xF0, b & 0xF0) | std::max(a & 0x0F, b & 0x0F));
}

struct Flow {
    double x = 0, z = 0;
};

// Sums the drop to each side cell along the direction to it, so the result points downhill. At 8/9
// beside 7/9 on +X and solid cells elsewhere, the sum is 1/9 along +X, scaled to (1, 0). Zero
// means still.
Flow flow_of(const FluidContext& at, size_t p, float own, bool falling) {
    static constexpr int kSteps[4] = {-kPaddedStepZ, kPaddedStepZ, -kPaddedStepX, kPaddedStepX};
    static constexpr int kDirX[4] = {0, 0, -1, 1};
    static constexpr int kDirZ[4] = {-1, 1, 0, 0};
    Flow flow;
    for (int i = 0; i < 4; ++i) {
        const size_t n = p + kSteps[i];
        const uint8_t kind = at.kind_at(n);
        if (kind != 0 && kind != at.kind) continue;
        float c = kind == at.kind ? at.amount(n) : 0.0f;
        // With no level beside, the fluid may spill over an edge: the cell below is measured
        // against a full one. Amount 8 down there gives c = 0, amount 4 gives c = -4/9 and a
        // steeper drop.
        if (c == 0.0f) {
            if (mesh_shape_index(at.table, at.scratch.states[n]) != 0) continue;
            const size_t below = n - kPaddedStepY;
            if (at.kind_at(below) != at.kind) continue;
            const float lower = at.amount(below);
            if (!(lower > 0.0f)) continue;
            c = lower - kFullHeight;
        }
        const float difference = own - c;
        if (difference != 0.0f) {
            flow.x += static_cast<double>(difference) * kDirX[i];
            flow.z += static_cast<double>(difference) * kDirZ[i];
        }
    }
    double y = 0;
    if (falling) {
        bool sturdy = false;
        for (int i = 0; i < 4 && !sturdy; ++i)
            sturdy = at.sturdy(p + kSteps[i]) || at.sturdy(p + kSteps[i] + kPaddedStepY);
        // The horizontal part is brought to length 1 before the downward 6 joins it, so its share
        // does not depend on the slope: 1 ends as 1 / sqrt(37) = 0.164.
        if (sturdy) {
            const double length = std::sqrt(flow.x * flow.x + flow.z * flow.z);
            if (length < 1e-5) {
                flow = {};
            } else {
                flow.x /= length;
                flow.z /= length;
            }
            y = -6.0;
        }
    }
    const double length = std::sqrt(flow.x * flow.x + y * y + flow.z * flow.z);
    if (length < 1e-5) return {};
    flow.x /= length;
    flow.z /= length;
    if (std::fabs(flow.x) < 1e-9 && std::fabs(flow.z) < 1e-9) return {};
    return flow;
}

// Packs a texture coordinate into one byte in steps of 1/128: 0.5 becomes 64, 1 becomes 128. The
// negated test also sends NaN to 0.
uint32_t texture_unit(float coordinate) {
    const float scaled = coordinate * 128.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(std::lround(scaled));
}

void emit_fluid_face(MeshScratch& scratch, const FluidFace& face) {
    // The last six indices repeat both triangles with reversed winding, so the face also shows
    // from inside the fluid.
    constexpr int kCorners[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    auto& list = face.water ? scratch.model_b : scratch.model_a;
    for (int corner : kCorners) {
        const auto& c = face.corners[static_cast<size_t>(corner)];
        list.push_back(model_coordinate_encode(c[0] + face.x) | model_coordinate_encode(c[1] + face.y) << 16);
        list.push_back(model_coordinate_encode(c[2] + face.z) | uint32_t{face.layer} << 16);
        list.push_back(texture_unit(c[3]) | texture_unit(c[4]) << 8 | uint32_t{face.tint & 63u} << 16 |
                       uint32_t{face.shade} << 24);
        list.push_back(face.light);
    }
}

// Greedy merge within each y layer: a cell grows along x, then along z while the full width
// matches in key and light. Taken cells are cleared, so none lands in two quads. A 3 by 2 patch
// stores 2 and 1 as its size.
void merge_fluid_grid(MeshScratch& scratch, std::array<FluidGridCell, 4096>& grid, bool tops) {
    const uint32_t face = tops ? 3 : 2;
    const uint32_t flag = tops ? 1u << 23 : 1u << 24;
    for (int y = 0; y < 16; ++y) {
        FluidGridCell* layer = &grid[static_cast<size_t>(y) * 256];
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) {
                // A copy, because the clearing below wipes this cell before its key and light are
                // written.
                const FluidGridCell first = layer[z * 16 + x];
                if (!(first.key & kFluidKeyPresent)) continue;
                const auto same = [&](int cx, int cz) {
                    const FluidGridCell& cell = layer[cz * 16 + cx];
                    return cell.key == first.key && cell.light == first.light;
                };
                int width = 1, height = 1;
                while (x + width < 16 && same(x + width, z)) ++width;
                while (z + height < 16) {
                    bool all = true;
                    for (int i = 0; i < width && all; ++i) all = same(x + i, z + height);
                    if (!all) break;
                    ++height;
                }
                for (int r = 0; r < height; ++r)
                    for (int i = 0; i < width; ++i) layer[(z + r) * 16 + x + i] = {};
                const uint32_t sky = 4u * (first.light >> 4), block = 4u * (first.light & 15u);
                auto& list = scratch.quads[(first.key & kKeyWater) ? face + 12 : face];
                list.push_back(static_cast<uint32_t>(x | y << 4 | z << 8 | (width - 1) << 12 | (height - 1) << 16) |
                               face << 20 | flag);
                list.push_back(static_cast<uint32_t>(first.key & 0x3FFFFF));
                // 0x41041 has bits 0, 6, 12 and 18 set and so repeats the level for four corners;
                // the largest, 4 * 15 = 60, fits its 6 bits.
                list.push_back(sky * 0x41041u);
                list.push_back(block * 0x41041u);
            }
    }
}

}  // namespace

void mesh_fluids(MeshScratch& scratch, const BlockStateTable& table) {
    scratch.fluid_tops.fill({});
    scratch.fluid_undersides.fill({});
    const auto& layers = table.fluid_layers;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) {
                const size_t p = padded_interior(x, y, z);
                const uint8_t byte = mesh_fluid(table, scratch.states[p]);
                if (byte == 0) continue;
                const FluidContext at{scratch, table, static_cast<uint8_t>(byte >> 5)};
                const float own = static_cast<float>(byte & 15) / 9.0f;
                const size_t above = p + kPaddedStepY, below = p - kPaddedStepY;
                // An opaque cube that holds fluid can show only the fluid's top, not its sides or
                // underside.
                const bool own_solid = scratch.classes[p] == kClassOpaque;
                // Sides in the order -Z, +Z, -X, +X.
                static constexpr int kSideSteps[4] = {-kPaddedStepZ, kPaddedStepZ, -kPaddedStepX, kPaddedStepX};
                const bool top = at.kind_at(above) != at.kind;
                const bool bottom = !own_solid && at.kind_at(below) != at.kind && scratch.classes[below] != kClassOpaque;
                bool sides[4];
                bool any = top || bottom;
                for (int i = 0; i < 4; ++i) {
                    sides[i] = !own_solid && at.kind_at(p + kSideSteps[i]) != at.kind;
                    any |= sides[i];
                }
                if (!any) continue;

                // Corners -X-Z, +X-Z, +X+Z, -X+Z.
                float h[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                // Under the same fluid the corners stay at 1, so the walls reach the cell above
                // without a gap.
                if (top && own < 1.0f) {
                    h[0] = corner_height(at, p, own, -kPaddedStepX, -kPaddedStepZ);
                    h[1] = corner_height(at, p, own, kPaddedStepX, -kPaddedStepZ);
                    h[2] = corner_height(at, p, own, kPaddedStepX, kPaddedStepZ);
                    h[3] = corner_height(at, p, own, -kPaddedStepX, kPaddedStepZ);
                }
                const uint8_t light = light_max(scratch.light[p], scratch.light[above]);
                const bool water = at.kind == 1;
                const uint16_t still = water ? layers[0] : layers[3];
                const uint16_t flowing = water ? layers[1] : layers[4];
                const uint8_t tint = water ? kWaterTint : 0;
                const uint64_t key = uint64_t{still} | uint64_t{tint} << 16 | (water ? kKeyWater : 0) | kFluidKeyPresent;
                FluidFace face;
                face.water = water;
                face.tint = tint;
                face.light = light;
                face.x = static_cast<uint8_t>(x);
                face.y = static_cast<uint8_t>(y);
                face.z = static_cast<uint8_t>(z);

                const float lowest = std::min(std::min(h[0], h[1]), std::min(h[2], h[3]));
                // A surface pressed against an opaque cube is hidden; with one corner lower there
                // is a gap, and it is drawn.
                if (top && !(lowest >= 1.0f && scratch.classes[above] == kClassOpaque)) {
                    const Flow flow = flow_of(at, p, own, (byte & 0x10) != 0);
                    const bool still_flow = flow.x == 0.0 && flow.z == 0.0;
                    bool flat = still_flow;
                    // The grid keeps no corner heights, so only a surface at 8/9 all round may
                    // enter it; the tolerance absorbs rounding in the mean.
                    for (float corner : h) flat = flat && std::fabs(corner - kFullHeight) <= 1e-5f;
                    if (flat) {
                        scratch.fluid_tops[static_cast<size_t>(y * 256 + z * 16 + x)] = {key, light};
                    } else {
                        face.shade = 255;
                        // This order runs -X-Z, -X+Z, +X+Z, +X-Z, which is why h[3] comes before
                        // h[1].
                        face.corners[0] = {0, h[0] - 0.001f, 0, 0, 0};
                        face.corners[1] = {0, h[3] - 0.001f, 1, 0, 1};
                        face.corners[2] = {1, h[2] - 0.001f, 1, 1, 1};
                        face.corners[3] = {1, h[1] - 0.001f, 0, 1, 0};
                        face.layer = still;
                        if (!still_flow) {
                            face.layer = flowing;
                            // Turns a half-texture square about the texture's centre so that v
                            // grows downstream. Flow towards +Z gives angle 0, s = 0 and c = 0.25:
                            // v is 0.25 at the -Z corners and 0.75 at the +Z ones.
                            const float angle =
                                std::atan2(static_cast<float>(flow.z), static_cast<float>(flow.x)) - 1.5707964f;
                            const float s = std::sin(angle) * 0.25f, c = std::cos(angle) * 0.25f;
                            const float f0 = 0.5f + (s - c), f1 = 0.5f + (c + s), f2 = 0.5f + (c - s),
                                        f3 = 0.5f - (c + s);
                            const float uv[4][2] = {{f3, f0}, {f0, f1}, {f1, f2}, {f2, f3}};
                            for (int i = 0; i < 4; ++i) {
                                face.corners[static_cast<size_t>(i)][3] = uv[i][0];
                                face.corners[static_cast<size_t>(i)][4] = uv[i][1];
                            }
                        }
                        emit_fluid_face(scratch, face);
                    }
                }

                float wall_bottom = 0.0f;
                if (bottom) {
                    scratch.fluid_undersides[static_cast<size_t>(y * 256 + z * 16 + x)] = {
                        key, light_max(scratch.light[p], scratch.light[below])};
                    wall_bottom = 0.001f;
                }

                // A wall from (x0, z0) to (x1, z1); h0 and h1 index the corner heights at those
                // ends. The planes lie 0.001 inside the cell, off the neighbour's boundary.
                struct Side {
                    float x0, z0, x1, z1;
                    int h0, h1;
                    uint8_t shade;
                };
                static constexpr Side kSides[4] = {
                    {0.0f, 0.001f, 1.0f, 0.001f, 0, 1, 204},
                    {1.0f, 0.999f, 0.0f, 0.999f, 2, 3, 204},
                    {0.001f, 1.0f, 0.001f, 0.0f, 3, 0, 153},
                    {0.999f, 0.0f, 0.999f, 1.0f, 1, 2, 153},
                };
                for (int i = 0; i < 4; ++i) {
                    const size_t n = p + kSideSteps[i];
                    if (!sides[i] || scratch.classes[n] == kClassOpaque) continue;
                    const Side& side = kSides[i];
                    const float h0 = h[side.h0], h1 = h[side.h1];
                    face.shade = side.shade;
                    // The record is reused for each wall, so the layer is set anew; otherwise one
                    // wall's overlay would carry over to the next.
                    face.layer = flowing;
                    if (water && layers[2] != 0 && mesh_water_overlay_side(table, scratch.states[n])) face.layer = layers[2];
                    // Half a texture covers a block both ways, with v counted from the cell's top:
                    // h = 8/9 starts at 0.056, so low walls are cut, not squashed.
                    face.corners[0] = {side.x0, h0, side.z0, 0.0f, (1.0f - h0) / 2.0f};
                    face.corners[1] = {side.x1, h1, side.z1, 0.5f, (1.0f - h1) / 2.0f};
                    face.corners[2] = {side.x1, wall_bottom, side.z1, 0.5f, 0.5f};
                    face.corners[3] = {side.x0, wall_bottom, side.z0, 0.0f, 0.5f};
                    emit_fluid_face(scratch, face);
                }
            }
    // Merging waits for the full scan, since a quad grows into cells visited later.
    merge_fluid_grid(scratch, scratch.fluid_tops, true);
    merge_fluid_grid(scratch, scratch.fluid_undersides, false);
}
