/*
 * Checks which entities the render pass turns into vertices, and what colour, texture layer and
 * pose they get, without a graphics driver. A fixture owns the store, textures and context and
 * freezes the clock, so ages such as the time since a hurt or a death are exact. Some cases add
 * entities, set synced data by index, draw, and then count or scan the vertices; others call the
 * baby, matrix, eye height and position helpers directly. Skins and cache entries are planted by
 * hand because no jar is opened here, so a mob without a planted texture yields no vertices.
 */
#include "render/entity_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "render/player_models.h"

namespace {
namespace entity_pass_test {

// Times are in nanoseconds. The frozen clock stands 100 seconds in, so stepping back a second
// stays well above zero.
constexpr EntityTime kNow = 100'000'000'000ull;
constexpr EntityTime kSecond = 1'000'000'000ull;
// A box has 6 faces of 2 triangles, which is 36 vertices, so a full player comes to 12 x 36 = 432.
constexpr size_t kPlayerVertices = 12 * 36;  // six parts, each with its skin-layer box

struct PassFixture {
    EntityStore store;
    EntityTextures textures = entity_textures_new();
    EntityRenderContext context;
    std::vector<EntityVertex> out;

    // The indices must match the order of skin_models: slim at 0, wide at 1. The single default
    // skin names model 1 on layer 1, so players here are wide unless a case swaps it. The three
    // light channels differ, which makes a mixed-up channel visible in the packed colours.
    PassFixture() {
        store.clock = [] { return kNow; };
        textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
        textures.slim_model = 0;
        textures.wide_model = 1;
        textures.default_skins = {SkinRef{1, 1}};
        context.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 0.5f, 0.25f}; };
    }

    // The id is the map key as well as a field, so adding an id twice rewrites one entry. The
    // returned reference lets a case change the entity between draws.
    Entity& add(int32_t id, const std::string& type, Vec3d pos) {
        Entity& e = store.entities[id];
        e.id = id;
        e.type_name = type;
        e.pos = pos;
        e.uuid = Uuid{uint64_t(id), 1};
        e.spawned_at = kNow - kSecond;
        return e;
    }

    // Clears the buffer first so that the count covers this draw alone; the vertices stay in out
    // for closer checks.
    size_t draw() {
        out.clear();
        entities_render(textures, store, context, out);
        return out.size();
    }
};

// The limit is a circle in x and z around the default camera, and height plays no part. (113, 113)
// lies about 159.8 away and is drawn, while (114, 114) lies about 161.2 away and is not. A square
// limit would have kept both.
TEST(EntityPass, PlayersAreCulledByHorizontalDistanceAndFrustum) {
    struct Case {
        Vec3d pos;
        bool drawn;
    };
    for (const Case& c : {Case{{159, 500, 0}, true}, Case{{161, 0, 0}, false}, Case{{0, -400, 0}, true},
                          Case{{113, 0, 113}, true}, Case{{114, 0, 114}, false}}) {
        PassFixture f;
        f.add(1, "player", c.pos);
        EXPECT_EQ(f.draw(), c.drawn ? kPlayerVertices : 0u) << c.pos.x << " " << c.pos.y;
    }
    // A frustum that keeps x >= 10 only: an entity at x 5 is out, at x 9 its box reaches in.
    for (const auto& [x, drawn] : {std::pair{5.0, false}, {9.0, true}, {20.0, true}}) {
        PassFixture f;
        // The braces zero all six planes, and a zero plane gives 0 for any point, so it rejects
        // nothing. Plane 0 then tests 1 * x - 10 >= 0, which makes it the only one that can cull.
        f.context.frustum = std::array<std::array<float, 4>, 6>{};
        (*f.context.frustum)[0] = {1, 0, 0, -10};
        f.add(1, "player", {x, 0, 0});
        EXPECT_EQ(f.draw() > 0, drawn) << x;
    }
}

// Id 1 is the local player and is skipped until the context asks for it, so the count goes from
// 432 to 864 with no change to the store.
TEST(EntityPass, LocalPlayerShowsOnlyInThirdPersonAndOthersAlways) {
    PassFixture f;
    f.store.local_player_id = 1;
    f.add(1, "player", {1, 0, 0});
    f.add(2, "player", {2, 0, 0});
    EXPECT_EQ(f.draw(), kPlayerVertices);
    f.context.show_local_player = true;
    EXPECT_EQ(f.draw(), 2 * kPlayerVertices);
}

