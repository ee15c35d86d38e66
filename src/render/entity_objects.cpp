/*
 * Draws entities that are not creatures, such as thrown items, primed TNT, falling blocks,
 * projectiles, crystals and paintings. entities_render_objects bundles the entity with its
 * position and age in an ObjectFrame and tries the handlers by type name, passing what is left to
 * the vehicles. Results go three ways: item records into context.items for the later meshing pass,
 * model and painting vertices into `out`, and lightning into context.triangle_vertices. A true
 * result means the type was recognised, not that something was drawn, since a handler may find no
 * item, variant or list to write to.
 */
#include "render/entity_objects.h"

#include <algorithm>
#include <cmath>

#include "render/display_entities.h"
#include "render/lightning_mesh.h"
#include "render/mat4_ops.h"
#include "render/object_render_utils.h"
#include "render/painting_mesh.h"
#include "world/float_cast.h"

namespace {

// `type` is compared with the entity's type name, and `item` is the fallback when the entity has
// no stack of its own. Both fireballs share fire_charge and differ by scale, 3 against 0.75.
// full_bright skips the light lookup.
struct ThrownItem {
    std::string_view type;
    std::string_view item;
    float scale;
    bool full_bright;
};

constexpr std::array<ThrownItem, 10> kThrownItems{{
    {"egg", "egg", 1, false},
    {"snowball", "snowball", 1, false},
    {"ender_pearl", "ender_pearl", 1, false},
    {"splash_potion", "splash_potion", 1, false},
    {"lingering_potion", "lingering_potion", 1, false},
    {"experience_bottle", "experience_bottle", 1, false},
    {"eye_of_ender", "ender_eye", 1, true},
    {"fireball", "fire_charge", 3, true},
    {"small_fireball", "fire_charge", 0.75f, true},
    {"firework_rocket", "firework_rocket", 1, false},
}};

constexpr std::array<float, 3> kFullBright{1, 1, 1};

// The lookup may be unset, and calling an empty std::function throws, so its absence counts as an
// unknown item. item_of_block does the same.
std::optional<uint32_t> item_by_name(const EntityRenderContext& context, std::string_view name) {
    return context.item_id_by_name ? context.item_id_by_name(name) : std::nullopt;
}

std::optional<uint32_t> item_of_block(const EntityRenderContext& context, int32_t state) {
    return context.block_item_id ? context.block_item_id(state) : std::nullopt;
}

void thrown_item_render(const ThrownItem& kind, const ObjectFrame& f, const EntityRenderContext& context) {
    // The stack in the entity's synced data wins over the table's item. If neither gives an id,
    // nothing is recorded.
    std::optional<uint32_t> item = object_stack_item(f.entity, 8);
    if (!item) item = item_by_name(context, kind.item);
    if (!item) return;
    const Vec3& p = f.position;
    Mat4 m = mat4_translation(p[0], p[1], p[2]);
    // The rocket leaves out the table's scale, and with flag 10 set it takes three more fixed
    // turns after facing the camera.
    if (kind.type == "firework_rocket") {
        mat4_then(m, object_camera_facing(context));
        if (entity_data_get_flag(f.entity, 10)) {
            mat4_then(m, mat4_rotation_z(180));
            mat4_then(m, mat4_rotation_y(180));
            mat4_then(m, mat4_rotation_x(90));
        }
    } else {
        mat4_then(m, mat4_scaling(kind.scale, kind.scale, kind.scale));
        mat4_then(m, object_camera_facing(context));
    }
    object_item_draw(context, *item, DisplayContext::Ground, m,
                     kind.full_bright ? kFullBright : object_light(f.entity, context, false));
}

void primed_tnt_render(const ObjectFrame& f, const EntityRenderContext& context) {
    std::optional<uint32_t> item;
    // The value is read as a block state only if it is stored as one, plain or optional. Anything
    // else, or a state without an item, falls back to "tnt".
    if (const EntityDataValue* state = entity_data_get(f.entity, 9);
        state && (std::holds_alternative<EntityDataValue::BlockState>(state->value) ||
                  std::holds_alternative<EntityDataValue::OptionalBlockState>(state->value)))
        item = item_of_block(context, entity_data_get_int(f.entity, 9));
    if (!item) item = item_by_name(context, "tnt");
    if (!item) return;
    // The fuse defaults to 80 ticks, and the entity's age is taken off it: a fuse of 80 at age 75
    // leaves 5.
    const int32_t fuse = entity_data_get(f.entity, 8) ? entity_data_get_int(f.entity, 8) : 80;
    // In f64: a fuse near the integer limit keeps its integer part exact.
    const double left = double(fuse) - double(f.age_ticks);
    float scale = 1.0f;
    // Swells over the last 10 ticks, slowly at first because of the fourth power: 5 ticks left
    // gives 1.01875, none left gives 1.3. The clamp holds it at 1.3 if the entity outlives its
    // fuse.
    if (left < 10.0) {
        const float a = std::clamp(1.0f - float(left) / 10.0f, 0.0f, 1.0f);
        scale = 1.0f + a * a * a * a * 0.3f;
    }
    // Alternates in blocks of 5 ticks: bright from 0 up to 5 left, normal from 5 up to 10, bright
    // again from 10. Without the test for zero, an overrun fuse would go on flashing, as -6 floors
    // to an even -2.
    const bool flash = left >= 0.0 && std::fmod(std::floor(left / 5.0), 2.0) == 0.0;
    const Vec3& p = f.position;
    Mat4 m = mat4_translation(p[0], p[1] + 0.5f, p[2]);
    mat4_then(m, mat4_scaling(scale, scale, scale));
    object_item_draw(context, *item, kNoDisplayTransform, m,
                     flash ? std::array<float, 3>{1.6f, 1.6f, 1.6f} : object_light(f.entity, context, true));
}

void falling_block_render(const ObjectFrame& f, const EntityRenderContext& context) {
    // The block state comes from spawn_data. There is no fallback as there is for TNT: a state
    // without an item draws nothing.
    const std::optional<uint32_t> item = item_of_block(context, f.entity.spawn_data);
    if (!item) return;
    const Vec3& p = f.position;
    object_item_draw(context, *item, kNoDisplayTransform, mat4_translation(p[0], p[1] + 0.5f, p[2]),
                     object_light(f.entity, context, true));
}

// Shared by arrows, tridents and spit. A yaw of 90 leaves the model unturned about y; the pitch
// then turns it about its own z axis, so the yaw must come first.
Mat4 heading_matrix(const Vec3& p, float lift, float yaw, float pitch) {
    Mat4 m = mat4_translation(p[0], p[1] + lift, p[2]);
    mat4_then(m, mat4_rotation_y(yaw - 90.0f));
    mat4_then(m, mat4_rotation_z(pitch));
    return m;
}

// Negating two axes equals a half turn about z, so the triangles keep their winding.
Mat4 mirrored_at(const Vec3& p) {
    Mat4 m = mat4_translation(p[0], p[1], p[2]);
    mat4_then(m, mat4_scaling(-1, -1, 1));
    return m;
}

// The end crystal's spin and tilt combined both ways, and its bob.
PoseCallback crystal_pose(const Entity& entity, float t) {
    // A quaternion takes half the angle, so this is a spin of 3 degrees per tick: a quarter turn
    // at 30 ticks.
    const float half = 1.5f * t * kRadiansPerDegree;
    const Quaternion spin{0, std::sin(half), 0, std::cos(half)};
    // A fixed turn of 60 degrees about the diagonal between x and z: 0.8660254 is cos 30 and
    // 0.35355338 is sin 30 divided by the square root of 2. The order of multiplication matters,
    // so spin with tilt and tilt with spin give two different poses.
    const Quaternion tilt{0.35355338f, 0, 0.35355338f, 0.8660254f};
    // b runs from 0 to 1, so the bob runs from -22.4 to -9.6; at t = 0 it is -17.6.
    const float b = std::sin(0.2f * t) * 0.5f + 0.5f;
    const float bob = ((b * b + b) * 0.4f - 1.4f) * 16.0f;
    // A crystal without this entry shows its bottom.
    const bool bottom = entity_data_get(entity, 9) ? entity_data_get_flag(entity, 9) : true;
    return end_crystal_pose(quat_to_euler(quat_mul(spin, tilt)), bob, quat_to_euler(quat_mul(tilt, spin)), bottom);
}

void evoker_fangs_render(EntityTextures& textures, const ObjectFrame& f, const EntityRenderContext& context,
                         std::vector<EntityVertex>& out) {
    // Nothing shows until status 4 has arrived; the animation runs from the time stored with it,
    // not from the spawn.
    if (!f.entity.status || f.entity.status->first != 4) return;
    const float since = entity_seconds_between(f.entity.status->second, f.now);
    const float t = std::min(since, 1.0f);
    if (t >= 1.0f && since > 1.2f) return;
    // The jaw value falls from 1 to 0 in the first half second, fastest at the end: at 0.25 s it
    // is 1 - 0.125 = 0.875.
    const float opened = std::min(2.0f * t, 1.0f);
    const float jaw = 1.0f - opened * opened * opened;
    // Full size until 0.9 s, then shrinking evenly to nothing at 1 s; 0.95 s gives about one half.
    const float br = t > 0.9f ? (1.0f - t) / 0.1f : 1.0f;
    const float base = (std::sin(2.7f * t) + t) * -7.2f;
    const Vec3& p = f.position;
    Mat4 m = mat4_translation(p[0], p[1], p[2]);
    mat4_then(m, mat4_rotation_y(90.0f - f.entity.body_yaw));
    mat4_then(m, mat4_scaling(-1, -1, 1));
    mat4_then(m, mat4_translation(0, -1.501f, 0));
    // Placed before the scaling so that it is not shrunk itself. It grows from 0.25 to 1.5 as br
    // falls from 1 to 0, nearly cancelling the 1.501 above, so the fangs shrink towards the
    // entity's position.
    mat4_then(m, mat4_translation(0, (24.0f - 20.0f * br) / 16.0f, 0));
    mat4_then(m, mat4_scaling(br, br, br));
    model_render_named(textures, "evoker_fangs#main", "entity/illager/evoker_fangs", m, evoker_fangs_pose(jaw, base),
                       object_light(f.entity, context, false), out);
}

// The models drawn straight from the store; false for any other kind.
bool model_object_render(EntityTextures& textures, const ObjectFrame& f, const EntityRenderContext& context,
                         std::vector<EntityVertex>& out) {
    const std::string& type = f.entity.type_name;
    const Vec3& p = f.position;
    const float yaw = f.entity.body_yaw, pitch = f.entity.pitch, t = f.age_ticks;
    const auto draw = [&](std::string_view model, const std::string& texture, const Mat4& m,
                          const PoseCallback& pose = no_pose()) {
        model_render_named(textures, model, texture, m, pose, object_light(f.entity, context, false), out);
    };
    if (type == "arrow" || type == "spectral_arrow") {
        std::string texture = "entity/projectiles/arrow";
        // The spectral arrow ignores data 11. For a plain arrow, a missing entry or a value of -1
        // keeps the untipped texture.
        if (type == "spectral_arrow") texture = "entity/projectiles/arrow_spectral";
        else if (entity_data_get(f.entity, 11) && entity_data_get_int(f.entity, 11) != -1)
            texture = "entity/projectiles/arrow_tipped";
        draw("arrow#main", texture, heading_matrix(p, 0, yaw, pitch));
    } else if (type == "trident") {
        draw("trident#main", "entity/trident/trident", heading_matrix(p, 0, yaw, pitch + 90.0f));
    } else if (type == "llama_spit") {
        draw("llama_spit#main", "entity/llama/llama_spit", heading_matrix(p, 0.15f, yaw, pitch));
    } else if (type == "leash_knot") {
        draw("leash_knot#main", "entity/lead_knot/lead_knot", mirrored_at(p));
    } else if (type == "wind_charge" || type == "breeze_wind_charge") {
        draw("wind_charge#main", "entity/projectiles/wind_charge", mat4_translation(p[0], p[1], p[2]));
    } else if (type == "wither_skull") {
        const std::string texture =
            entity_data_get_flag(f.entity, 8) ? "entity/wither/wither_invulnerable" : "entity/wither/wither";
        // The heading goes into the pose, in radians, and not into the matrix.
        draw("wither_skull#main", texture, mirrored_at(p),
             wither_skull_pose(pitch * kRadiansPerDegree, yaw * kRadiansPerDegree));
    } else if (type == "shulker_bullet") {
        Mat4 m = mat4_translation(p[0], p[1] + 0.15f, p[2]);
        mat4_then(m, mat4_rotation_y(std::sin(0.1f * t) * 180.0f));
        mat4_then(m, mat4_rotation_x(std::cos(0.1f * t) * 180.0f));
        mat4_then(m, mat4_rotation_z(std::sin(0.15f * t) * 360.0f));
        mat4_then(m, mat4_scaling(-0.5f, -0.5f, 0.5f));
        draw("shulker_bullet#main", "entity/shulker/spark", m);
    } else if (type == "end_crystal") {
        Mat4 m = mat4_translation(p[0], p[1], p[2]);
        mat4_then(m, mat4_scaling(2, 2, 2));
        // Inside the doubling, so this half block lowers the crystal by a whole one.
        mat4_then(m, mat4_translation(0, -0.5f, 0));
        model_render_named(textures, "end_crystal#main", "entity/end_crystal/end_crystal", m, crystal_pose(f.entity, t),
                           kFullBright, out);
    } else if (type == "evoker_fangs") {
        evoker_fangs_render(textures, f, context, out);
    } else {
        return false;
    }
    return true;
}

std::optional<PaintingRef> painting_variant(const Entity& entity) {
    const EntityDataValue* value = entity_data_get(entity, 9);
    const auto* variant = value ? std::get_if<EntityDataValue::PaintingVariant>(&value->value) : nullptr;
    if (!variant) return std::nullopt;
    return variant->painting;
}

// A missing or non-numeric size counts as 1, and fractions are cut, so 2.7 becomes 2. Values below
// 1 can still come out; painting_render raises them.
int32_t painting_number(const JsonValue& data, std::string_view key) {
    const JsonValue& member = data[key];
    if (!member.is_number()) return 1;
    const double v = member.number_or(1);
    // Clamped before the cast: a huge or NaN size from the server is no size at all.
    return std::isnan(v) ? 1 : int32_t(std::clamp(v, -1.0, double(kPaintingMaxBlocks)));
}

void painting_render(EntityTextures& textures, const ObjectFrame& f, const EntityRenderContext& context,
                     std::vector<EntityVertex>& out) {
    const int32_t facing = entity_data_get(f.entity, 8) ? entity_data_get_int(f.entity, 8) : f.entity.spawn_data;
    const std::optional<PaintingRef> variant = painting_variant(f.entity);
    if (!variant) return;
    int32_t width = 1, height = 1;
    std::string asset;
    // An inline variant brings its own size and asset. A registered one is only an id, so without
    // the registry or a matching entry nothing is drawn.
    if (const auto* inline_variant = std::get_if<PaintingRef::Inline>(&variant->value)) {
        width = inline_variant->width;
        height = inline_variant->height;
        asset = inline_variant->asset_id;
    } else {
        if (!context.variants) return;
        const VariantEntry* entry = variant_registry_entry(*context.variants, "painting_variant",
                                                           std::get<PaintingRef::Registered>(variant->value).id);
        if (!entry) return;
        width = painting_number(entry->data, "width");
        height = painting_number(entry->data, "height");
        if (const std::string* id = entry->data["asset_id"].as_string()) asset = *id;
    }
    // Removes the 10 characters of the default namespace; an id in another namespace keeps its
    // prefix.
    if (std::string_view(asset).starts_with("minecraft:")) asset.erase(0, 10);
    PaintingPlacement placement;
    placement.position = f.entity.pos;
    placement.relative = f.position;
    placement.facing = facing;
    // Clamped here for both routes, since inline sizes have not been checked before this point.
    placement.width = std::clamp(width, 1, kPaintingMaxBlocks);
    placement.height = std::clamp(height, 1, kPaintingMaxBlocks);
    paintings_render(textures, placement, asset, context.light_at, out);
}

}  // namespace

