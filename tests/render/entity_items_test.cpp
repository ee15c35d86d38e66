// Items on entities on the CPU: what the entity pass records for dropped stacks, held
// items, mushrooms, pumpkins and carried blocks, and how the records become the
// triangles of the items in the world.
#include "render/entity_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "render/entity_pass.h"
#include "render/mat4_ops.h"
#include "render/mob_appearance.h"
#include "render/model_store.h"
#include "render/player_models.h"

namespace {

// The store's clock stands still at 100 seconds, counted in nanoseconds. ItemPass::add spawns its
// entities one second before that, so their age is exactly 20 ticks and the bobbing can be worked
// out by hand.
constexpr EntityTime kNow = 100'000'000'000ull;
constexpr EntityTime kSecond = 1'000'000'000ull;
// These serve as item ids and, for the first three, as indexes into the model entries too, so the
// order of the entries in item_fixture has to match them.
constexpr uint32_t kFlat = 0, kBlock = 1, kShield = 2, kNoModel = 3;

// Item 0 a flat sprite, 1 a one-quad block model, 2 an entity model, 3 without a model.
ItemTable item_fixture() {
    ItemTable t;
    ItemModelEntry flat;
    flat.kind = ItemModelKind::Layers;
    flat.layers = {ItemLayer{0, {1, 1, 1}}};
    ItemModelEntry block;
    block.kind = ItemModelKind::Quads;
    ItemQuad quad;
    // Four corners in the plane z = 1. The quad becomes two triangles, so one copy of the block is
    // 6 vertices, against 36 for the flat item.
    quad.positions = {{{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}}};
    quad.uvs = {{{0, 0}, {0, 16}, {16, 16}, {16, 0}}};
    block.quads = {quad};
    ItemModelEntry shield;
    shield.kind = ItemModelKind::Entity;
    shield.model_key = "shield#main";
    shield.texture_path = "entity/shield_base_nopattern";
    t.models.entries = {flat, block, shield};
    // Four items but only three models: the loop below leaves entry 3 with its default model
    // value, which has to mean "no model". Id 4 is the first one beyond the table.
    t.entries.resize(4);
    for (uint16_t i = 0; i < 3; ++i) t.entries[i].model = i;
    return t;
}

HandResources hand_fixture() {
    HandResources hand;
    SpriteMask mask{};
    mask[0] = true;  // one solid pixel: two faces and four sides
    // One mask, at index 0, the same number that the flat model's layer carries.
    hand.sprite_masks = {mask};
    return hand;
}

size_t mesh_vertices(const ItemTable& items, const ItemDraw& draw, HandResources& hand) {
    EntityTextures textures = entity_textures_new();
    std::vector<EntityVertex> vertices;
    // Emptied first, so that the returned count belongs to this draw alone. The vertices stay in
    // the list afterwards, and callers read their positions from it.
    hand.world_vertices.clear();
    entity_items_mesh(items, std::span(&draw, 1), &hand, textures, vertices);
    return hand.world_vertices.size() / kHandVertexFloats;
}

// The mean of one float over a run of vertices. Axes 0, 1 and 2 are x, y and z; the run must lie
// inside the list and must not be empty, since the sum is divided by its length.
float mean_of(const std::vector<float>& v, size_t first_vertex, size_t count, size_t axis) {
    float sum = 0;
    for (size_t i = first_vertex; i < first_vertex + count; ++i) sum += v[i * kHandVertexFloats + axis];
    return sum / float(count);
}

// The cases sit on both sides of each step: a second copy appears from 2, a third from 17, a
// fourth from 33 and a fifth from 49. Zero and negative counts still show one item, and the
// largest count stays at five.
TEST(EntityItems, DroppedStackCountsGiveTheirCopies) {
    const std::vector<std::pair<int32_t, uint32_t>> cases{
        {1, 1},  {2, 2},  {16, 2}, {17, 3}, {32, 3}, {33, 4},
        {48, 4}, {49, 5}, {64, 5}, {0, 1},  {-1, 1}, {std::numeric_limits<int32_t>::max(), 5},
        {std::numeric_limits<int32_t>::min(), 1}};
    for (const auto& [count, copies] : cases) EXPECT_EQ(dropped_item_copies(count), copies) << count;
}

// Copies follow one another in the vertex list, each as long as a single copy, so copy i starts at
// i times that length. Where a copy lands may depend on the seed but not on the frame, otherwise a
// heap would jitter while it lies there.
TEST(EntityItems, FlatCopiesFanOutAndBlockCopiesHeapUpTheSameEveryFrame) {
    const ItemTable items = item_fixture();
    HandResources hand = hand_fixture();
    ItemDraw one;
    one.matrix = mat4_identity();
    one.context = DisplayContext::Ground;
    one.copies = 1;
    one.seed = 0x1234'5678'9ABC'DEF0ull;
    const size_t flat_copy = mesh_vertices(items, one, hand);
    EXPECT_EQ(flat_copy, 6u * 6u);  // front, back and the pixel's four sides
    one.item_id = kBlock;
    const size_t block_copy = mesh_vertices(items, one, hand);
    EXPECT_EQ(block_copy, 6u);

    for (uint32_t copies : {3u, 4u, 5u}) {
        ItemDraw flat = one;
        flat.item_id = kFlat;
        flat.copies = copies;
        ASSERT_EQ(mesh_vertices(items, flat, hand), copies * flat_copy);
        const std::vector<float> first = hand.world_vertices;
        mesh_vertices(items, flat, hand);
        EXPECT_EQ(hand.world_vertices, first) << "the same heap every frame";
        // Copy i sits (i - (copies - 1) / 2) x 1.5 x 1/16 along z, shifted at most
        // 0.075 across; the first is not shifted at all.
        for (uint32_t i = 0; i < copies; ++i) {
            // The fan is centred on the item: three copies lie at z = -0.09375, 0 and 0.09375,
            // four at -0.140625, -0.046875, 0.046875 and 0.140625.
            const float z = (float(i) - float(copies - 1) / 2) * 0.09375f;
            EXPECT_NEAR(mean_of(first, i * flat_copy, flat_copy, 2), z, 1e-4) << copies << " copy " << i;
            // Measured against the first copy, because the single solid pixel need not lie at the
            // middle of the sprite. The difference is the sideways shift alone.
            const float x = mean_of(first, i * flat_copy, flat_copy, 0) - mean_of(first, 0, flat_copy, 0);
            EXPECT_LE(std::fabs(x), 0.075f + 1e-4f);
        }

        ItemDraw block = flat;
        block.item_id = kBlock;
        ASSERT_EQ(mesh_vertices(items, block, hand), copies * block_copy);
        const std::vector<float> heap = hand.world_vertices;
        for (uint32_t i = 1; i < copies; ++i)
            for (size_t axis = 0; axis < 3; ++axis) {
                // A block's copies are shifted along all three axes, so each axis is held to its
                // own bound of 0.15 from the first copy.
                const float d = mean_of(heap, i * block_copy, block_copy, axis) - mean_of(heap, 0, block_copy, axis);
                EXPECT_LE(std::fabs(d), 0.15f + 1e-4f);
            }
        // This changes a bit above the low 32, so a seed cut down to 32 bits on its way to the
        // shifts would give the same heap and fail here.
        block.seed ^= 1ull << 33;
        mesh_vertices(items, block, hand);
        EXPECT_NE(hand.world_vertices, heap) << "another stack makes another heap";
    }

    // A record with far too many copies still draws five; one with none a single item.
    ItemDraw many = one;
    many.item_id = kFlat;
    // Without an upper bound in the mesher this record would ask for over four billion copies.
    many.copies = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(mesh_vertices(items, many, hand), 5 * flat_copy);
    // Zero copies has to draw one item, because carried_blocks_record and item_cross_pair leave
    // the count at 0 in their records.
    many.copies = 0;
    EXPECT_EQ(mesh_vertices(items, many, hand), flat_copy);
}

TEST(EntityItems, ModelsAnswerOrDrawNothing) {
    const ItemTable items = item_fixture();
    HandResources hand = hand_fixture();
    EntityTextures textures = entity_textures_new();
    textures.texture_cache["entity/shield_base_nopattern"] = EntityTextureRef{7, {0.5f, 0.5f}};
    // The shield's shape comes from the model store. Were it absent, the missing vertices further
    // down would have nothing to do with textures or light.
    ASSERT_NE(model_layer_get("shield#main"), nullptr);

    // Returns the floats written to the hand's list and the entity vertices. The hand's list is
    // cleared and measured even when a null pointer is passed on, and the textures are captured by
    // reference, so a later change to the cache counts in the next run.
    const auto run = [&](uint32_t id, HandResources* with, std::array<float, 3> light = {1, 1, 1}) {
        ItemDraw draw;
        draw.matrix = mat4_identity();
        draw.item_id = id;
        draw.light = light;
        draw.context = DisplayContext::ThirdPersonRightHand;
        draw.copies = 1;
        std::vector<EntityVertex> vertices;
        hand.world_vertices.clear();
        entity_items_mesh(items, std::span(&draw, 1), with, textures, vertices);
        return std::pair{hand.world_vertices.size(), vertices};
    };
    // An entity model goes to the entity vertices on its texture, lit, even without the
    // hand's resources; ordinary models then draw nothing.
    const auto [world, shield] = run(kShield, nullptr, {1, 0.5f, std::nanf("")});
    EXPECT_EQ(world, 0u);
    ASSERT_FALSE(shield.empty());
    // Light (1, 0.5, not a number): 255, 127, 0 before the face shade.
    for (const EntityVertex& v : shield) {
        EXPECT_EQ(v.layer, 7);
        // Red is in the lowest byte and alpha in the highest. The face shade scales red and green
        // alike, so their ratio stays 127 / 255 whatever the face; the tolerance of 1.5 covers
        // rounding to whole bytes.
        const uint32_t r = v.colour & 0xFF, g = v.colour >> 8 & 0xFF, b = v.colour >> 16 & 0xFF;
        EXPECT_GT(r, 60u);
        EXPECT_NEAR(float(g), float(r) * 127 / 255, 1.5f) << std::hex << v.colour;
        EXPECT_EQ(b, 0u);
        EXPECT_EQ(v.colour >> 24, 0xFFu);
    }
    EXPECT_EQ(run(kFlat, nullptr).first, 0u);
    EXPECT_GT(run(kFlat, &hand).first, 0u);
    EXPECT_TRUE(run(kShield, &hand).second.size() > 0);
    // No model, an id beyond the table, an entity model without its texture: nothing.
    for (uint32_t id : {kNoModel, 4u, std::numeric_limits<uint32_t>::max()}) {
        const auto [w, v] = run(id, &hand);
        EXPECT_EQ(w, 0u) << id;
        EXPECT_TRUE(v.empty()) << id;
    }
    // The key stays in the cache but holds no texture, which must count the same as having none to
    // draw with.
    textures.texture_cache["entity/shield_base_nopattern"] = std::nullopt;
    EXPECT_TRUE(run(kShield, &hand).second.empty());

    // A matrix that is not a number meshes without harm.
    ItemDraw bad;
    bad.matrix.fill(std::nanf(""));
    bad.context = DisplayContext::Ground;
    bad.copies = 5;
    std::vector<EntityVertex> vertices;
    entity_items_mesh(items, std::span(&bad, 1), &hand, textures, vertices);
}

// An entity pass over a small store, recording its items.
struct ItemPass {
    // The constructor's callbacks hold this object's address and the context points at its item
    // list, so an ItemPass must stay where it was built: pass it by reference and don't copy it.
    EntityStore store;
    EntityTextures textures = entity_textures_new();
    EntityRenderContext context;
    std::vector<EntityVertex> out;
    std::vector<ItemDraw> items;
    // The transparent comparison lets the lookup search with a string_view without building a
    // string first.
    std::map<std::string, uint32_t, std::less<>> names{
        {"brown_mushroom", 40}, {"red_mushroom", 41}, {"carved_pumpkin", 42}, {"stone", 43}};
    // The block whose light was asked for last, so a test can check where an item samples its
    // light.
    std::array<int32_t, 3> last_light{};