// Positions that are not finite, or are far too large for block coordinates, must be dropped
// before they reach any integer conversion or matrix. All the bad entities share one draw, so a
// single stray vertex from any of them fails the count.
TEST(EntityPass, BadPositionsAndUnknownKindsDrawNothingAndCrashNothing) {
    PassFixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    f.add(1, "player", {nan, 0, 0});
    f.add(2, "player", {1e300, 0, 0});
    f.add(3, "player", {0, -std::numeric_limits<double>::infinity(), 0});
    f.add(4, "no_such_kind", {0, 0, 0});
    f.add(5, "", {0, 0, 0});
    f.add(6, "item", {0, 0, 0});
    EXPECT_EQ(f.draw(), 0u);
    f.textures.default_skins.clear();
    // This player is well formed and in range, so the lack of a default skin is what keeps it from
    // being drawn.
    f.add(7, "player", {0, 0, 0});
    EXPECT_EQ(f.draw(), 0u);  // no skin at all
}

TEST(EntityPass, ManyEntitiesAreDrawnInBoundedWork) {
    PassFixture f;
    // Ids fill a grid of 40 by 50 blocks whose far corner is about 63 blocks away, so nothing is
    // culled by distance. Odd ids are players. The zombies have no texture and add nothing, which
    // leaves exactly 1000 players.
    for (int32_t id = 0; id < 2000; ++id) f.add(id, id % 2 ? "player" : "zombie", {double(id % 40), 0, double(id / 40)});
    EXPECT_EQ(f.draw(), 1000 * kPlayerVertices);
}

TEST(EntityPass, ColoursCarryLightShadeAndHurtOverlay) {
    PassFixture f;
    Entity& e = f.add(1, "player", {0, 0, 0});
    f.draw();
    ASSERT_FALSE(f.out.empty());
    uint32_t brightest = 0;
    // Red is the low byte. With red light at 1, some face must have full shade for it to reach
    // 255.
    for (const EntityVertex& v : f.out) brightest = std::max(brightest, v.colour & 0xFF);
    EXPECT_EQ(brightest, 255u);
    for (const EntityVertex& v : f.out) {
        // Half of 255 is 127.5, so 128 allows for rounding either way.
        EXPECT_LE((v.colour >> 8) & 0xFF, 128u);  // green light 0.5
        EXPECT_EQ(v.colour >> 24, 0xFFu);
        EXPECT_EQ(v.layer, 1);
    }
    // The top byte carries the overlay: 0xFF means none and 0 means the hurt tint is on.
    struct Case {
        std::optional<EntityTime> hurt, died;
        bool hit_flash;
        uint32_t alpha;
    };
    // The flash still shows 0.4 seconds after a hit but has ended at exactly 0.5, and hit_flash
    // can switch it off. A death tints the model even with hit_flash off, as the last case shows.
    for (const Case& c : {Case{kNow - kSecond * 4 / 10, {}, true, 0}, Case{kNow - kSecond * 4 / 10, {}, false, 0xFF},
                          Case{kNow - kSecond / 2, {}, true, 0xFF}, Case{{}, kNow, false, 0}}) {
        e.hurt_at = c.hurt;
        e.died_at = c.died;
        f.context.hit_flash = c.hit_flash;
        f.draw();
        ASSERT_FALSE(f.out.empty());
        EXPECT_EQ(f.out[0].colour >> 24, c.alpha);
    }
}

TEST(EntityPass, SkinPartsHideTheOuterLayers) {
    PassFixture f;
    Entity& e = f.add(1, "player", {0, 0, 0});
    // Index 16 holds a bit mask of the outer layers. With no bit set only the six inner boxes
    // remain, 216 vertices; one bit adds one box, giving 252.
    e.data[16] = EntityDataValue{EntityDataValue::Byte{0}};
    EXPECT_EQ(f.draw(), 6 * 36u);
    e.data[16] = EntityDataValue{EntityDataValue::Byte{0x40}};  // the hat only
    EXPECT_EQ(f.draw(), 7 * 36u);
    e.data[16] = EntityDataValue{EntityDataValue::Float{1}};  // another kind: everything
    EXPECT_EQ(f.draw(), kPlayerVertices);
    // The slim skin draws the slim model: its arms are a pixel narrower.
    f.textures.default_skins = {SkinRef{0, 1}};
    f.draw();
    float slim_min_x = 1e9f;
    for (const EntityVertex& v : f.out) slim_min_x = std::min(slim_min_x, v.position[0]);
    f.textures.default_skins = {SkinRef{1, 1}};
    f.draw();
    float wide_min_x = 1e9f;
    for (const EntityVertex& v : f.out) wide_min_x = std::min(wide_min_x, v.position[0]);
    EXPECT_GT(slim_min_x, wide_min_x);
}