// A missing entry, one of another type and an empty stack all give nothing, which lets the caller
// choose a fallback.
std::optional<uint32_t> object_stack_item(const Entity& entity, uint8_t index) {
    const EntityDataValue* value = entity_data_get(entity, index);
    const auto* item = value ? std::get_if<EntityDataValue::Item>(&value->value) : nullptr;
    if (!item || item->stack.empty) return std::nullopt;
    return item->stack.item_id;
}

std::array<float, 3> object_light(const Entity& entity, const EntityRenderContext& context, bool raised) {
    if (!context.light_at) return kFullBright;
    const Vec3d& w = entity.pos;
    return context.light_at(floor_to_i32_saturating(w.x), floor_to_i32_saturating(raised ? w.y + 0.5 : w.y),
                            floor_to_i32_saturating(w.z));
}

Mat4 object_camera_facing(const EntityRenderContext& context) {
    return billboard_rotation(context.camera_yaw, context.camera_pitch);
}

// Only records the item. The seed and copies keep their defaults of 0, as this is not a dropped
// stack.
void object_item_draw(const EntityRenderContext& context, uint32_t item, DisplayContext where, const Mat4& matrix,
                      const std::array<float, 3>& light) {
    if (!context.items) return;
    ItemDraw draw;
    draw.matrix = matrix;
    draw.item_id = item;
    draw.light = light;
    draw.context = where;
    context.items->push_back(draw);
}