    ItemPass() {
        store.clock = [] { return kNow; };
        context.light_at = [this](int32_t x, int32_t y, int32_t z) {
            last_light = {x, y, z};
            // Three different values, so that swapped or dropped channels show up in the records.
            return std::array<float, 3>{1, 0.5f, 0.25f};
        };
        context.items = &items;
        context.item_id_by_name = [this](std::string_view name) -> std::optional<uint32_t> {
            const auto found = names.find(name);
            return found == names.end() ? std::nullopt : std::optional<uint32_t>(found->second);
        };
        context.block_item_id = [](int32_t state) -> std::optional<uint32_t> {
            // Block state 1 is the only one with an item here (43, stone); any other state stands
            // for a block that has none.
            return state == 1 ? std::optional<uint32_t>(43) : std::nullopt;
        };
    }

    Entity& add(int32_t id, const std::string& type, Vec3d pos) {
        Entity& e = store.entities[id];
        e.id = id;
        e.type_name = type;
        e.pos = pos;
        e.uuid = Uuid{uint64_t(id), uint64_t(id) * 7};
        e.spawned_at = kNow - kSecond;
        return e;
    }

    // Every mob's textures are at hand.
    std::vector<ItemDraw> draw() {
        // Asks each mob which texture layers it wears and gives every one a made-up place in the
        // cache. This must come before the render, which looks the textures up there. Entities
        // without a mob appearance, such as dropped items, are passed over.
        for (const auto& [id, e] : store.entities) {
            const std::optional<MobAppearance> look = mobs_render(e, VariantRegistries{}, entity_is_baby(e));
            if (!look) continue;
            for (const MobLayer& layer : look->layers) textures.texture_cache[layer.texture] = EntityTextureRef{2, {1, 1}};
        }
        out.clear();
        // Cleared so the result holds one frame's records only; it is returned as a copy, which a
        // later draw leaves alone.
        items.clear();
        entities_render(textures, store, context, out);
        return items;
    }
};

// Places an item entity whose stack is in data value 8. The low half of the uuid is set after add,
// which fills in one of its own; it ends up as the record's seed and decides the starting angle.
Entity& drop(ItemPass& f, int32_t id, Vec3d pos, int32_t count, uint64_t low_uuid = 5) {
    Entity& e = f.add(id, "item", pos);
    e.uuid.least = low_uuid;
    ItemStack stack;
    stack.empty = false;
    stack.item_id = 9;
    stack.count = count;
    e.data[8] = EntityDataValue{EntityDataValue::Item{stack}};
    return e;
}

TEST(EntityItems, DroppedItemsAreRecordedBobbingOnTheGround) {
    ItemPass f;
    // The numbers are chosen to tell: y 64.8 plus a quarter is 65.05, so the light comes from
    // block 65 and not 64, and 123457 modulo 10000 is 3457, which gives the 0.3457 turns below.
    drop(f, 1, {3.5, 64.8, 2.5}, 17, 123457);
    std::vector<ItemDraw> got = f.draw();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].copies, 3u);
    EXPECT_EQ(got[0].context, DisplayContext::Ground);
    EXPECT_EQ(got[0].item_id, 9u);
    EXPECT_EQ(got[0].seed, 123457u);
    EXPECT_EQ(f.last_light, (std::array<int32_t, 3>{3, 65, 2})) << "light a quarter block above";
    EXPECT_EQ(got[0].light, (std::array<float, 3>{1, 0.5f, 0.25f}));
    // One second old: t = 20 ticks, angle 0.3457 turns of the seed.
    const float a = 0.3457f * 3.1415927f * 2;
    // At 20 ticks the bob has advanced 2 radians and the turn 1. With a about 2.172, sin(4.172) is
    // about -0.858, so the item floats some 0.014 above its position; the bob keeps between 0 and
    // 0.2.
    EXPECT_NEAR(got[0].matrix[13], 64.8f + std::sin(a + 2.0f) * 0.1f + 0.1f, 1e-4);
    EXPECT_NEAR(got[0].matrix[0], std::cos(a + 1.0f), 1e-4);
    EXPECT_NEAR(got[0].matrix[12], 3.5f, 1e-5);

    // Counts out of range, an empty stack and a position that is not a number.
    for (const auto& [count, copies] : {std::pair{-1, 1u}, {2147483647, 5u}, {48, 4u}, {49, 5u}}) {
        ItemPass g;
        drop(g, 1, {0, 64, 0}, count);
        got = g.draw();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].copies, copies) << count;
    }
    ItemPass g;
    // Four entities share one store, so a single draw shows that none of them leaves a record. The
    // fourth has no stack data at all.
    drop(g, 1, {std::nan(""), 64, 0}, 3);
    drop(g, 2, {0, 64, std::numeric_limits<double>::infinity()}, 3);
    drop(g, 3, {0, 64, 0}, 3).data[8] = EntityDataValue{EntityDataValue::Item{ItemStack{}}};
    g.add(4, "item", {0, 64, 0});
    EXPECT_TRUE(g.draw().empty());
}