// These helpers read synced data by index and must also check the kind of value stored there,
// since one index means different things for different entities. A value of the wrong kind counts
// as absent.
TEST(EntityPass, BabyFlagSwellDeathTiltAndEyeHeight) {
    Entity zombie;
    zombie.type_name = "zombie";
    zombie.data[16] = EntityDataValue{EntityDataValue::Boolean{true}};
    EXPECT_TRUE(entity_is_baby(zombie));
    // Each kind keeps its flag where its own list of synced fields puts it: a piglin's
    // index 16 says whether it turns into a zombie, its flag is at 17; a slime's size
    // is at 18; the kinds that never grow up carry other things at 16.
    struct BabyCase {
        const char* type;
        uint8_t index;
        EntityDataValue value;
        bool baby;
    };
    // Pairs of rows separate the two conditions. A zombie with Float 1 at index 16 has the right
    // index but the wrong kind of value, and a piglin brute with a true Boolean at 17 has a
    // piglin's flag but is a type that has no baby form.
    const BabyCase cases[] = {
        {"zombie", 16, EntityDataValue{EntityDataValue::Boolean{true}}, true},
        {"zombie", 16, EntityDataValue{EntityDataValue::Boolean{false}}, false},
        {"zombie", 16, EntityDataValue{EntityDataValue::Float{1}}, false},
        {"cow", 16, EntityDataValue{EntityDataValue::Boolean{true}}, true},
        {"slime", 18, EntityDataValue{EntityDataValue::Int{4}}, false},
        {"slime", 16, EntityDataValue{EntityDataValue::Boolean{true}}, true},
        {"piglin", 16, EntityDataValue{EntityDataValue::Boolean{true}}, false},
        {"piglin", 17, EntityDataValue{EntityDataValue::Boolean{true}}, true},
        {"piglin_brute", 16, EntityDataValue{EntityDataValue::Boolean{true}}, false},
        {"piglin_brute", 17, EntityDataValue{EntityDataValue::Boolean{true}}, false},
        {"zombified_piglin", 16, EntityDataValue{EntityDataValue::Boolean{true}}, true},
        {"enderman", 16, EntityDataValue{EntityDataValue::OptionalBlockState{1}}, false},
        {"snow_golem", 16, EntityDataValue{EntityDataValue::Byte{0x10}}, false},
        {"skeleton", 16, EntityDataValue{EntityDataValue::Boolean{true}}, false},
        {"pillager", 16, EntityDataValue{EntityDataValue::Boolean{true}}, false},
        {"iron_golem", 16, EntityDataValue{EntityDataValue::Byte{1}}, false},
        {"bat", 16, EntityDataValue{EntityDataValue::Byte{1}}, false},
        {"witch", 16, EntityDataValue{EntityDataValue::Boolean{true}}, false},
        {"phantom", 16, EntityDataValue{EntityDataValue::Int{3}}, false},
        {"creeper", 16, EntityDataValue{EntityDataValue::Int{1}}, false},
        {"player", 16, EntityDataValue{EntityDataValue::Byte{0x7F}}, false},
        {"villager", 16, EntityDataValue{EntityDataValue::Boolean{true}}, true},
        {"no_such_kind", 16, EntityDataValue{EntityDataValue::Boolean{true}}, false},
    };
    for (const BabyCase& c : cases) {
        Entity e;
        e.type_name = c.type;
        e.data[c.index] = c.value;
        EXPECT_EQ(entity_is_baby(e), c.baby) << c.type << " at " << int(c.index);
    }

    Entity creeper;
    creeper.type_name = "creeper";
    creeper.data[16] = EntityDataValue{EntityDataValue::Int{-1}};
    // The -1 state gives the unswollen size. Dividing by it cancels the model's base scale, and
    // fabs removes any axis flip, so the ratios show the swelling alone: about 4.9 percent in
    // width and 1.4 percent in height.
    const Mat4 idle = entity_model_matrix(creeper, {0, 0, 0}, 1, kNow);
    creeper.data[16] = EntityDataValue{EntityDataValue::Int{1}};
    const Mat4 fusing = entity_model_matrix(creeper, {0, 0, 0}, 1, kNow);
    EXPECT_NEAR(std::fabs(fusing[0]) / std::fabs(idle[0]), 1.0486225f, 1e-6);
    EXPECT_NEAR(std::fabs(fusing[5]) / std::fabs(idle[5]), 1.0138301f, 1e-6);

    Entity pig;
    pig.type_name = "pig";
    pig.died_at = kNow - kSecond;  // 20 ticks: fully on its side
    const Mat4 dead = entity_model_matrix(pig, {0, 0, 0}, 1, kNow);
    EXPECT_NEAR(std::fabs(dead[1]), 1.0f, 1e-5);  // the model's x axis now points along y
    // The copy keeps died_at, so only the type differs, and a dead dragon must not tip over.
    Entity dragon = pig;
    dragon.type_name = "ender_dragon";
    EXPECT_NEAR(entity_model_matrix(dragon, {0, 0, 0}, 1, kNow)[1], 0.0f, 1e-6);

    Entity player;
    player.type_name = "player";
    EXPECT_FLOAT_EQ(entity_eye_height(player), 1.62f);
    // Index 6 holds the pose, and pose 5 lowers the eyes to 1.27. The string "5" below must not be
    // parsed as a pose, so the standing height returns.
    player.data[6] = EntityDataValue{EntityDataValue::Pose{5}};
    EXPECT_FLOAT_EQ(entity_eye_height(player), 1.27f);
    player.data[6] = EntityDataValue{EntityDataValue::String{"5"}};
    EXPECT_FLOAT_EQ(entity_eye_height(player), 1.62f);
    Entity cow;
    cow.type_name = "cow";
    // For the cow the eyes sit at 0.85 of the entity's own height, here 1.19.
    cow.height = 1.4f;
    EXPECT_FLOAT_EQ(entity_eye_height(cow), 1.4f * 0.85f);
}

