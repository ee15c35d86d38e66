/*
 * Walks the positions near the camera, finds the block at each and hands it to the drawing routine
 * of its kind, bundled with its light, its base matrix and the output lists. Chests and shulker
 * boxes are drawn here: pick a model and a texture, read the lid's progress, chain the placement
 * onto the base matrix, and give the model renderer a callback that poses the moving parts. The
 * angle, matrix and lookup helpers also serve the other kinds. The walk ends by dropping book
 * states that are no longer near, so it changes the animation state as well as reading it.
 */
#include "render/block_entity_pass.h"

#include <algorithm>
#include <cmath>

#include "render/block_entity_draw.h"
#include "render/mat4_ops.h"
#include "render/model_store.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPiRadians = 3.1415927f;

// Both halves of a double chest are drawn separately, each with its own model. The larger of the
// two progresses is used, so an event that reached only one half still lifts both lids together.
void draw_chest(const BlockEntityDraw& d, std::string_view variant) {
    const std::optional<std::string_view> type = d.property("type");
    const ChestLook look = chest_look(variant, type);
    const ModelLayer* model = model_layer_get(look.model);
    const auto texture = d.texture(look.texture);
    if (!model || !texture) return;
    float p = lid_progress(d.state, d.position, d.frame.partial_tick);
    if (!look.single) {
        const BlockPosition partner = chest_partner(d.position, d.property("facing"), type);
        if (d.state.lids.count(partner)) p = std::max(p, lid_progress(d.state, partner, d.frame.partial_tick));
    }
    const float angle = chest_lid_angle(p);
    Mat4 m = d.base;
    // Turns the model about the block's vertical centre line: out to the centre, rotate, back
    // again. Without the pair of shifts it would swing around the block's corner.
    mat4_chain(m, mat4_translation(0.5f, 0, 0.5f));
    mat4_chain(m, mat4_rotation_y_radians(block_facing_angle(d.property("facing"))));
    mat4_chain(m, mat4_translation(-0.5f, 0, -0.5f));
    const PoseCallback chest_lid_pose = [angle](std::string_view part) -> std::optional<PartPose> {
        if (part != "lid" && part != "lock") return std::nullopt;
        return PartPose{Vec3{angle, 0, 0}};
    };
    model_render(*model, m, chest_lid_pose, texture->layer, texture->extent, d.colour, d.vertices);
}

void draw_shulker_box(const BlockEntityDraw& d, std::string_view colour) {
    const ModelLayer* model = model_layer_get("shulker_box#main");
    const auto texture = d.texture(shulker_texture(colour));
    if (!model || !texture) return;
    const float p = lid_progress(d.state, d.position, d.frame.partial_tick);
    Mat4 m = d.base;
    // Scaling and turning happen about the block's centre, and the slight shrink keeps the faces
    // just inside the block's bounds. The flip and the last shift map a model height y to 1.5 - y,
    // so for a box facing up y = 1.5 lands on the block's floor.
    mat4_chain(m, mat4_translation(0.5f, 0.5f, 0.5f));
    mat4_chain(m, mat4_scaling(0.9995f, 0.9995f, 0.9995f));
    mat4_chain(m, shulker_orientation(d.property("facing")));
    mat4_chain(m, mat4_scaling(1, -1, -1));
    mat4_chain(m, mat4_translation(0, -1, 0));
    const PoseCallback shulker_lid_pose = [p](std::string_view part) -> std::optional<PartPose> {
        if (part != "lid") return std::nullopt;
        // The lid turns up to 270 degrees as it opens. The offset is half a block counted in
        // sixteenths: fully open gives -8, which moves the lid outwards because the model's y axis
        // is flipped.
        PartPose pose{Vec3{0, 270.0f * p * 0.017453292f, 0}};
        pose.offset = {0, -0.5f * 16.0f * p, 0};
        return pose;
    };
    model_render(*model, m, shulker_lid_pose, texture->layer, texture->extent, d.colour, d.vertices);
}

}  // namespace

