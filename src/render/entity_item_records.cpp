/*
 * Records which items an entity shows and where, as ItemDraw entries appended to the caller's
 * list; no vertices are made here. Dropped stacks get a matrix from their seed and age, held items
 * hang from the posed arms, and a few mobs carry blocks fixed to their body or head. In each chain
 * of matrices the last one acts on the model first. A missing item, lookup or model part leaves
 * out the draws that depend on it.
 */
#include <cmath>

#include "render/entity_items.h"
#include "render/mat4_ops.h"

namespace {

constexpr float kItemPi = 3.1415927f;

// Column-major: a positive angle takes x towards -z. The angle is in radians, unlike that of the
// mat4_rotation functions.
Mat4 item_turn_y_radians(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// Exact quarter and half turns: the sines of the degree forms are not quite 0 and 1.
constexpr Mat4 kItemHalfTurnY{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
constexpr Mat4 kItemMinusQuarterX{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};  // y to -z
constexpr Mat4 kItemQuarterX{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};        // y to z

// Takes the first matrix by value, so the caller's matrix stays as it was.
Mat4 item_times(Mat4 m, std::initializer_list<Mat4> then) {
    for (const Mat4& next : then) mat4_then(m, next);
    return m;
}

struct HandSlot {
    size_t slot;
    std::string_view part;
    float side;
};
// Equipment slot 0 goes to the right arm and slot 1 to the left; side is the sign of the sideways
// offset.
constexpr std::array<HandSlot, 2> kHandSlots{{{0, "right_arm", 1}, {1, "left_arm", -1}}};

void item_record(std::vector<ItemDraw>& out, const Mat4& matrix, uint32_t item, const std::array<float, 3>& light,
                 DisplayContext context) {
    ItemDraw draw;
    draw.matrix = matrix;
    draw.item_id = item;
    draw.light = light;
    draw.copies = context == kNoDisplayTransform ? 0 : 1;
    draw.context = context;
    out.push_back(draw);
}

}  // namespace

// Counts of 16, 17 and 64 show 2, 3 and 5 copies; zero or a negative count still shows one.
uint32_t dropped_item_copies(int32_t count) {
    if (count > 48) return 5;
    if (count > 32) return 4;
    if (count > 16) return 3;
    if (count > 1) return 2;
    return 1;
}

Mat4 dropped_item_matrix(const Vec3& p, uint64_t seed, float age_ticks, bool item_physics) {
    // The seed gives a stack its own starting angle, so neighbouring stacks do not turn in step: a
    // remainder of 2500 is a quarter turn.
    const float angle = float(seed % 10000) / 10000.0f * kItemPi * 2.0f;
    // With item physics the model is tipped flat near the ground and the age is ignored, so it
    // neither bobs nor spins.
    if (item_physics)
        return item_times(mat4_translation(p[0], p[1] + 0.03f, p[2]),
                          {item_turn_y_radians(angle), kItemQuarterX, mat4_translation(0, -0.13f, 0)});
    // An age that is not a number would spread through the whole matrix; such an item
    // is drawn as if it had just appeared.
    const float t = std::isfinite(age_ticks) ? age_ticks : 0.0f;
    // The height stays between 0 and 0.2 blocks and repeats about every 63 ticks; the spin below
    // takes about 126 ticks for a full turn.
    const float bob = std::sin(angle + t / 10.0f) * 0.1f + 0.1f;
    return item_times(mat4_translation(p[0], p[1] + bob, p[2]), {item_turn_y_radians(angle + t / 20.0f)});
}

void dropped_item_record(const Entity& entity, const Vec3& position, float age_ticks, bool item_physics,
                         const std::array<float, 3>& light, std::vector<ItemDraw>& out) {
    const EntityDataValue* value = entity_data_get(entity, 8);
    const auto* item = value ? std::get_if<EntityDataValue::Item>(&value->value) : nullptr;
    if (!item || item->stack.empty) return;
    ItemDraw draw;
    // One seed serves both the starting angle and the scatter of the copies, so a stack looks the
    // same from frame to frame.
    draw.seed = entity.uuid.least;
    draw.matrix = dropped_item_matrix(position, draw.seed, age_ticks, item_physics);
    draw.item_id = item->stack.item_id;
    draw.light = light;
    draw.copies = dropped_item_copies(item->stack.count);
    // entity_items_mesh spreads out copies for this context alone; under another one the count
    // would have no effect.
    draw.context = DisplayContext::Ground;
    out.push_back(draw);
}

void held_items_record(const Entity& entity, const EntityItemInputs& in, std::vector<ItemDraw>& out) {
    if (!in.first || !in.pose_map || in.pose_map->parts.empty()) return;
    for (const HandSlot& hand : kHandSlots) {
        const ItemStack& stack = entity.equipment[hand.slot];
        if (stack.empty) continue;
        const auto part = in.pose_map->parts.find(hand.part);
        // An arm hidden by the pose hides its item as well.
        if (part == in.pose_map->parts.end() || !part->second.visible) continue;
        const std::optional<Mat4> arm = model_part_locate(in.first->root, in.matrix, in.pose, hand.part);
        if (!arm) continue;
        const float side = in.baby ? 0.0f : hand.side;
        const float y = in.baby ? 0.0625f : 0.125f, z = in.baby ? -0.28125f : -0.625f;
        // Seen through the two turns, an adult's right-hand offset (0.0625, 0.125, -0.625) lands
        // at (-0.0625, 0.625, -0.125) in the arm's space, so the item sits 0.625 along the arm. A
        // baby's item is centred on the arm and closer to its origin.
        const Mat4 m =
            item_times(*arm, {kItemMinusQuarterX, kItemHalfTurnY, mat4_translation(side / 16.0f, y, z)});
        item_record(out, m, stack.item_id, in.light, DisplayContext::ThirdPersonRightHand);
    }
}

// Draws the item twice, turned 45 degrees either way about y, so the two flat planes cross at
// right angles.
void item_cross_pair(const std::array<float, 3>& light, uint32_t item_id, std::vector<ItemDraw>& out,
                     const Mat4& matrix) {
    constexpr float h = 0.70710677f;
    item_record(out, item_times(matrix, {Mat4{h, 0, -h, 0, 0, 1, 0, 0, h, 0, h, 0, 0, 0, 0, 1}}), item_id, light,
                kNoDisplayTransform);
    item_record(out, item_times(matrix, {Mat4{h, 0, h, 0, 0, 1, 0, 0, -h, 0, h, 0, 0, 0, 0, 1}}), item_id, light,
                kNoDisplayTransform);
}

void carried_blocks_record(const Entity& entity, const EntityItemInputs& in, const ItemIdByName& item_id_by_name,
                           const BlockItemLookup& block_item_id, std::vector<ItemDraw>& out) {
    const auto named = [&item_id_by_name](std::string_view name) -> std::optional<uint32_t> {
        return item_id_by_name ? item_id_by_name(name) : std::nullopt;
    };
    const auto head = [&in]() -> std::optional<Mat4> {
        return in.first ? model_part_locate(in.first->root, in.matrix, in.pose, "head") : std::nullopt;
    };
    const Mat4& m = in.matrix;
    if (entity.type_name == "enderman") {
        const int32_t state = entity_data_get_int(entity, 16);
        // State 0 means nothing is carried.
        if (state == 0 || !block_item_id) return;
        const std::optional<uint32_t> item = block_item_id(state);
        if (!item) return;
        // The two inner shifts cancel sideways: the model's origin goes to (0.5, 0.5, 0.5), then
        // through the turn and scale to (-0.25, -0.25, -0.25), and the next shift brings it to (0,
        // -0.0625, 0). The 45 degree turn therefore spins the block about its own middle.
        item_record(out,
                    item_times(m, {mat4_translation(0, 0.6875f, -0.75f), mat4_rotation_x(20), mat4_rotation_y(45),
                                   mat4_translation(0.25f, 0.1875f, 0.25f), mat4_scaling(-0.5f, -0.5f, 0.5f),
                                   mat4_rotation_y(90), mat4_translation(0.5f, 0.5f, 0.5f)}),
                    *item, in.light, kNoDisplayTransform);
    } else if (entity.type_name == "mooshroom" && !in.baby) {
        const std::optional<uint32_t> item =
            named(entity_data_get_int(entity, 18) == 1 ? "brown_mushroom" : "red_mushroom");
        if (!item) return;
        const Mat4 flip = mat4_scaling(-1, -1, 1);
        const Mat4 back = mat4_translation(0.2f, -0.35f, 0.5f);
        // Two pairs stand on the back, placed from the entity's matrix. The third follows the head
        // and is left out when the model has no such part.
        item_cross_pair(in.light, *item, out, item_times(m, {back, mat4_rotation_y(-48), flip}));
        item_cross_pair(in.light, *item, out,
                        item_times(m, {back, mat4_rotation_y(42), mat4_translation(0.1f, 0, -0.6f),
                                       mat4_rotation_y(-48), flip}));
        if (const std::optional<Mat4> h = head())
            item_cross_pair(in.light, *item, out,
                            item_times(*h, {mat4_translation(0, -0.7f, -0.2f), mat4_rotation_y(-78), flip}));
    } else if (entity.type_name == "snow_golem") {
        // An absent field counts as wearing the pumpkin; it is hidden when the field is present
        // with bit 0x10 clear.
        if (entity_data_get(entity, 16) && (entity_data_get_int(entity, 16) & 0x10) == 0) return;
        const std::optional<uint32_t> item = named("carved_pumpkin");
        if (!item) return;
        const std::optional<Mat4> h = head();
        if (!h) return;
        item_record(out,
                    item_times(*h, {mat4_translation(0, -0.34375f, 0), kItemHalfTurnY,
                                    mat4_scaling(0.625f, -0.625f, -0.625f)}),
                    *item, in.light, kNoDisplayTransform);
    }
}