// The item itself is never put in the store; only the collector is looked up there, by the id in
// the pickup pair. Results are relative to origin, which is why y starts at 0 and not at 64.
TEST(EntityPass, PickedUpItemsFlyToTheirCollector) {
    PassFixture f;
    Entity& collector = f.add(9, "player", {10, 64, 0});
    (void)collector;
    Entity item;
    item.type_name = "item";
    item.pos = {0, 64, 0};
    const std::array<int64_t, 3> origin{0, 64, 0};
    struct Case {
        EntityTime since;
        float x, y;
    };
    // t = min(s * 20 / 3, 1), moved by t^2.
    for (const Case& c : {Case{0, 0, 0}, Case{kSecond * 3 / 40, 2.5f, 0.2025f}, Case{kSecond, 10, 0.81f}}) {
        item.pickup = std::pair{kNow - c.since, 9};
        const std::optional<Vec3> at = entity_draw_position(f.store, item, origin, kNow);
        ASSERT_TRUE(at);
        EXPECT_NEAR((*at)[0], c.x, 1e-4);
        EXPECT_NEAR((*at)[1], c.y, 1e-4);
    }
    item.pickup = std::pair{kNow - kSecond, 77};  // the collector is gone: the item stays
    EXPECT_NEAR((*entity_draw_position(f.store, item, origin, kNow))[0], 0, 1e-6);
}

}  // namespace entity_pass_test
}  // namespace