std::optional<std::string_view> BlockEntityDraw::property(std::string_view key) const {
    if (!frame.blocks) return std::nullopt;
    return block_state_property(*frame.blocks, state_id, key);
}

// Only looks the path up and loads nothing, so a caller must be ready for none and skip its
// drawing.
std::optional<EntityTextureRef> BlockEntityDraw::texture(const std::string& path) const {
    const auto found = state.textures.find(path);
    if (found == state.textures.end()) return std::nullopt;
    return found->second;
}

const JsonValue* BlockEntityDraw::data() const { return frame.data_at ? frame.data_at(position) : nullptr; }

// South, an unknown name and a missing property all give 0; the others are negative quarter turns.
float block_facing_angle(std::optional<std::string_view> facing) {
    if (facing == "west") return -1.5707964f;
    if (facing == "north") return -3.1415927f;
    if (facing == "east") return -4.712389f;
    return 0.0f;
}

// Sixteenths of a turn, negated: "4" gives 4 * 22.5 = 90 degrees, so about -1.5708. The text is
// copied because strtof needs a terminating zero, and trailing characters, as in "4x", make the
// whole value count as 0.
float block_rotation_angle(std::optional<std::string_view> rotation) {
    if (!rotation) return 0.0f;
    char* end = nullptr;
    const std::string text(*rotation);
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return 0.0f;
    return value * 22.5f * -0.017453292f;
}

float block_entity_lerp(float previous, float current, float partial_tick) {
    return previous + (current - previous) * partial_tick;
}

// The first channel goes in the lowest byte and alpha is always full: {1, 0.5, 0} packs to
// 0xFF007FFF. Clamping comes before the cast because converting a float out of range to an integer
// is undefined.
uint32_t block_light_colour(const std::array<float, 3>& light) {
    uint32_t packed = 0xFF000000u;
    for (size_t i = 0; i < 3; ++i) {
        const float scaled = light[i] * 255.0f;
        const uint32_t byte = scaled > 0 ? uint32_t(std::min(scaled, 255.0f)) : 0;  // NaN reads as dark
        packed |= byte << (8 * i);
    }
    return packed;
}

// The subtraction is done in 64-bit integers and only the small difference becomes a float; far
// from the world's centre a float could no longer tell neighbouring blocks apart.
Mat4 block_entity_base(BlockPosition position, const std::array<int64_t, 3>& origin) {
    return mat4_translation(float(int64_t(position.x) - origin[0]), float(int64_t(position.y) - origin[1]),
                            float(int64_t(position.z) - origin[2]));
}