// The seed counts modulo 10000 and the age is in ticks. The last argument chooses between the
// bobbing item and one lying flat, where age no longer matters.
TEST(EntityItems, SameAngleEveryTenThousandAndItemPhysicsLiesStill) {
    const Vec3 p{1, 2, 3};
    const Mat4 a = dropped_item_matrix(p, 77, 31.5f, false);
    EXPECT_EQ(a, dropped_item_matrix(p, 77 + 10000 * 12345, 31.5f, false));
    EXPECT_NE(a, dropped_item_matrix(p, 78, 31.5f, false));
    EXPECT_NE(a, dropped_item_matrix(p, 77, 40, false)) << "it bobs and turns with age";

    const Mat4 still = dropped_item_matrix(p, 77, 31.5f, true);
    EXPECT_EQ(still, dropped_item_matrix(p, 77, 9000, true)) << "no bobbing or turning";
    // Flat: the item's y axis lies in the ground plane and its z axis points down;
    // 0.03 up, and 0.13 aside along the item's own y.
    EXPECT_NEAR(still[5], 0, 1e-6);
    EXPECT_NEAR(still[9], -1, 1e-6);
    // The matrix is stored by columns: 4 to 6 hold the item's y axis, 8 to 10 its z axis and 12 to
    // 14 its place. Height is therefore 2 + 0.03.
    EXPECT_NEAR(still[13], 2.03f, 1e-6);
    EXPECT_NEAR(still[12] - 1, -0.13f * still[4], 1e-6);
    EXPECT_NEAR(still[14] - 3, -0.13f * still[6], 1e-6);

    // An age that is not a number draws as a new item.
    EXPECT_EQ(dropped_item_matrix(p, 77, std::nanf(""), false), dropped_item_matrix(p, 77, 0, false));
    // This age is near the largest float, about 3.4e38. Scaling it up would give infinity, whose
    // sine is not a number, and the item would vanish.
    for (float v : dropped_item_matrix(p, 77, 3e38f, false)) EXPECT_TRUE(std::isfinite(v));
}