namespace {
namespace entity_pass_test {

TEST(EntityPass, MobsDrawTheirLayersTintedAndLitWhenTexturesAreAtHand) {
    PassFixture f;
    // Planting cache entries stands in for loading from a jar. An empty optional is a remembered
    // miss, so the zombie has no texture to draw with.
    f.textures.texture_cache["entity/sheep/sheep"] = EntityTextureRef{3, {0.25f, 0.125f}};
    f.textures.texture_cache["entity/sheep/sheep_wool"] = EntityTextureRef{4, {0.25f, 0.125f}};
    f.textures.texture_cache["entity/zombie/zombie"] = std::nullopt;  // not in the jar
    Entity& sheep = f.add(1, "sheep", {2, 64, 2});
    // The low four bits of index 18 pick the wool colour, 14 being red, and bit 0x10 marks a shorn
    // sheep. Setting 0x1E later therefore keeps the colour and only removes the wool.
    sheep.data[18] = EntityDataValue{EntityDataValue::Byte{0x0E}};
    f.add(2, "zombie", {3, 64, 3});
    f.add(3, "end_crystal", {4, 64, 4});
    ASSERT_GT(f.draw(), 0u);
    // Light (1, 0.5, 0.25) times the red wool 0xB02E26 on the wool layer, the body
    // untinted; the model's face shade scales all three channels alike.
    const auto ratios = [](const std::array<float, 3>& rgb) {
        // Dividing by red cancels the face shade, which is unknown per vertex, and leaves only
        // light times tint.
        return std::array<float, 2>{rgb[1] / rgb[0], rgb[2] / rgb[0]};
    };
    const std::array<float, 2> wool = ratios({0xB0, 0x2E * 0.5f, 0x26 * 0.25f});
    const std::array<float, 2> body = ratios({1, 0.5f, 0.25f});
    std::set<float> layers;
    for (const EntityVertex& v : f.out) {
        layers.insert(v.layer);
        const std::array<float, 3> rgb{float(v.colour & 0xFF), float(v.colour >> 8 & 0xFF),
                                       float(v.colour >> 16 & 0xFF)};
        ASSERT_GT(rgb[0], 60);
        const std::array<float, 2> expected = v.layer == 4 ? wool : body;
        const std::array<float, 2> got = ratios(rgb);
        // Each channel is a whole number, so a rounding error of about a unit grows when divided
        // by red. The tolerance scales the same way, and the check that red exceeds 60 keeps it
        // small.
        for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(got[i], expected[i], 2.5f / rgb[0]) << v.layer;
    }
    EXPECT_EQ(layers, (std::set<float>{3, 4}));  // no zombie (texture missing), no crystal

    sheep.data[18] = EntityDataValue{EntityDataValue::Byte{0x1E}};  // sheared: no wool
    f.draw();
    for (const EntityVertex& v : f.out) EXPECT_EQ(v.layer, 3);
}

TEST(EntityPass, MobsArePosedBeforeTheirLayersAreDrawn) {
    // How far in front of or behind its feet a lone mob reaches, in blocks.
    const auto reach = [](const char* type, bool aggressive) {
        // A new fixture for every call keeps one mob's vertices and flags out of the next
        // measurement.
        PassFixture f;
        f.textures.texture_cache["entity/zombie/zombie"] = EntityTextureRef{3, {0.25f, 0.25f}};
        f.textures.texture_cache["entity/piglin/piglin_brute"] = EntityTextureRef{3, {0.25f, 0.25f}};
        Entity& mob = f.add(1, type, {2.5, 64, 2.5});
        // Bit 0x04 of index 15 marks a mob that is going for a target.
        if (aggressive) mob.data[15] = EntityDataValue{EntityDataValue::Byte{0x04}};
        f.draw();
        float most = 0, highest = -1e9f;
        for (const EntityVertex& v : f.out) {
            most = std::max(most, std::fabs(v.position[2] - 2.5f));
            highest = std::max(highest, v.position[1]);
        }
        return std::pair<float, float>{most, highest - 64.0f};
    };
    // A zombie holds its arms out ahead; a piglin brute lets them hang within its head's depth.
    EXPECT_GT(reach("zombie", false).first, 0.6f);
    EXPECT_LT(reach("zombie", false).second, 2.0f);  // and stands its own height
    EXPECT_LT(reach("piglin_brute", true).first, 0.3f);
    // Going for a target it lifts them above its shoulders: they reach less far ahead.
    const float calm = reach("zombie", false).first, angry = reach("zombie", true).first;
    EXPECT_GT(angry, 0.55f);
    EXPECT_LT(angry, calm - 0.01f);
}

}  // namespace entity_pass_test
}  // namespace