Mat4 mat4_rotation_x_radians(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
Mat4 mat4_rotation_y_radians(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
Mat4 mat4_rotation_z_radians(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void mat4_chain(Mat4& m, const Mat4& next) {
    // Multiplies into a separate matrix, so m is not overwritten while it is still being read.
    Mat4 product{};
    mat4_mul(product, m, next);
    m = product;
}

ChestLook chest_look(std::string_view variant, std::optional<std::string_view> type) {
    if (variant == "ender") return {"chest#main", "entity/chest/ender", true};
    // Only "single" marks a chest without a partner. A "left" half of variant "trapped" gets the
    // texture "entity/chest/trapped_left" and the left model.
    ChestLook look{"chest#main", "entity/chest/" + std::string(variant), type == "single"};
    if (type == "left") {
        look.model = "double_chest_left#main";
        look.texture += "_left";
    } else if (type == "right") {
        look.model = "double_chest_right#main";
        look.texture += "_right";
    }
    return look;
}

// Steps sideways from the facing. Each facing sets just one of dx and dz, so negating the other is
// harmless: facing north, a left half finds its partner at x + 1 and a right half at x - 1.
BlockPosition chest_partner(BlockPosition position, std::optional<std::string_view> facing,
                            std::optional<std::string_view> type) {
    int32_t dx = 0, dz = 0;
    if (facing == "north") dx = -1;
    else if (facing == "south") dx = 1;
    else if (facing == "west") dz = -1;
    else if (facing == "east") dz = 1;
    if (type == "left") dx = -dx;
    else dz = -dz;
    // Wrapping: a chest at the edge of the coordinates has no partner worth a fault.
    return {int32_t(uint32_t(position.x) + uint32_t(dx)), position.y, int32_t(uint32_t(position.z) + uint32_t(dz))};
}

// Cubic easing, quick at first and slow towards the end: progress 0.5 leaves 0.125 still closed,
// so the lid is already at 0.875 of its quarter turn.
float chest_lid_angle(float progress) {
    const float closed = 1.0f - progress;
    return -(1.0f - closed * closed * closed) * kHalfPi;
}

std::string shulker_texture(std::string_view colour) {
    return colour.empty() ? "entity/shulker/shulker" : "entity/shulker/shulker_" + std::string(colour);
}

// Turns the box's up axis towards its facing. The quarter turn about x alone gives south; the
// further turn about z, applied to the model first, picks the other sides. "up" or no facing stays
// upright.
Mat4 shulker_orientation(std::optional<std::string_view> facing) {
    Mat4 m = mat4_identity();
    if (facing == "down") {
        m = mat4_rotation_x_radians(kPiRadians);
    } else if (facing == "north" || facing == "south" || facing == "west" || facing == "east") {
        m = mat4_rotation_x_radians(kHalfPi);
        if (facing == "north") mat4_chain(m, mat4_rotation_z_radians(kPiRadians));
        else if (facing == "west") mat4_chain(m, mat4_rotation_z_radians(kHalfPi));
        else if (facing == "east") mat4_chain(m, mat4_rotation_z_radians(-kHalfPi));
    }
    return m;
}

float lid_progress(const BlockEntityState& state, BlockPosition position, float partial_tick) {
    const auto found = state.lids.find(position);
    if (found == state.lids.end()) return 0.0f;
    return block_entity_lerp(found->second.previous, found->second.progress, partial_tick);
}

void block_entities_render(BlockEntityState& state, const BlockEntityFrame& frame, std::vector<EntityVertex>& vertices,
                           std::vector<WorldTextRun>& texts) {
    for (const BlockPosition& position : frame.near) {
        // Leaves only the loop, so the clean-up of books below still runs.
        if (!frame.block_at) break;
        const std::optional<uint16_t> block = frame.block_at(position.x, position.y, position.z);
        if (!block) continue;
        const std::string_view name = frame.blocks ? block_state_name(*frame.blocks, *block) : std::string_view{};
        const std::optional<BlockEntityKind> kind = block_entity_kind_for_block(name);
        if (!kind) continue;
        // Without a light source everything is drawn at full brightness.
        const std::array<float, 3> light =
            frame.light_at ? frame.light_at(position.x, position.y, position.z) : std::array<float, 3>{1, 1, 1};
        const BlockEntityDraw d{state,  frame, position, *block, block_light_colour(light),
                                light,  block_entity_base(position, frame.origin), vertices, texts};
        switch (kind->tag) {
        case BlockEntityTag::Chest: draw_chest(d, kind->texture); break;
        case BlockEntityTag::ShulkerBox: draw_shulker_box(d, kind->colour); break;
        case BlockEntityTag::Banner: draw_banner(d, kind->colour, kind->wall); break;
        case BlockEntityTag::Sign: draw_sign_text(d, *kind); break;
        case BlockEntityTag::Skull: draw_skull(d, kind->head, kind->wall); break;
        case BlockEntityTag::Bell: draw_bell(d); break;
        case BlockEntityTag::EnchantingTable: draw_enchanting_book(d); break;
        case BlockEntityTag::Lectern: draw_lectern_book(d); break;
        case BlockEntityTag::DecoratedPot: draw_decorated_pot(d); break;
        }
    }
    // The tick advances books but removes none, so those out of range go here. The positions are
    // put in a map first to spare a scan of the whole list for every book.
    if (state.books.empty()) return;
    BlockPositionMap<bool> near;
    for (const BlockPosition& position : frame.near) near.emplace(position, true);
    std::erase_if(state.books, [&near](const auto& entry) { return !near.count(entry.first); });
}
