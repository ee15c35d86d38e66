/*
 * Turns orbs, hooks, fireballs, item frames, minecarts and boats into draws, picked by the
 * entity's type name in entities_render_vehicles. Each renderer builds a matrix from the frame's
 * origin-relative position, reads the entity's synced data by index and looks up light at its
 * block. Quads and vehicle models are appended to the vertex list, while framed items, frame
 * models and cart contents are recorded as item draws through the context. A texture, model or
 * lookup that is missing skips only that piece, and the type still counts as handled.
 */
#include <algorithm>
#include <cmath>

#include "render/entity_objects.h"
#include "render/mat4_ops.h"
#include "render/object_render_utils.h"

namespace {

constexpr float kVehiclePi = 3.14159265f;

struct FramePlacement {
    Vec3 offset;
    float x_degrees, y_degrees;
};

constexpr std::array<FramePlacement, 6> kFramePlacements{{
    {{0, -0.46875f, 0}, 90, 180},
    {{0, 0.46875f, 0}, -90, 180},
    {{0, 0, -0.46875f}, 0, 0},
    {{0, 0, 0.46875f}, 0, 180},
    {{-0.46875f, 0, 0}, 0, 90},
    {{0.46875f, 0, 0}, 0, -90},
}};

// The offset is a height in sixteenths of a block, converted in minecart_render.
struct CartContents {
    std::string_view type;
    std::string_view block;
    int32_t offset;
};

constexpr std::array<CartContents, 6> kCartContents{{
    {"tnt_minecart", "tnt", 6},
    {"chest_minecart", "chest", 6},
    {"hopper_minecart", "hopper", 1},
    {"furnace_minecart", "furnace", 6},
    {"spawner_minecart", "spawner", 6},
    {"command_block_minecart", "command_block", 6},
}};

std::optional<EntityTextureRef> vehicle_texture(EntityTextures& textures, const std::string& path) {
    return entity_texture_lookup(textures, path);
}

void experience_orb_render(EntityTextures& textures, const ObjectFrame& f, const EntityRenderContext& context,
                           std::vector<EntityVertex>& out) {
    const std::optional<EntityTextureRef> texture = vehicle_texture(textures, "entity/experience/experience_orb");
    if (!texture) return;
    const int32_t icon = experience_orb_icon(entity_data_get_int(f.entity, 8));
    // The sheet is a grid of 16-pixel icons, four to a row, on 64 pixels. Icon 6 is column 2, row
    // 1, so u0 is 0.5 and v0 is 0.25.
    const float u0 = float(icon % 4) * 16.0f / 64.0f, v0 = float(icon / 4) * 16.0f / 64.0f;
    const float u1 = u0 + 0.25f, v1 = v0 + 0.25f;
    const float t = f.age_ticks * 0.5f;
    const std::array<float, 3> light = object_light(f.entity, context, false);
    // Red swings between 0 and the full light, blue between 0 and a fifth of it, and green stays
    // steady. The phase of 4.1887903 is two thirds of a turn, so red and blue do not peak
    // together. One cycle takes 4 pi, about 12.6 ticks.
    const std::array<float, 3> tinted{(std::sin(t) + 1.0f) * 0.5f * light[0], light[1],
                                      (std::sin(t + 4.1887903f) + 1.0f) * 0.1f * light[2]};
    const Vec3& p = f.position;
    QuadMapping mapping;
    mapping.matrix = mat4_translation(p[0], p[1] + 0.1f, p[2]);
    mat4_then(mapping.matrix, object_camera_facing(context));
    mat4_then(mapping.matrix, mat4_scaling(0.3f, 0.3f, 0.3f));
    mapping.texture = *texture;
    mapping.colour = object_light_colour(tinted);
    // The quad reaches from a quarter below its origin to three quarters above. The lower corners
    // take v1 because v grows downwards in the image.
    const QuadCorners4 corners{{{-0.5f, -0.25f, u0, v1}, {0.5f, -0.25f, u1, v1}, {0.5f, 0.75f, u1, v0}, {-0.5f, 0.75f, u0, v0}}};
    object_quad_append(object_quad_vertices(corners, mapping), true, out);
}

constexpr QuadCorners4 kUnitCorners{{{0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}}};

using QuadBuilder = std::array<EntityVertex, 4> (*)(const QuadCorners4&, const QuadMapping&);

// One camera-facing unit quad at T(p) S(scale): the fishing hook, lit and centred,
// and the dragon's fireball, white and lowered.
void facing_quad_render(EntityTextures& textures, const std::string& path, float scale, QuadBuilder build,
                        const ObjectFrame& f, const EntityRenderContext& context, std::vector<EntityVertex>& out) {
    const std::optional<EntityTextureRef> texture = vehicle_texture(textures, path);
    if (!texture) return;
    const Vec3& p = f.position;
    QuadMapping mapping;
    // The scale is uniform, so placing it before the camera turn gives the same result as after
    // it.
    mapping.matrix = mat4_translation(p[0], p[1], p[2]);
    mat4_then(mapping.matrix, mat4_scaling(scale, scale, scale));
    mat4_then(mapping.matrix, object_camera_facing(context));
    mapping.texture = *texture;
    mapping.colour = object_light_colour(object_light(f.entity, context, false));
    object_quad_append(build(kUnitCorners, mapping), false, out);
}

// Records up to two item draws, the frame model and the item in it, which share one base matrix.
// Nothing goes to the vertex list, which is why it takes no textures.
void item_frame_render(const ObjectFrame& f, const EntityRenderContext& context) {
    const bool glow = f.entity.type_name == "glow_item_frame";
    // The synced direction wins when it is present; otherwise the value sent with the spawn is
    // used. Either may hold any number, so it is clamped before it indexes the six placements.
    const int32_t direction =
        entity_data_get(f.entity, 8) ? entity_data_get_int(f.entity, 8) : f.entity.spawn_data;
    const FramePlacement& place = kFramePlacements[size_t(std::clamp(direction, 0, 5))];
    const Vec3& p = f.position;
    // The offset is applied before the rotations, so it runs along the world's axes and not the
    // turned frame's.
    Mat4 frame = mat4_translation(p[0] + place.offset[0], p[1] + place.offset[1], p[2] + place.offset[2]);
    mat4_then(frame, mat4_rotation_x(place.x_degrees));
    mat4_then(frame, mat4_rotation_y(place.y_degrees));

    const std::optional<uint32_t> item = object_stack_item(f.entity, 9);
    // A filled map only selects the map variant of the frame model; the function returns before
    // the item draw for it.
    const bool map = item && item_is_filled_map(*item, context.item_name);
    // An invisible frame loses its model but still shows its item.
    const bool invisible = entity_data_has_bits(f.entity, 0, 0x20);
    const std::array<float, 3> light = object_light(f.entity, context, false);
    if (!invisible && context.frame_model_id && context.items) {
        std::string path = glow ? "block/glow_item_frame" : "block/item_frame";
        if (map) path += "_map";
        if (const std::optional<uint32_t> model = context.frame_model_id(path)) {
            ItemDraw draw;
            draw.matrix = frame;
            draw.light = light;
            draw.context = kNoDisplayTransform;
            draw.model_entry = *model;
            context.items->push_back(draw);
        }
    }
    if (!item || map) return;
    // Each turn is 45 degrees: 11 turns leave 3, or 135 degrees. A value of -1 stays -1 and gives
    // -45, the same as 7 turns.
    const int32_t turns = entity_data_get_int(f.entity, 10);
    Mat4 m = frame;
    // Without the frame model the item moves a sixteenth further along the frame's own z axis, 0.5
    // instead of 0.4375.
    mat4_then(m, mat4_translation(0, 0, invisible ? 0.5f : 0.4375f));
    // Rotations repeat every eight turns; the remainder keeps the angle exact for any value.
    mat4_then(m, mat4_rotation_z(float(turns % 8) * 45.0f));
    mat4_then(m, mat4_scaling(0.5f, 0.5f, 0.5f));
    // Items in glowing frames ignore the block's light and are drawn at full white.
    object_item_draw(context, *item, DisplayContext::Fixed, m, glow ? std::array<float, 3>{1, 1, 1} : light);
}

bool is_minecart(std::string_view type) { return type == "minecart" || type.ends_with("_minecart"); }

// Draws the block carried in the cart, if there is one, and then the cart itself. Both start from
// the same matrix, so they move and tilt together.
void minecart_render(EntityTextures& textures, const ObjectFrame& f, const EntityRenderContext& context,
                     std::vector<EntityVertex>& out) {
    const Vec3 jitter = minecart_jitter(f.entity.id);
    const Vec3& p = f.position;
    Mat4 cart = mat4_translation(p[0] + jitter[0], p[1] + jitter[1] + 0.375f, p[2] + jitter[2]);
    mat4_then(cart, mat4_rotation_y(180.0f - f.entity.body_yaw));
    mat4_then(cart, mat4_rotation_z(-f.entity.pitch));
    const std::array<float, 3> light = object_light(f.entity, context, true);

    std::optional<uint32_t> block;
    int32_t offset = 6;
    // A non-zero custom block replaces the contents implied by the type, and its height comes from
    // index 12 when that is set, else stays 6. With zero, the table decides; a plain minecart
    // matches no row and stays empty.
    const int32_t custom = entity_data_get_int(f.entity, 11);
    if (custom != 0) {
        block = context.block_item_id ? context.block_item_id(custom) : std::nullopt;
        if (entity_data_get(f.entity, 12)) offset = entity_data_get_int(f.entity, 12);
    } else {
        for (const CartContents& contents : kCartContents) {
            if (f.entity.type_name != contents.type) continue;
            block = context.item_id_by_name ? context.item_id_by_name(contents.block) : std::nullopt;
            offset = contents.offset;
        }
    }
    if (block) {
        Mat4 m = cart;
        mat4_then(m, mat4_scaling(0.75f, 0.75f, 0.75f));
        // Offset 6 gives (6 - 8) / 16 + 0.5 = 0.375, and the hopper's 1 gives 0.0625. The shift is
        // inside the 0.75 scale, so 0.375 lifts the block by 0.28125.
        mat4_then(m, mat4_translation(0, float((double(offset) - 8.0) / 16.0 + 0.5), 0));
        mat4_then(m, mat4_rotation_y(90));
        object_item_draw(context, *block, kNoDisplayTransform, m, light);
    }
    // The x and y flip belongs to the entity model only, so it goes on a copy after the block has
    // used the unflipped matrix.
    Mat4 body = cart;
    mat4_then(body, mat4_scaling(-1, -1, 1));
    model_render_named(textures, "minecart#main", "entity/minecart/minecart", body, no_pose(), light, out);
}

bool is_boat(std::string_view type) { return type.ends_with("_boat") || type.ends_with("_raft"); }

void boat_render(EntityTextures& textures, const ObjectFrame& f, const EntityRenderContext& context,
                 std::vector<EntityVertex>& out) {
    auto [wood, kind] = boat_wood_and_kind(f.entity.type_name);
    // A paddle turns only while its flag is set, one full turn every 16 ticks; otherwise it rests
    // at angle 0.
    const float left = entity_data_get_flag(f.entity, 11) ? f.age_ticks * kVehiclePi / 8.0f : 0.0f;
    const float right = entity_data_get_flag(f.entity, 12) ? f.age_ticks * kVehiclePi / 8.0f : 0.0f;
    // "oak_boat" gives the layer "boat/oak#main" and the texture "entity/boat/oak".
    const std::string layer = kind + "/" + wood + "#main";
    const std::string texture = "entity/" + kind + "/" + wood;
    const Vec3& p = f.position;
    Mat4 m = mat4_translation(p[0], p[1] + 0.375f, p[2]);
    mat4_then(m, mat4_rotation_y(180.0f - f.entity.body_yaw));
    mat4_then(m, mat4_scaling(-1, -1, 1));
    mat4_then(m, mat4_rotation_y(90));
    model_render_named(textures, layer, texture, m, boat_paddle_pose(left, right, kind, wood),
                       object_light(f.entity, context, true), out);
}

}  // namespace