ItemStack held_stack(uint32_t item) {
    ItemStack stack;
    stack.empty = false;
    stack.item_id = item;
    stack.count = 1;
    return stack;
}

// A point of the arm's frame.
Vec3 in_frame(const Mat4& frame, const Vec3& local) {
    // Each call gives one coordinate of the transformed point, so rows 0, 1 and 2 together are its
    // x, y and z.
    return {mat4_transform_row(frame, local, 0), mat4_transform_row(frame, local, 1),
            mat4_transform_row(frame, local, 2)};
}

// Expected places are written in the frame of the posed arm and carried to the world through
// model_part_locate, so the test holds for any pose or body matrix. Equipment slot 0 goes to the
// right arm and slot 1 to the left, in that order.
TEST(EntityItems, HeldItemsSitInTheHandsAndABabysInTheMiddle) {
    const ModelLayer player = player_model_geometry(false);
    const ModelLayer* humanoid = &player;
    PoseMap map;
    pose_map_fill(humanoid->root, map);
    const PoseCallback pose = pose_map_lookup(map);
    Entity e;
    e.type_name = "zombie";
    e.equipment[0] = held_stack(11);
    e.equipment[1] = held_stack(12);
    const Mat4 body = mat4_translation(4, 5, 6);
    struct Case {
        bool baby;
        Vec3 right, left;  // the item's origin in each arm's frame
    };
    // In sixteenths of a block, a grown mob holds the item 1 to the side, 10 along the arm and 2
    // forward, mirrored for the left arm. A baby's is at 0, 4.5 and 1, the same for both arms.
    for (const Case& c : {Case{false, {-0.0625f, 0.625f, -0.125f}, {0.0625f, 0.625f, -0.125f}},
                          Case{true, {0, 0.28125f, -0.0625f}, {0, 0.28125f, -0.0625f}}}) {
        std::vector<ItemDraw> got;
        held_items_record(e, EntityItemInputs{humanoid, body, &map, pose, {1, 1, 1}, c.baby}, got);
        ASSERT_EQ(got.size(), 2u);
        const std::array<std::pair<std::string_view, Vec3>, 2> arms{{{"right_arm", c.right}, {"left_arm", c.left}}};
        for (size_t i = 0; i < 2; ++i) {
            const std::optional<Mat4> arm = model_part_locate(humanoid->root, body, pose, arms[i].first);
            ASSERT_TRUE(arm);
            const Vec3 want = in_frame(*arm, arms[i].second);
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[i].matrix[12 + k], want[k], 1e-5) << c.baby << i << k;
            // The item's y axis points along the arm's -z.
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[i].matrix[4 + k], -(*arm)[8 + k], 1e-5);
            // The left arm's item uses the right hand's display context as well.
            EXPECT_EQ(got[i].context, DisplayContext::ThirdPersonRightHand);
            EXPECT_EQ(got[i].copies, 1u);
            EXPECT_EQ(got[i].item_id, i == 0 ? 11u : 12u);
        }
    }
    // An empty slot, a hidden arm and an empty pose map record nothing for that hand.
    std::vector<ItemDraw> got;
    e.equipment[1] = ItemStack{};
    // Each hand is ruled out by a different cause: the left by its empty slot, the right by its
    // hidden arm, although slot 0 is still filled.
    pose_map_part(map, "right_arm").visible = false;
    held_items_record(e, EntityItemInputs{humanoid, body, &map, pose, {1, 1, 1}, false}, got);
    EXPECT_TRUE(got.empty());
    e.equipment[1] = held_stack(12);
    held_items_record(e, EntityItemInputs{humanoid, body, &map, pose, {1, 1, 1}, false}, got);
    EXPECT_EQ(got.size(), 1u);
    const PoseMap empty;
    // The previous call left one record in the list, which would hide that the empty map adds
    // none.
    got.clear();
    held_items_record(e, EntityItemInputs{humanoid, body, &empty, pose, {1, 1, 1}, false}, got);
    EXPECT_TRUE(got.empty());
}

