/*
 * Walks the store's entities and picked-up copies once a frame and turns each into vertices or
 * recorded item draws. entity_draw finds the drawn position, culls, then offers the entity to the
 * object renderer; dropped items take their own path, and what remains is a player or mob. For
 * those it gathers textured layers, builds one matrix and one pose map, and draws the layers,
 * armour, cape and held items from them. One clock reading serves the whole pass, so positions,
 * poses and fades agree within a frame.
 */
#include "render/entity_pass.h"

#include <algorithm>
#include <cmath>

#include "render/entity_cape.h"
#include "render/entity_lines.h"
#include "render/entity_objects.h"
#include "render/mat4_ops.h"
#include "render/mob_data_index.h"
#include "world/float_cast.h"

namespace {

constexpr float kPassRadians = 0.017453292f;
// Positions beyond this are not of any world; drawing them would only make the
// matrices overflow.
constexpr double kFarthestDrawnPosition = 1e30;

// The mob's layers whose model and texture are both at hand.
std::vector<ModelLayerDraw> mob_layers(EntityTextures& textures, const MobAppearance& look) {
    std::vector<ModelLayerDraw> layers;
    for (const MobLayer& layer : look.layers) {
        const std::optional<EntityTextureRef> texture = entity_texture_lookup(textures, layer.texture);
        // A layer that lacks its texture or model is dropped alone, and the order of the others is
        // kept.
        if (!texture || !model_layer_exists(layer.model)) continue;
        layers.push_back(ModelLayerDraw{layer.model, texture->extent, texture->layer, layer.tint, layer.emissive});
    }
    return layers;
}

// For each plane, tests the box corner furthest along the plane's normal: the high side where a
// component is positive, the low side otherwise. If even that corner is behind, the whole box is.
// A box outside the frustum but not wholly behind one plane is kept, so the test may draw too much
// but not too little.
bool outside_frustum(const std::array<std::array<float, 4>, 6>& planes, const Vec3& low, const Vec3& high) {
    for (const auto& plane : planes) {
        float sum = plane[3];
        for (size_t i = 0; i < 3; ++i) sum += plane[i] * (plane[i] >= 0 ? high[i] : low[i]);
        if (sum < 0) return true;
    }
    return false;
}

float seconds_since(std::optional<EntityTime> instant, EntityTime now) {
    return instant ? entity_seconds_between(*instant, now) : 0.0f;
}

// Gives the top byte that layer_colour puts over the packed colour: 0 while the entity is flashing
// or dying, 0xFF otherwise. The flash lasts half a second and needs hit_flash; death does not. The
// ender dragon is left out of the death case, as it is in entity_model_matrix.
uint32_t overlay_word(const Entity& entity, const EntityRenderContext& context, EntityTime now) {
    if (context.hit_flash && entity.hurt_at && entity_seconds_between(*entity.hurt_at, now) < 0.5f) return 0;
    if (entity.died_at && entity.type_name != "ender_dragon") return 0;
    return 0xFF000000u;
}

MobPoseInput pose_input(const Entity& entity, bool baby, EntityTime now) {
    MobPoseInput input;
    input.limb_swing = entity.limb_swing;
    input.limb_swing_amount = std::min(entity.limb_amount, 1.0f);
    input.age_ticks = entity_seconds_between(entity.spawned_at, now) * 20.0f;
    // The model's body is already turned by its matrix, so the head needs only the difference,
    // wrapped so that crossing the 360-degree seam does not spin it.
    input.head_yaw = entity_wrap_degrees(entity.head_yaw - entity.body_yaw);
    input.head_pitch = entity.pitch;
    // A swing runs from 0 to 1 over 0.3 seconds. With no swing, or a finished one, the progress is
    // 0, the resting pose.
    const float swing = entity.swing_at ? entity_seconds_between(*entity.swing_at, now) / 0.3f : 1.0f;
    input.attack_progress = swing < 1.0f ? swing : 0.0f;
    input.baby = baby;
    input.crouching = entity_data_get_int(entity, 6) == 5;
    return input;
}

// Packs red in the lowest byte, then green and blue, and leaves the top byte to the overlay. Light
// 0.5 with tint 1 gives 127.5, stored as 127. Emissive layers skip the light but keep their tint.
uint32_t layer_colour(const ModelLayerDraw& draw, const std::array<float, 3>& light, uint32_t overlay) {
    uint32_t packed = 0;
    for (size_t i = 0; i < 3; ++i) {
        const float value = (draw.emissive ? 1.0f : light[i]) * draw.tint[i] * 255.0f;
        packed |= uint32_t(std::clamp(value, 0.0f, 255.0f)) << (8 * i);
    }
    return packed | overlay;
}

// The layers to draw of a player: its skin on the matching model. None without a skin.
std::optional<ModelLayerDraw> player_layer(const EntityTextures& textures, const Entity& entity) {
    const std::optional<PlayerSkin> skin = player_skin_for_uuid(textures, entity.uuid);
    if (!skin) return std::nullopt;
    ModelLayerDraw draw;
    draw.model = skin->model_index == textures.slim_model ? "player_slim#main" : "player#main";
    // Installed skins are 64 pixels square on a 256-pixel layer, hence a quarter each way.
    draw.extent = {0.25f, 0.25f};
    draw.layer = skin->layer;
    return draw;
}

void show_skin_parts(PoseMap& map, uint8_t parts) {
    static constexpr std::array<std::string_view, 6> kOuterParts{"jacket",    "left_sleeve", "right_sleeve",
                                                                 "left_pants", "right_pants", "hat"};
    // Part n is controlled by bit n + 1: the jacket by bit 1, the hat by bit 6. Bit 0 belongs to
    // none of these parts.
    for (size_t bit = 0; bit < kOuterParts.size(); ++bit)
        pose_map_part(map, kOuterParts[bit]).visible = (parts >> (bit + 1) & 1) != 0;
}

void entity_draw(EntityTextures& textures, const EntityStore& store, const EntityRenderContext& context,
                 const Entity& entity, EntityTime now, std::vector<EntityVertex>& out) {
    // The local player's own picked-up copies are not hidden by this test.
    if (store.local_player_id && entity.id == *store.local_player_id && !context.show_local_player &&
        !entity.pickup)
        return;
    const std::optional<Vec3> found = entity_draw_position(store, entity, context.origin, now);
    if (!found) return;
    const Vec3 p = *found;
    // Lightning skips both culling tests, so it is drawn at any distance.
    if (entity.type_name != "lightning_bolt") {
        if (p[0] * p[0] + p[2] * p[2] > kEntityDrawDistanceSquared) return;
        if (context.frustum) {
            // The box is wider than the entity so that limbs and carried things at the screen's
            // edge are not cut off early: a width of 0.6 gives a radius of 2.
            const float r = std::max(entity.width, 1.0f) + 1.0f;
            if (outside_frustum(*context.frustum, {p[0] - r, p[1] - 1, p[2] - r},
                                {p[0] + r, p[1] + entity.height + 1.5f, p[2] + r}))
                return;
        }
    }
    // Must come before the mob path: true means the kind is dealt with, even if nothing was drawn.
    if (entities_render_objects(textures, entity, p, now, context, out)) return;
    if (entity.type_name == "item") {
        if (!context.items) return;
        // Light is sampled at the world position, not the origin-relative one, a quarter block up.
        const Vec3d& at = entity.pos;
        const std::array<float, 3> light =
            context.light_at ? context.light_at(floor_to_i32_saturating(at.x), floor_to_i32_saturating(at.y + 0.25),
                                                floor_to_i32_saturating(at.z))
                             : std::array<float, 3>{1, 1, 1};
        dropped_item_record(entity, p, entity_seconds_between(entity.spawned_at, now) * 20.0f, context.item_physics,
                            light, *context.items);
        return;
    }
    const bool baby = entity_is_baby(entity);

    std::vector<ModelLayerDraw> layers;
    float scale = 1.0f;
    if (entity.type_name == "player") {
        std::optional<ModelLayerDraw> skin = player_layer(textures, entity);
        if (!skin) return;
        layers.push_back(std::move(*skin));
        scale = kPlayerModelScale;
    } else {
        static const VariantRegistries kNoVariants;
        const std::optional<MobAppearance> look =
            mobs_render(entity, context.variants ? *context.variants : kNoVariants, baby);
        if (!look) return;
        layers = mob_layers(textures, *look);
        // The code below takes layers.front(), so an empty list must stop here.
        if (layers.empty()) return;
        scale = look->scale;
    }
    // The first layer's part tree is the skeleton for the pose; later layers are drawn through the
    // same lookup and follow its movement.
    const ModelLayer* first = model_layer_get(layers.front().model);
    if (!first) return;

    const Vec3d& w = entity.pos;
    const std::array<float, 3> light =
        context.light_at ? context.light_at(floor_to_i32_saturating(w.x), floor_to_i32_saturating(w.y + 0.5),
                                            floor_to_i32_saturating(w.z))
                         : std::array<float, 3>{1, 1, 1};
    const uint32_t overlay = overlay_word(entity, context, now);
    const Mat4 matrix = entity_model_matrix(entity, p, scale, now);

    PoseMap map;
    map.parts.reserve(32);
    // The order matters: fill the map from the tree, pose it, then hide the skin parts, before the
    // layers are drawn from it.
    pose_map_fill(first->root, map);
    mob_pose(entity.type_name, map, pose_input(entity, baby, now), entity);
    if (entity.type_name == "player") show_skin_parts(map, player_skin_parts(entity));
    const PoseCallback pose = pose_map_lookup(map);
    for (const ModelLayerDraw& draw : layers) {
        const ModelLayer* model = model_layer_get(draw.model);
        if (!model) continue;
        model_render(*model, matrix, pose, draw.layer, draw.extent, layer_colour(draw, light, overlay), out);
    }
    const WornModel worn{layers.front().model, baby, matrix, light, overlay};
    armour_render(textures, entity, context.item_name, worn, pose, out);
    if (entity.type_name == "player") cape_render(textures, entity, context.item_name, map, worn, out);
    if (context.items) {
        // This holds pointers to the local map and the first layer, so it must not outlive the
        // call.
        const EntityItemInputs held{first, matrix, &map, pose, light, baby};
        held_items_record(entity, held, *context.items);
        carried_blocks_record(entity, held, context.item_id_by_name, context.block_item_id, *context.items);
    }
}

}  // namespace