Vec3 minecart_jitter(int32_t network_id) {
    const uint32_t n = uint32_t(network_id);
    // The arithmetic is unsigned so that it wraps instead of overflowing. The result depends on
    // the id alone, so a cart keeps its offset from frame to frame.
    const uint32_t h = n * 0xEC9E3F2Fu + n * n * 0xE2B8D1A1u;
    Vec3 out{};
    for (size_t i = 0; i < 3; ++i) {
        // Each axis takes three bits, from 16, 20 and 24 upwards. The values 0 to 7 map to
        // -0.00175 to 0.00175; id 0 hashes to 0 and gets -0.00175 on each axis.
        const uint32_t bits = (h >> (16 + 4 * i)) & 7u;
        out[i] = ((float(bits) + 0.5f) * 0.125f - 0.5f) * 0.004f;
    }
    return out;
}

std::pair<std::string, std::string> boat_wood_and_kind(std::string_view type) {
    const bool chest = type.ends_with("_chest_boat") || type.ends_with("_chest_raft");
    std::string_view wood = type;
    // The vehicle suffixes must go before "_chest": "bamboo_chest_raft" becomes "bamboo_chest" and
    // then "bamboo".
    for (std::string_view suffix : {"_boat", "_raft", "_chest"})
        while (wood.ends_with(suffix)) wood.remove_suffix(suffix.size());
    // Rafts share the boat kinds, so the kind never says "raft".
    return {std::string(wood), chest ? "chest_boat" : "boat"};
}

bool entities_render_vehicles(EntityTextures& textures, const ObjectFrame& f, const EntityRenderContext& context,
                              std::vector<EntityVertex>& out) {
    const std::string& type = f.entity.type_name;
    if (type == "experience_orb") experience_orb_render(textures, f, context, out);
    else if (type == "fishing_bobber")
        facing_quad_render(textures, "entity/fishing/fishing_hook", 0.5f, object_quad_vertices_centered, f, context, out);
    else if (type == "dragon_fireball")
        facing_quad_render(textures, "entity/enderdragon/dragon_fireball", 2, object_quad_vertices_low, f, context, out);
    else if (type == "item_frame" || type == "glow_item_frame") item_frame_render(f, context);
    else if (is_minecart(type)) minecart_render(textures, f, context, out);
    else if (is_boat(type)) boat_render(textures, f, context, out);
    else return false;
    // Reached even when a renderer drew nothing, so a known type is not offered to another
    // renderer.
    return true;
}