// The entity type picks the rule and the data values only steer it: the cow carries the same value
// as the brown mooshroom and gets nothing. Absent data has a default too, a red mushroom for the
// mooshroom and a pumpkin for the snow golem.
TEST(EntityItems, MobsCarryMushroomsPumpkinsAndBlocksWhenTheirDataSaysSo) {
    // A model with a head, as the data folder's models have.
    const ModelStore store =
        model_text_parse("m headed#main 64 64\np 0 root\np 1 head 0 4 0\nc 0 0 -4 -8 -4 8 8 8 0 0 0 0 1 1 63\n");
    // A reference into the store, which therefore has to outlive every use of the model.
    const ModelLayer& headed = store.at("headed#main");
    PoseMap map;
    pose_map_fill(headed.root, map);
    struct Case {
        std::string type;
        std::optional<EntityDataValue> index16, index18;
        bool baby;
        size_t records;
        uint32_t item;
    };
    using V = EntityDataValue;
    // Six records are three crossed pairs of two. For the snow golem bit 0x10 of value 16 decides;
    // for the enderman state 0 means empty hands, and state 2 is a block for which the lookup
    // finds no item.
    const std::vector<Case> cases{
        {"mooshroom", std::nullopt, V{V::Int{1}}, false, 6, 40},
        {"mooshroom", std::nullopt, V{V::Int{0}}, false, 6, 41},
        {"mooshroom", std::nullopt, std::nullopt, false, 6, 41},
        {"mooshroom", std::nullopt, V{V::Int{1}}, true, 0, 0},
        {"snow_golem", std::nullopt, std::nullopt, false, 1, 42},
        {"snow_golem", V{V::Byte{0x10}}, std::nullopt, false, 1, 42},
        {"snow_golem", V{V::Byte{0x00}}, std::nullopt, false, 0, 0},
        {"enderman", V{V::OptionalBlockState{1}}, std::nullopt, false, 1, 43},
        {"enderman", V{V::OptionalBlockState{2}}, std::nullopt, false, 0, 0},  // a block without an item
        {"enderman", V{V::OptionalBlockState{0}}, std::nullopt, false, 0, 0},
        {"cow", std::nullopt, V{V::Int{1}}, false, 0, 0},
    };
    ItemPass f;
    for (const Case& c : cases) {
        Entity e;
        e.type_name = c.type;
        // A value is stored only when the case has one, so that "not sent" is tested apart from a
        // value of zero.
        if (c.index16) e.data[16] = *c.index16;
        if (c.index18) e.data[18] = *c.index18;
        std::vector<ItemDraw> got;
        const EntityItemInputs in{&headed, mat4_translation(1, 2, 3), &map, pose_map_lookup(map), {1, 0.5f, 0.25f},
                                  c.baby};
        carried_blocks_record(e, in, f.context.item_id_by_name, f.context.block_item_id, got);
        ASSERT_EQ(got.size(), c.records) << c.type;
        for (const ItemDraw& d : got) {
            EXPECT_EQ(d.item_id, c.item) << c.type;
            EXPECT_EQ(d.context, kNoDisplayTransform);
            EXPECT_EQ(d.copies, 0u);
            EXPECT_EQ(d.seed, 0u);
            EXPECT_EQ(d.light, (std::array<float, 3>{1, 0.5f, 0.25f}));
        }
    }
    // Without the names, or without a head for the pumpkin, nothing is worn.
    Entity golem;
    golem.type_name = "snow_golem";
    std::vector<ItemDraw> got;
    carried_blocks_record(golem, EntityItemInputs{&headed, mat4_identity(), &map, {}, {1, 1, 1}, false}, nullptr,
                          nullptr, got);
    const ModelStore bare = model_text_parse("m bare#main 64 64\np 0 root\n");
    // The map still holds a pose for the head, while this model's tree has no such part to wear
    // the pumpkin on.
    carried_blocks_record(golem, EntityItemInputs{&bare.at("bare#main"), mat4_identity(), &map, {}, {1, 1, 1}, false},
                          f.context.item_id_by_name, nullptr, got);
    EXPECT_TRUE(got.empty());

    // Through the entity pass: a mooshroom carries two pairs on its back and one on
    // its head; an enderman's block is recorded after the mob is drawn.
    f.add(1, "mooshroom", {2, 64, 2}).data[18] = V{V::Int{1}};
    f.add(2, "enderman", {3, 64, 3}).data[16] = V{V::OptionalBlockState{1}};
    got = f.draw();
    ASSERT_FALSE(f.out.empty());
    size_t brown = 0, stone = 0;
    // Counted by item id, so the test does not depend on the order in which the pass visits the
    // entities.
    for (const ItemDraw& d : got) brown += d.item_id == 40, stone += d.item_id == 43;
    EXPECT_EQ(brown, 6u);
    EXPECT_EQ(stone, 1u);
}

TEST(EntityItems, CrossPairIsTwoRecordsAtRightAngles) {
    std::vector<ItemDraw> got;
    item_cross_pair({0.5f, 0.5f, 0.5f}, 40, got, mat4_translation(1, 2, 3));
    ASSERT_EQ(got.size(), 2u);
    // Their x axes are a quarter turn apart, both at 45 degrees to the parent's.
    const float dot = got[0].matrix[0] * got[1].matrix[0] + got[0].matrix[2] * got[1].matrix[2];
    // Only x and z enter the product, as the pair is turned about the vertical axis. A product of
    // 0 means a right angle, and 0.7071 is the cosine of 45 degrees.
    EXPECT_NEAR(dot, 0, 1e-6);
    EXPECT_NEAR(std::fabs(got[0].matrix[0]), 0.70710677f, 1e-6);
    for (const ItemDraw& d : got) {
        // The parent's x comes through unchanged: the point (0.5, 0.5, 0.5) given to the call does
        // not move the records sideways.
        EXPECT_EQ(d.matrix[12], 1);
        EXPECT_EQ(d.seed, 0u);
        EXPECT_EQ(d.copies, 0u);
        EXPECT_EQ(d.context, kNoDisplayTransform);
    }
}

}  // namespace
