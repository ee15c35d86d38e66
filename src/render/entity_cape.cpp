/*
 * Decides whether a player shows a cape, derives its swing from the latest motion and emits its
 * vertices. cape_render starts from the cape model's own pose, takes over the posed body, and sets
 * the cape's rotation from cape_swing by way of cape_part_rotation. Nothing is kept between calls:
 * the motion comes from the entity's previous and current positions.
 */
#include "render/entity_cape.h"

#include <algorithm>
#include <cmath>

#include "render/entity_pass.h"
#include "render/mat4_ops.h"

namespace {

constexpr float kCapeRadians = 0.017453292f;

// Motion that is not a number gives no swing rather than a cape at a NaN angle.
float cape_clamped(double value, float low, float high) {
    // std::clamp would let NaN through. For the ranges used here this gives 0.
    if (std::isnan(value)) return std::max(low, 0.0f);
    return float(std::clamp(value, double(low), double(high)));
}

// The cape is worn under the elytra's place: a worn elytra hides it.
bool wears_elytra(const Entity& entity, const ItemNameLookup& item_name) {
    const ItemStack& chest = entity.equipment[4];
    return !chest.empty && item_name && item_name(chest.item_id) == "elytra";
}

}  // namespace

CapeSwing cape_swing(const Vec3d& previous, const Vec3d& position, float body_yaw, float walk_position,
                     float walk_bob) {
    const double dx = previous.x - position.x, dy = previous.y - position.y, dz = previous.z - position.z;
    const double theta = double(body_yaw * kCapeRadians);
    const double s = std::sin(theta), c = std::cos(theta);
    float f = cape_clamped(10.0 * dy, -6.0f, 32.0f);
    // Distance moved forward, in hundredths of a block. At yaw 0, moving 0.2 along +z gives dz =
    // -0.2, so g = 20 and adds 10 degrees. Moving backwards is held at 0, so it does not push the
    // cape into the body.
    const float g = cape_clamped((dx * s - dz * c) * 100.0, 0.0f, 150.0f);
    const float h = cape_clamped((-dx * c - dz * s) * 100.0, -20.0f, 20.0f);
    const float bob = std::sin(walk_position * 0.6f * 6.0f * 0.0625f * 6.0f) * 32.0f * walk_bob;
    if (std::isfinite(bob)) f += bob;
    return CapeSwing{6.0f + g * 0.5f + f, h * 0.5f, 180.0f - h * 0.5f};
}

// Multiplies the three turns out, then reads the angles back for the order parts use. At rest (6,
// 0, 180) this becomes about 174 degrees about x and a half turn about z. The clamp stops rounding
// just past 1 from making asin return NaN.
Vec3 cape_part_rotation(const CapeSwing& swing) {
    Mat4 r = mat4_rotation_x(swing.a);
    mat4_then(r, mat4_rotation_z(swing.b));
    mat4_then(r, mat4_rotation_y(swing.c));
    // Column-major: row i, column j is r[j * 4 + i].
    const float r00 = r[0], r10 = r[1], r20 = r[2], r21 = r[6], r22 = r[10];
    return {std::atan2(r21, r22), std::asin(std::clamp(-r20, -1.0f, 1.0f)), std::atan2(r10, r00)};
}

bool player_wants_cape(const Entity& entity, const ItemNameLookup& item_name) {
    // Bit 0 of the skin parts is the cape.
    if ((player_skin_parts(entity) & 1) == 0) return false;
    return !wears_elytra(entity, item_name);
}

void cape_render(const EntityTextures& textures, const Entity& entity, const ItemNameLookup& item_name,
                 const PoseMap& body_pose, const WornModel& worn, std::vector<EntityVertex>& out) {
    if (entity.type_name != "player" || !player_wants_cape(entity, item_name)) return;
    const std::optional<EntityTextureRef> texture = player_cape_texture(textures, entity.uuid);
    const ModelLayer* model = model_layer_get("player#cape");
    if (!texture || !model) return;

    PoseMap map;
    pose_map_fill(model->root, map);
    // Without the posed body the cape would hang from the model's default one.
    if (const auto body = body_pose.parts.find(std::string_view("body")); body != body_pose.parts.end())
        pose_map_part(map, "body") = body->second;
    const CapeSwing swing = cape_swing(entity.prev_pos, entity.pos, entity.body_yaw, entity.limb_swing, entity.walk_bob);
    pose_map_part(map, "cape").rotation = cape_part_rotation(swing);

    Mat4 matrix = worn.matrix;
    const ItemStack& chest = entity.equipment[4];
    if (!chest.empty && item_name && armor_layer_texture(item_name(chest.item_id)))
        mat4_then(matrix, mat4_translation(kCapeChestplateShift[0], kCapeChestplateShift[1], kCapeChestplateShift[2]));

    uint32_t colour = 0;
    for (size_t i = 0; i < 3; ++i) {
        const float value = worn.light[i] * 255.0f;
        // Clamping before the cast keeps a channel from spilling into its neighbour: light (1,
        // 0.5, 0) packs to 0x7FFF, the first channel lowest.
        colour |= uint32_t(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f)) << (8 * i);
    }
    model_render(*model, matrix, pose_map_lookup(map), texture->layer, texture->extent, colour + worn.overlay, out);
}