bool entities_render_objects(EntityTextures& textures, const Entity& entity, const Vec3& position, EntityTime now,
                             const EntityRenderContext& context, std::vector<EntityVertex>& out) {
    // Age is in ticks at 20 per second, fractions included, so 1.5 s gives 30 and the animations
    // move smoothly between ticks.
    const ObjectFrame f{entity, position, now, entity_seconds_between(entity.spawned_at, now) * 20.0f};
    const std::string& type = entity.type_name;
    for (const ThrownItem& kind : kThrownItems) {
        if (type != kind.type) continue;
        thrown_item_render(kind, f, context);
        return true;
    }
    if (type == "tnt") {
        primed_tnt_render(f, context);
        return true;
    }
    if (type == "falling_block") {
        falling_block_render(f, context);
        return true;
    }
    if (model_object_render(textures, f, context, out)) return true;
    if (type == "text_display" || type == "item_display" || type == "block_display") {
        display_entities_render(entity, position, context);
        return true;
    }
    if (type == "lightning_bolt") {
        // The seed comes from the UUID alone, so it is the same in each frame of one bolt's life.
        if (context.triangle_vertices)
            lightning_bolt_mesh(entity.uuid.most ^ entity.uuid.least, position, *context.triangle_vertices);
        return true;
    }
    if (type == "painting") {
        painting_render(textures, f, context, out);
        return true;
    }
    return entities_render_vehicles(textures, f, context, out);
}
