// The block-entity pass: once a frame, after the entity pass, every block entity near
// the camera that the chunk mesher leaves out (chests, shulker boxes, banners, heads,
// bells, enchanting-table and lectern books, decorated pots) becomes model triangles
// on the CPU, appended to the frame's entity vertices; signs add their text to the
// frame's world text runs. A block entity whose model or texture is missing is left
// out for that frame without a word.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "foundation/math.h"
#include "gamedata/block_entity_kind.h"
#include "gamedata/block_state_table.h"
#include "render/bitmap_font.h"
#include "render/block_entity_state.h"
#include "render/model_render.h"
#include "render/text3d.h"

struct BlockEntityFrame {
    const BlockStateTable* blocks = nullptr;
    std::function<std::optional<uint16_t>(int32_t x, int32_t y, int32_t z)> block_at;  // none: not loaded
    std::function<std::array<float, 3>(int32_t x, int32_t y, int32_t z)> light_at;     // lightmap colour, 0..1
    std::function<const JsonValue*(const BlockPosition&)> data_at;                     // none: no data
    std::span<const BlockPosition> near;  // the world's block-entity positions within 64 blocks
    std::array<int64_t, 3> origin{};      // every vertex is relative to it
    double world_clock = 0;               // ticks
    const BitmapGlyphMap* font = nullptr;  // the world text's glyphs; none: every advance 0
    std::array<double, 3> camera{};
    float partial_tick = 0;
};

void block_entities_render(BlockEntityState& state, const BlockEntityFrame& frame, std::vector<EntityVertex>& vertices,
                           std::vector<WorldTextRun>& texts);

// What the kinds share. Angles in radians.
float block_facing_angle(std::optional<std::string_view> facing);
float block_rotation_angle(std::optional<std::string_view> rotation);
float block_entity_lerp(float previous, float current, float partial_tick);
uint32_t block_light_colour(const std::array<float, 3>& light);
// T(x - origin x, y - origin y, z - origin z).
Mat4 block_entity_base(BlockPosition position, const std::array<int64_t, 3>& origin);
Mat4 mat4_rotation_x_radians(float angle);
Mat4 mat4_rotation_y_radians(float angle);
Mat4 mat4_rotation_z_radians(float angle);
// Chains the placement: m = m . next.
void mat4_chain(Mat4& m, const Mat4& next);

// Chests and shulker boxes.
struct ChestLook {
    std::string model;
    std::string texture;
    bool single = true;  // no partner half to open with
};
ChestLook chest_look(std::string_view variant, std::optional<std::string_view> type);
BlockPosition chest_partner(BlockPosition position, std::optional<std::string_view> facing,
                            std::optional<std::string_view> type);
float chest_lid_angle(float progress);
std::string shulker_texture(std::string_view colour);
Mat4 shulker_orientation(std::optional<std::string_view> facing);
// The interpolated lid progress at the position, 0 without an entry.
float lid_progress(const BlockEntityState& state, BlockPosition position, float partial_tick);