std::optional<Vec3> entity_draw_position(const EntityStore& store, const Entity& entity,
                                         const std::array<int64_t, 3>& origin, EntityTime now) {
    const std::array<double, 3> world{entity.pos.x, entity.pos.y, entity.pos.z};
    Vec3 p{};
    for (size_t i = 0; i < 3; ++i) {
        // Written as a negated comparison so that NaN, which fails every comparison, is rejected
        // too.
        if (!(std::fabs(world[i]) <= kFarthestDrawnPosition)) return std::nullopt;
        // Subtracted as doubles before narrowing; a float far from zero could not hold the
        // fraction of a block.
        p[i] = float(world[i] - double(origin[i]));
    }
    // The flight lasts three ticks, 0.15 seconds. Squaring t makes it start slowly: halfway
    // through, the copy has covered a quarter of the way. If the collector is gone, or is itself a
    // picked-up copy, the copy stays at its own position.
    if (entity.pickup) {
        const float s = entity_seconds_between(entity.pickup->first, now);
        const float t = std::min(s * 20.0f / 3.0f, 1.0f);
        const auto collector = store.entities.find(entity.pickup->second);
        if (collector != store.entities.end()) {
            const Entity& c = collector->second;
            const std::optional<Vec3> target = entity_draw_position(store, c, origin, now);
            if (target && !c.pickup) {
                // Aims at the middle of the body: 0.81 for a player, otherwise half the eye
                // height, so 0.85 for a height of 2.
                const float h = c.type_name == "player" ? 0.81f : c.height * 0.85f * 0.5f;
                const Vec3 aim{(*target)[0], (*target)[1] + h, (*target)[2]};
                for (size_t i = 0; i < 3; ++i) p[i] += (aim[i] - p[i]) * t * t;
            }
        }
    }
    return p;
}

