/*
 * Tests the block-entity pass at two levels. The helpers that choose models, textures, angles and
 * neighbours are called directly with ordinary and unusable property values, while whole frames
 * are rendered through BlockEntityScene and judged by their vertices. As the fixture gives each
 * texture a layer of its own, the set of layers in a frame tells which textures were drawn. Moving
 * parts are checked by comparing vertex positions between scenes that differ only in their
 * animation state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "render/block_entity_fixture.h"
#include "render/block_entity_models.h"

namespace {

std::set<float> layers_of(const std::vector<EntityVertex>& vertices) {
    std::set<float> layers;
    for (const EntityVertex& v : vertices) layers.insert(v.layer);
    return layers;
}

// Returns -1e9 for an empty list, so a scene that drew nothing compares as lower than any real
// one.
float highest_y(const std::vector<EntityVertex>& vertices) {
    float y = -1e9f;
    for (const EntityVertex& v : vertices) y = std::max(y, v.position[1]);
    return y;
}

// Multiplies a point by a column-major matrix: the translation sits in elements 12 to 14, w is
// taken as 1, and there is no perspective divide.
Vec3 apply(const Mat4& m, Vec3 p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

TEST(BlockEntityPass, ChestLooksByVariantAndType) {
    struct Case {
        const char* variant;
        std::optional<std::string_view> type;
        const char* model;
        const char* texture;
        bool single;
    };
    // An ender chest is single whatever its type says. A missing type takes the same model and
    // texture as a single chest, yet its single flag stays false, so the flag cannot be inferred
    // from the model.
    const Case cases[] = {
        {"ender", "left", "chest#main", "entity/chest/ender", true},
        {"trapped", "left", "double_chest_left#main", "entity/chest/trapped_left", false},
        {"normal", "right", "double_chest_right#main", "entity/chest/normal_right", false},
        {"copper", "single", "chest#main", "entity/chest/copper", true},
        {"normal", std::nullopt, "chest#main", "entity/chest/normal", false},
    };
    for (const Case& c : cases) {
        const ChestLook look = chest_look(c.variant, c.type);
        EXPECT_EQ(look.model, c.model) << c.variant;
        EXPECT_EQ(look.texture, c.texture) << c.variant;
        EXPECT_EQ(look.single, c.single) << c.variant;
    }
}

// A left half finds its partner one step clockwise from its facing: north leads to east, x + 1,
// and east to south, z + 1. Another type, or none, steps the opposite way. A vertical facing has
// no such side, and the chest's own position comes back.
TEST(BlockEntityPass, DoubleChestPartnerByFacingAndType) {
    const BlockPosition at{10, 64, 5};
    EXPECT_EQ(chest_partner(at, "north", "left"), (BlockPosition{11, 64, 5}));
    EXPECT_EQ(chest_partner(at, "north", "right"), (BlockPosition{9, 64, 5}));
    EXPECT_EQ(chest_partner(at, "east", "left"), (BlockPosition{10, 64, 6}));
    EXPECT_EQ(chest_partner(at, "east", std::nullopt), (BlockPosition{10, 64, 4}));
    EXPECT_EQ(chest_partner(at, "up", "left"), at);
}

TEST(BlockEntityPass, LidAngleFollowsTheCubicEase) {
    // The ease is 1 - (1 - p)^3, so half progress gives 1 - 0.125 = 0.875 of a quarter turn. The
    // sign is negative because the lid turns backwards about its hinge.
    EXPECT_FLOAT_EQ(chest_lid_angle(0.5f), -0.875f * 3.1415927f / 2);
    EXPECT_FLOAT_EQ(chest_lid_angle(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(chest_lid_angle(1.0f), -3.1415927f / 2);
}

TEST(BlockEntityPass, EnderChestIsSingleWithTheEnderTexture) {
    BlockEntityScene scene;
    // The type is set to left on purpose: it must not lead to a double chest's model or texture.
    scene.place({0, 0, 0}, "ender_chest", "facing=north,type=left");
    scene.render();
    ASSERT_FALSE(scene.vertices.empty());
    EXPECT_EQ(layers_of(scene.vertices), std::set<float>{scene.layer_of("entity/chest/ender")});
}

// The left half at x = 10 faces north, so its partner is at x = 11. No block is placed there, only
// a lid state, which shows that the lookup goes by position. Either half's state must open the lid
// equally, or the two halves of a double chest would come apart.
TEST(BlockEntityPass, LeftHalfOpensWithItsPartnersLid) {
    BlockEntityScene open_own;
    open_own.place({10, 0, 0}, "chest", "facing=north,type=left");
    open_own.state.lids[{10, 0, 0}] = LidState{1, 1, true};
    open_own.render();

    BlockEntityScene open_partner;
    open_partner.place({10, 0, 0}, "chest", "facing=north,type=left");
    open_partner.state.lids[{11, 0, 0}] = LidState{1, 1, true};
    open_partner.render();

    BlockEntityScene closed;
    closed.place({10, 0, 0}, "chest", "facing=north,type=left");
    closed.render();

    ASSERT_EQ(open_own.vertices.size(), open_partner.vertices.size());
    EXPECT_GT(highest_y(open_partner.vertices), highest_y(closed.vertices) + 0.2f) << "the lid stands up";
    // The vertices are compared one by one, so both scenes must also emit them in the same order.
    for (size_t i = 0; i < open_own.vertices.size(); ++i)
        EXPECT_EQ(open_own.vertices[i].position, open_partner.vertices[i].position) << i;
    EXPECT_EQ(layers_of(closed.vertices), std::set<float>{closed.layer_of("entity/chest/normal_left")});
}

// The fixture registers no trapped chest texture, and the pass leaves the chest out without
// borrowing another. The stone beside it is no block entity and adds nothing either.
TEST(BlockEntityPass, ChestWithoutItsTextureDrawsNothing) {
    BlockEntityScene scene;
    scene.place({0, 0, 0}, "trapped_chest", "facing=north,type=single");
    scene.place({1, 0, 0}, "stone");
    scene.render();
    EXPECT_TRUE(scene.vertices.empty());
}

TEST(BlockEntityPass, ShulkerBoxesTurnByFacingAndTakeTheirColour) {
    // A rotation by 0 is the identity, so the model is built facing up and the other facings turn
    // it from there. A missing facing is read as up.
    EXPECT_EQ(shulker_orientation("up"), mat4_rotation_x_radians(0));
    EXPECT_EQ(shulker_orientation(std::nullopt), shulker_orientation("up"));
    // Follows the model's up vector: down sends it to -y and south to +z. The comparison allows
    // for rounding in the sines and cosines.
    const Vec3 down = apply(shulker_orientation("down"), {0, 1, 0});
    EXPECT_NEAR(down[1], -1.0f, 1e-6f);
    const Vec3 south = apply(shulker_orientation("south"), {0, 1, 0});
    EXPECT_NEAR(south[2], 1.0f, 1e-6f);
    EXPECT_EQ(shulker_texture(""), "entity/shulker/shulker");
    EXPECT_EQ(shulker_texture("red"), "entity/shulker/shulker_red");

    BlockEntityScene scene;
    scene.place({0, 0, 0}, "red_shulker_box", "facing=down");
    scene.place({2, 0, 0}, "shulker_box", "facing=up");
    scene.render();
    EXPECT_EQ(layers_of(scene.vertices),
              (std::set<float>{scene.layer_of("entity/shulker/shulker_red"), scene.layer_of("entity/shulker/shulker")}));
}

TEST(BlockEntityPass, PlacementBaseIsRelativeToTheOrigin) {
    EXPECT_EQ(block_entity_base({5, -3, 7}, {5, -3, 7}), mat4_rotation_x_radians(0));
    // The differences are 4294967295 and -4294967295, which do not fit in 32 bits, so the
    // subtraction must be done in a wider type before the result becomes a float.
    const Mat4 far = block_entity_base({2147483647, 0, -2147483647 - 1}, {-2147483648LL, 0, 2147483647});
    EXPECT_FLOAT_EQ(far[12], 4294967295.0f);
    EXPECT_FLOAT_EQ(far[14], -4294967295.0f);
}

TEST(BlockEntityPass, AnglesOfFacingAndRotation) {
    // East is three quarter turns, -270 degrees. A rotation counts sixteenths of a turn, so "4" is
    // 4 x 22.5 = 90 degrees, again negative. Text that is not a number, a missing value and a
    // vertical facing each give 0.
    EXPECT_FLOAT_EQ(block_facing_angle("east"), -4.712389f);
    EXPECT_FLOAT_EQ(block_facing_angle("up"), 0.0f);
    EXPECT_FLOAT_EQ(block_rotation_angle("4"), -1.5707964f);
    EXPECT_FLOAT_EQ(block_rotation_angle("x"), 0.0f);
    EXPECT_FLOAT_EQ(block_rotation_angle(std::nullopt), 0.0f);
}

// Red goes in the lowest byte and an opaque alpha in the highest. Channels are scaled by 255 and
// truncated: 0.5 gives 127.5, so 0x7F, and 0.25 gives 63.75, so 0x3F. Values outside 0 to 1 are
// clamped, and NaN becomes 0.
TEST(BlockEntityPass, LightColourIsPackedOnceForTheBlock) {
    EXPECT_EQ(block_light_colour({1.0f, 0.5f, 0.25f}), 0xFF3F7FFFu);
    EXPECT_EQ(block_light_colour({2.0f, -1.0f, NAN}), 0xFF0000FFu);
}

TEST(BlockEntityPass, UnloadedPositionsAndOtherBlocksAreSkipped) {
    BlockEntityScene scene;
    scene.near.push_back({100, 0, 100});  // no block: not loaded
    scene.place({0, 0, 0}, "stone");
    scene.render();
    EXPECT_TRUE(scene.vertices.empty());
    EXPECT_TRUE(scene.texts.empty());
}

// The table's book is created by the first frame that sees it and dropped by the first frame whose
// near list lacks its position, so the state cannot grow as the player travels.
TEST(BlockEntityPass, BooksComeWithTheTableAndGoWhenOutOfReach) {
    BlockEntityScene scene;
    scene.place({0, 0, 0}, "enchanting_table");
    scene.render();
    // Checked fatally because at() on the next line would throw if the entry were missing.
    ASSERT_TRUE(scene.state.books.count({0, 0, 0}));
    EXPECT_EQ(scene.state.books.at({0, 0, 0}).open, 0.0f) << "a new book starts closed";
    EXPECT_FALSE(scene.vertices.empty());
    scene.near.clear();
    scene.render();
    EXPECT_TRUE(scene.state.books.empty());
}

TEST(BlockEntityKinds, HeadsByTypeAndWallFacing) {
    EXPECT_STREQ(skull_look("dragon").model, "dragon_skull#main");
    EXPECT_STREQ(skull_look("wither_skeleton").texture, "entity/skeleton/wither_skeleton");
    EXPECT_STREQ(skull_look("player").texture, "entity/player/wide/steve");
    // A head type that is not known is drawn as a player's head, so it is never left without a
    // model.
    EXPECT_STREQ(skull_look("someone_new").model, "player_head#main");
    const WallHeadPlace south = wall_head_place("south");
    EXPECT_FLOAT_EQ(south.z, 0.25f);
    EXPECT_FLOAT_EQ(south.angle, -3.1415927f);
    // A facing that no wall head can have still gets a defined angle, and here that is -90
    // degrees, not 0.
    EXPECT_FLOAT_EQ(wall_head_place("up").angle, -1.5707964f);

    BlockEntityScene scene;
    scene.place({0, 0, 0}, "player_head", "rotation=0");
    scene.place({3, 0, 0}, "skeleton_wall_skull", "facing=south");
    scene.render();
    EXPECT_EQ(layers_of(scene.vertices), (std::set<float>{scene.layer_of("entity/player/wide/steve"),
                                                          scene.layer_of("entity/skeleton/skeleton")}));
}

// The pass draws the book and not the stand, so a lectern without a book yields no vertices.
TEST(BlockEntityKinds, LecternsShowABookOnlyWithOne) {
    BlockEntityScene without;
    without.place({0, 0, 0}, "lectern", "facing=north,has_book=false");
    without.render();
    EXPECT_TRUE(without.vertices.empty());
    BlockEntityScene with;
    with.place({0, 0, 0}, "lectern", "facing=north,has_book=true");
    with.render();
    EXPECT_FALSE(with.vertices.empty());
    EXPECT_TRUE(with.state.books.empty()) << "a lectern's book keeps no state";
}

// The namespace is dropped and the ending "_sherd" becomes "_pattern", so
// "minecraft:angler_pottery_sherd" names angler_pottery_pattern. An entry may be a string or an
// object with an id. A side with no entry, or with an item such as a brick, has no pattern and
// takes the plain side texture.
TEST(BlockEntityKinds, PotSidesTakeSherdPatternsOrThePlainSide) {
    const JsonValue front_sherd = json_parse(R"({"sherds":{"front":"minecraft:angler_pottery_sherd"}})").value();
    EXPECT_EQ(pot_side_pattern(&front_sherd, "front"), "entity/decorated_pot/angler_pottery_pattern");
    EXPECT_EQ(pot_side_pattern(&front_sherd, "back"), std::nullopt);
    const JsonValue object_form = json_parse(R"({"sherds":{"left":{"id":"danger_pottery_sherd"}}})").value();
    EXPECT_EQ(pot_side_pattern(&object_form, "left"), "entity/decorated_pot/danger_pottery_pattern");
    const JsonValue brick = json_parse(R"({"sherds":{"front":"minecraft:brick"}})").value();
    EXPECT_EQ(pot_side_pattern(&brick, "front"), std::nullopt);
    // Nothing precedes the ending here, and the name is still converted rather than refused.
    const JsonValue bare = json_parse(R"({"sherds":{"front":"_pottery_sherd"}})").value();
    EXPECT_EQ(pot_side_pattern(&bare, "front"), "entity/decorated_pot/_pottery_pattern");

    const auto side_layers = [](const char* data) {
        BlockEntityScene scene;
        scene.place({0, 0, 0}, "decorated_pot", "facing=south");
        if (data) scene.data[{0, 0, 0}] = json_parse(data).value();
        scene.render();
        // The textures are returned by value because the scene is destroyed when the lambda ends.
        return std::make_pair(layers_of(scene.vertices), scene.state.textures);
    };
    // One side has a sherd and the others have none, so the pattern and the plain side appear
    // together, along with the base.
    const auto [with_sherd, textures] = side_layers(R"({"sherds":{"front":"minecraft:angler_pottery_sherd"}})");
    EXPECT_EQ(with_sherd, (std::set<float>{textures.at("entity/decorated_pot/decorated_pot_base").layer,
                                           textures.at("entity/decorated_pot/decorated_pot_side").layer,
                                           textures.at("entity/decorated_pot/angler_pottery_pattern").layer}));
    // An array has no side names to look up, so the pot is drawn plain.
    const auto [as_array, unused] = side_layers(R"({"sherds":["minecraft:angler_pottery_sherd"]})");
    EXPECT_EQ(as_array, (std::set<float>{textures.at("entity/decorated_pot/decorated_pot_base").layer,
                                         textures.at("entity/decorated_pot/decorated_pot_side").layer}));
}

// At t = 3 the swing is sin(3 / pi) / (4 + 1), about 0.163. The divisor grows with t, so the swing
// dies away. North and south tilt about x, east and west about z, with opposite signs, and any
// other direction leaves the bell still.
TEST(BlockEntityKinds, BellSwingsByItsDirection) {
    const float t = 3.0f, s = std::sin(t / 3.1415927f) / (4 + t / 3);
    EXPECT_FLOAT_EQ(bell_swing("north", t).x, -s);
    EXPECT_FLOAT_EQ(bell_swing("south", t).x, s);
    EXPECT_FLOAT_EQ(bell_swing("east", t).z, -s);
    EXPECT_FLOAT_EQ(bell_swing("west", t).z, s);
    EXPECT_EQ(bell_swing("down", t).x, 0.0f);
    EXPECT_EQ(bell_swing(std::nullopt, t).z, 0.0f);

    BlockEntityScene still, rung;
    for (BlockEntityScene* scene : {&still, &rung}) scene->place({0, 0, 0}, "bell", "attachment=floor,facing=north");
    rung.state.bells[{0, 0, 0}] = BellState{"north", 3, true};
    still.render();
    rung.render();
    ASSERT_EQ(still.vertices.size(), rung.vertices.size());
    // Comparing only the first vertex is enough as long as the swinging body is emitted first.
    EXPECT_NE(still.vertices[0].position, rung.vertices[0].position);
}

}  // namespace
