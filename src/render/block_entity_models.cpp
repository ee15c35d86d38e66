/*
 * Places and poses the models of heads, bells, books and decorated pots. A draw function needs its
 * model and main texture before it emits anything; it builds a matrix from d.base and the block's
 * properties, then gives model_render a callback that answers with a pose for the parts it knows
 * by name. The helpers that choose paths, places and angles work from their arguments alone.
 * Running animations are looked up in BlockEntityState by block position, with the partial tick
 * added so that motion stays smooth between ticks.
 */
#include "render/block_entity_models.h"

#include <array>
#include <cmath>

#include "render/block_entity_draw.h"
#include "render/mat4_ops.h"
#include "render/model_store.h"

namespace {

constexpr float kBookPi = 3.1415927f;
constexpr std::array<const char*, 4> kPotSides{"back", "left", "right", "front"};

// The matrix of a rotation given its cosine and sine, for the fixed tilts the game
// writes out as constants.
Mat4 rotation_z_of(float c, float s) { return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Angles are about y, with a as half the opening. A flipping page goes from a at flip 0 to -a at
// flip 1, from the left pages to the right ones: with a = 1.5, flips 0.1 and 0.9 give 1.2 and
// -1.2. The values are captured by copy because the callback outlives this call.
PoseCallback book_pose(BookPoseValues values) {
    return [values](std::string_view part) -> std::optional<PartPose> {
        const float a = values.open;
        float y = 0, px = 0;
        if (part == "left_lid") y = a + kBookPi;
        else if (part == "right_lid") y = -a;
        else if (part == "left_pages") y = a, px = std::sin(a);
        else if (part == "right_pages") y = -a, px = std::sin(a);
        else if (part == "flip_page1") y = a - 2 * a * values.flip1, px = std::sin(a);
        else if (part == "flip_page2") y = a - 2 * a * values.flip2, px = std::sin(a);
        else return std::nullopt;
        PartPose pose{Vec3{0, y, 0}};
        pose.offset = {px, 0, 0};
        return pose;
    };
}

bool draw_book(const BlockEntityDraw& d, const Mat4& m, BookPoseValues values) {
    const ModelLayer* model = model_layer_get("book#main");
    const auto texture = d.texture("entity/enchantment/enchanting_table_book");
    if (!model || !texture) return false;
    model_render(*model, m, book_pose(values), texture->layer, texture->extent, d.colour, d.vertices);
    return true;
}

// Keeps the fraction of the sum and stretches it past both ends before clamping, so a page rests
// at 0 below 0.1875 and at 1 above 0.8125. With flip 0, the shifts 0.25 and 0.75 give 0.1 and 0.9,
// the fixed flips of the lectern's book.
float page_flip(float flip, float shift) {
    const float v = flip + shift;
    return std::clamp((v - std::floor(v)) * 1.6f - 0.3f, 0.0f, 1.0f);
}

}  // namespace

SkullLook skull_look(std::string_view head) {
    if (head == "skeleton") return {"entity/skeleton/skeleton", "skeleton_skull#main"};
    if (head == "wither_skeleton") return {"entity/skeleton/wither_skeleton", "wither_skeleton_skull#main"};
    if (head == "zombie") return {"entity/zombie/zombie", "zombie_head#main"};
    if (head == "creeper") return {"entity/creeper/creeper", "creeper_head#main"};
    if (head == "dragon") return {"entity/enderdragon/dragon", "dragon_skull#main"};
    if (head == "piglin") return {"entity/piglin/piglin", "piglin_head#main"};
    // Any other name, known or not, is drawn as a player head with this one skin.
    return {"entity/player/wide/steve", "player_head#main"};
}

// Moves the head a quarter block away from the side it faces, against the wall behind it: facing
// north, towards -z, puts it at z 0.75. A missing or unlisted facing stays in the middle with
// east's angle.
WallHeadPlace wall_head_place(std::optional<std::string_view> facing) {
    if (facing == "north") return {0.5f, 0.75f, 0};
    if (facing == "south") return {0.5f, 0.25f, -3.1415927f};
    if (facing == "west") return {0.75f, 0.5f, -4.712389f};
    if (facing == "east") return {0.25f, 0.5f, -1.5707964f};
    return {0.5f, 0.5f, -1.5707964f};
}

// "minecraft:angler_pottery_sherd" gives "entity/decorated_pot/angler_pottery_pattern". An item
// without the sherd suffix, such as a brick, gives none, and the caller then uses the plain side.
std::optional<std::string> pot_side_pattern(const JsonValue* data, std::string_view side) {
    if (!data) return std::nullopt;
    const JsonValue& sherds = (*data)["sherds"];
    if (!sherds.is_object()) return std::nullopt;
    const JsonValue& entry = sherds[side];
    const std::string* id = entry.as_string();
    if (!id && entry.is_object()) id = entry["id"].as_string();
    if (!id) return std::nullopt;
    std::string_view rest = *id;
    constexpr std::string_view prefix = "minecraft:", suffix = "_pottery_sherd";
    if (rest.size() > prefix.size() && rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
    if (rest.size() < suffix.size() || !rest.ends_with(suffix)) return std::nullopt;
    rest.remove_suffix(suffix.size());
    return "entity/decorated_pot/" + std::string(rest) + "_pottery_pattern";
}

BellSwing bell_swing(std::optional<std::string_view> direction, float ticks) {
    // A sine whose divisor grows by one every three ticks, so the swing dies down. At 5 ticks it
    // is about 1.0 / 5.67 = 0.176 radians, which the direction then puts on x or z with its sign.
    const float s = std::sin(ticks / 3.1415927f) / (4.0f + ticks / 3.0f);
    if (direction == "north") return {-s, 0};
    if (direction == "south") return {s, 0};
    if (direction == "east") return {0, -s};
    if (direction == "west") return {0, s};
    return {};
}

void draw_bell(const BlockEntityDraw& d) {
    const ModelLayer* model = model_layer_get("bell#main");
    const auto texture = d.texture("entity/bell/bell_body");
    if (!model || !texture) return;
    BellSwing swing;
    // A bell with no entry keeps the default swing; only one that was struck needs a record.
    if (const auto found = d.state.bells.find(d.position); found != d.state.bells.end())
        swing = bell_swing(found->second.direction, found->second.ticks + d.frame.partial_tick);
    const PoseCallback bell_body_pose = [swing](std::string_view part) -> std::optional<PartPose> {
        if (part != "bell_body") return std::nullopt;
        return PartPose{Vec3{swing.x, 0, swing.z}};
    };
    model_render(*model, d.base, bell_body_pose, texture->layer, texture->extent, d.colour, d.vertices);
}

void draw_skull(const BlockEntityDraw& d, std::string_view head, bool wall) {
    const SkullLook look = skull_look(head);
    const ModelLayer* model = model_layer_get(look.model);
    const auto texture = d.texture(look.texture);
    if (!model || !texture) return;
    Mat4 m = d.base;
    if (wall) {
        const WallHeadPlace place = wall_head_place(d.property("facing"));
        mat4_chain(m, mat4_translation(place.x, 0.25f, place.z));
        mat4_chain(m, mat4_rotation_y_radians(place.angle));
    } else {
        mat4_chain(m, mat4_translation(0.5f, 0, 0.5f));
        mat4_chain(m, mat4_rotation_y_radians(block_rotation_angle(d.property("rotation"))));
    }
    // Negating x and y is a half turn about z, which sets the head upright without mirroring it.
    mat4_chain(m, mat4_scaling(-1, -1, 1));
    const PoseCallback skull_pose = [](std::string_view part) -> std::optional<PartPose> {
        if (part == "jaw") return PartPose{Vec3{0.2f, 0, 0}};
        if (part == "right_ear") return PartPose{Vec3{0, 0, 0.7f}};
        if (part == "left_ear") return PartPose{Vec3{0, 0, -0.7f}};
        return std::nullopt;
    };
    model_render(*model, m, skull_pose, texture->layer, texture->extent, d.colour, d.vertices);
}

void draw_enchanting_book(const BlockEntityDraw& d) {
    if (!model_layer_exists("book#main") || !d.texture("entity/enchantment/enchanting_table_book")) return;
    const BookState& book = d.state.books[d.position];
    const float f = d.frame.partial_tick;
    const float t = book.time + f;
    const float flip = block_entity_lerp(book.previous_flip, book.flip, f);
    const float open = block_entity_lerp(book.previous_open, book.open, f);
    // The two angles are not interpolated directly: 3.1 and -3.1 are almost the same direction yet
    // 6.2 apart, and the book would spin the long way round.
    const float turn = block_entity_wrap_angle(book.rotation - book.previous_rotation);
    const float angle = book.previous_rotation + turn * f;
    Mat4 m = d.base;
    mat4_chain(m, mat4_translation(0.5f, 0.75f, 0.5f));
    // The book bobs by 0.01 either side of 0.85 above the block's floor.
    mat4_chain(m, mat4_translation(0, 0.1f + std::sin(t * 0.1f) * 0.01f, 0));
    mat4_chain(m, mat4_rotation_y_radians(-angle));
    // Cosine and sine of 80 degrees.
    mat4_chain(m, rotation_z_of(0.17364822f, 0.9848077f));
    // The opening breathes between 1.15 and 1.35 radians, scaled by open, so a closed book does
    // not move.
    const BookPoseValues values{(std::sin(t * 0.02f) * 0.1f + 1.25f) * open, page_flip(flip, 0.25f),
                                page_flip(flip, 0.75f)};
    draw_book(d, m, values);
}

void draw_lectern_book(const BlockEntityDraw& d) {
    // A missing property also compares unequal, so it counts as no book.
    if (d.property("has_book") != "true") return;
    const std::optional<std::string_view> facing = d.property("facing");
    // The starting value serves west and any facing not listed below.
    float angle = -3.1415927f;
    if (facing == "north") angle = -4.712389f;
    else if (facing == "east") angle = 0;
    else if (facing == "south") angle = -1.5707964f;
    Mat4 m = d.base;
    mat4_chain(m, mat4_translation(0.5f, 1.0625f, 0.5f));
    mat4_chain(m, mat4_rotation_y_radians(angle));
    mat4_chain(m, rotation_z_of(0.38268343f, 0.9238795f));
    // Comes after the 67.5 degree tilt, so the shift follows the book's own slant instead of going
    // straight down.
    mat4_chain(m, mat4_translation(0, -0.125f, 0));
    draw_book(d, m, BookPoseValues{1.5f, 0.1f, 0.9f});
}

void draw_decorated_pot(const BlockEntityDraw& d) {
    const ModelLayer* base_model = model_layer_get("decorated_pot_base#main");
    const ModelLayer* sides_model = model_layer_get("decorated_pot_sides#main");
    const auto base_texture = d.texture("entity/decorated_pot/decorated_pot_base");
    if (!base_model || !sides_model || !base_texture) return;
    const std::optional<std::string_view> facing = d.property("facing");
    float degrees = 0;
    if (facing == "north") degrees = 180;
    else if (facing == "west") degrees = 90;
    else if (facing == "east") degrees = 270;
    Mat4 p = d.base;
    mat4_chain(p, mat4_translation(0.5f, 0.5f, 0.5f));
    // Turns about the block's centre. South, or no facing, leaves degrees at 0 and gives a half
    // turn, while north gives none.
    mat4_chain(p, mat4_rotation_y_radians((180.0f - degrees) * 0.017453292f));
    mat4_chain(p, mat4_translation(-0.5f, -0.5f, -0.5f));
    const auto found = d.state.pot_wobbles.find(d.position);
    const double elapsed = found == d.state.pot_wobbles.end() ? -1.0 : d.state.time - found->second.start;
    // Only the first ten ticks move the pot; anything else (a start far off) stays still
    // and out of the f32 range the angles are worked in.
    if (elapsed >= 0 && elapsed <= 11) {
        const float e = float(elapsed) + d.frame.partial_tick;
        if (found->second.style == 1) {
            // This style twists the pot about its vertical axis for 10 ticks, fading as u grows:
            // at tick 5 the angle is 0.125 * 0.5 = 0.0625 radians. It is zero at both ends, so the
            // pot neither jumps at the start nor at the stop.
            const float u = e / 10.0f;
            if (u >= 0 && u <= 1) {
                mat4_chain(p, mat4_translation(0.5f, 0, 0.5f));
                mat4_chain(p, mat4_rotation_y_radians(std::sin(-3.0f * 3.1415927f * u) * 0.125f * (1 - u)));
                mat4_chain(p, mat4_translation(-0.5f, 0, -0.5f));
            }
        } else {
            // Any other style rocks for 7 ticks about x and z, with the pivot at the centre of the
            // floor so that the foot stays put. Both angles are zero at u = 0 and u = 1.
            const float u = e / 7.0f;
            if (u >= 0 && u <= 1) {
                const float g = u * 6.2831855f;
                mat4_chain(p, mat4_translation(0.5f, 0, 0.5f));
                mat4_chain(p, mat4_rotation_x_radians(-1.5f * (std::cos(g) + 0.5f) * std::sin(g / 2) / 64.0f));
                mat4_chain(p, mat4_translation(-0.5f, 0, -0.5f));
                mat4_chain(p, mat4_translation(0.5f, 0, 0.5f));
                mat4_chain(p, mat4_rotation_z_radians(std::sin(g) / 64.0f));
                mat4_chain(p, mat4_translation(-0.5f, 0, -0.5f));
            }
        }
    }
    model_render(*base_model, p, nullptr, base_texture->layer, base_texture->extent, d.colour, d.vertices);
    const JsonValue* data = d.data();
    // The sides share one model but may each have their own texture, so the model is drawn once
    // per side with the other three hidden. A pattern whose texture is not found falls back to the
    // plain side, just like a side without a sherd.
    for (const char* side : kPotSides) {
        std::optional<EntityTextureRef> texture;
        if (const auto pattern = pot_side_pattern(data, side)) texture = d.texture(*pattern);
        if (!texture) texture = d.texture("entity/decorated_pot/decorated_pot_side");
        if (!texture) continue;
        const std::string_view shown = side;
        const PoseCallback pot_side_pose = [shown](std::string_view part) -> std::optional<PartPose> {
            if (part == "root" || part == shown) return std::nullopt;
            PartPose hidden;
            hidden.visible = false;
            return hidden;
        };
        model_render(*sides_model, p, pot_side_pose, texture->layer, texture->extent, d.colour, d.vertices);
    }
}