// Steps added later act on the model first: it is shifted, swollen and flipped, then tipped over
// if dying, turned, scaled and placed.
Mat4 entity_model_matrix(const Entity& entity, const Vec3& p, float scale, EntityTime now) {
    Mat4 m = mat4_translation(p[0], p[1], p[2]);
    mat4_then(m, mat4_scaling(scale, scale, scale));
    const float yaw = (180.0f - entity.body_yaw) * kPassRadians;
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    mat4_then(m, {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1});
    if (entity.died_at && entity.type_name != "ender_dragon") {
        const float d = seconds_since(entity.died_at, now) * 20.0f;
        // The fall starts after one tick and is steep at first: at 6 ticks the angle is about 57
        // degrees, and from 13.5 ticks it stays at 90.
        const float a = std::min(std::sqrt(std::max(d - 1.0f, 0.0f) / 20.0f * 1.6f), 1.0f) * 90.0f * kPassRadians;
        const float cz = std::cos(a), sz = std::sin(a);
        mat4_then(m, {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
    // Models have y pointing down; this turns them upright, and the shift of 1.501 below puts
    // model height 1.501 at the entity's position.
    mat4_then(m, mat4_scaling(-1, -1, 1));
    const bool swelling = entity.type_name == "creeper" && entity_data_get_int(entity, 16) > 0;
    const float h = swelling ? 1.0486225f : 1.0f, v = swelling ? 1.0138301f : 1.0f;
    mat4_then(m, mat4_scaling(h, v, h));
    mat4_then(m, mat4_translation(0, -1.501f, 0));
    return m;
}

float entity_eye_height(const Entity& entity) {
    if (entity.type_name != "player") return entity.height * 0.85f;
    return entity_data_get_int(entity, 6) == 5 ? 1.27f : 1.62f;
}

bool entity_is_baby(const Entity& entity) {
    const std::optional<uint8_t> index = mob_baby_flag_index(entity.type_name);
    return index && entity_data_get_flag(entity, *index);
}

// Missing data, or data of another type, shows all the parts.
uint8_t player_skin_parts(const Entity& entity) {
    const EntityDataValue* value = entity_data_get(entity, 16);
    if (!value) return 0x7F;
    if (const auto* byte = std::get_if<EntityDataValue::Byte>(&value->value)) return byte->value;
    if (const auto* number = std::get_if<EntityDataValue::Int>(&value->value)) return uint8_t(number->value);
    return 0x7F;
}

void entities_render(EntityTextures& textures, const EntityStore& store, const EntityRenderContext& context,
                     std::vector<EntityVertex>& out) {
    // Read once and passed on, so that entities are not drawn at slightly different times.
    const EntityTime now = entity_store_now(store);
    // The lines sample the white layer; without it they would take another texture's colours.
    if (!textures.layers.empty()) entity_lines_render(store, context, out);
    for (const auto& [id, entity] : store.entities) entity_draw(textures, store, context, entity, now, out);
    for (const Entity& entity : store.pickups) entity_draw(textures, store, context, entity, now, out);
}
