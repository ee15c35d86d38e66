// The object renderer: which kinds it takes, the items it records for thrown things,
// TNT, falling blocks, frames and minecarts, and the geometry of orbs, boats,
// paintings and lightning.
#include <gtest/gtest.h>

#include <cmath>

#include "object_fixture.h"
#include "render/lightning_mesh.h"
#include "render/mat4_ops.h"
#include "render/object_render_utils.h"

namespace {

size_t model_vertex_count(std::string_view model) {
    std::vector<EntityVertex> out;
    model_render(*model_layer_get(model), mat4_identity(), no_pose(), 0, {1, 1}, 0, out);
    return out.size();
}

TEST(EntityObjects, TakesObjectKindsOnlyAndDrawsArrowsWithTheirTexture) {
    ObjectFixture f;
    f.make("zombie");
    EXPECT_FALSE(f.draw());
    f.make("item");
    EXPECT_FALSE(f.draw());

    f.texture("entity/projectiles/arrow");
    f.textures.texture_cache["entity/projectiles/arrow_tipped"] = EntityTextureRef{5, {0.25f, 0.25f}};
    f.make("arrow");
    ASSERT_TRUE(f.draw());
    ASSERT_EQ(f.vertices.size(), model_vertex_count("arrow#main"));
    EXPECT_EQ(f.vertices[0].layer, 3);
    f.set(11, data_int(-1));  // no colour: a plain arrow
    f.draw();
    EXPECT_EQ(f.vertices[0].layer, 3);
    f.set(11, data_int(0xFF0000));
    f.draw();
    EXPECT_EQ(f.vertices[0].layer, 5);

    // A kind whose texture is missing is still taken.
    f.no_texture("entity/trident/trident");
    f.make("trident");
    EXPECT_TRUE(f.draw());
    EXPECT_TRUE(f.vertices.empty());
}

TEST(EntityObjects, ThrownItemsFallBackToTheItemOfTheirName) {
    struct Case {
        std::string type;
        std::optional<uint32_t> stack;
        std::optional<uint32_t> drawn;
        float scale;
        bool full_bright;
    };
    for (const Case& c : {Case{"splash_potion", std::nullopt, 11u, 1, false},
                          Case{"lingering_potion", std::nullopt, 12u, 1, false},
                          Case{"splash_potion", 30u, 30u, 1, false}, Case{"fireball", std::nullopt, 14u, 3, true},
                          Case{"small_fireball", std::nullopt, 14u, 0.75f, true},
                          Case{"snowball", std::nullopt, std::nullopt, 1, false}}) {
        ObjectFixture f;
        f.make(c.type);
        if (c.stack) f.set(8, data_item(*c.stack));
        ASSERT_TRUE(f.draw()) << c.type;
        ASSERT_EQ(f.items.size(), c.drawn ? 1u : 0u) << c.type;
        if (!c.drawn) continue;
        const ItemDraw& d = f.items[0];
        EXPECT_EQ(d.item_id, *c.drawn);
        EXPECT_EQ(d.context, DisplayContext::Ground);
        EXPECT_FLOAT_EQ(d.matrix[12], 1);
        // Facing a camera at yaw 0: x turned round, the scale kept.
        EXPECT_NEAR(d.matrix[0], -c.scale, 1e-5f) << c.type;
        EXPECT_EQ(d.light[1], c.full_bright ? 1.0f : 0.25f) << c.type;
    }
}

TEST(EntityObjects, PrimedTntSwellsAndFlashesByItsFuse) {
    struct Case {
        int32_t fuse;
        EntityTime age;
        float scale;
        bool flash;
    };
    for (const Case& c : {Case{35, 3 * ObjectFixture::kSecond, 1.3f, false}, Case{20, 0, 1.0f, true},
                          Case{9, 0, 1.00003f, false}, Case{2147483647, 0, 1.0f, false}}) {
        ObjectFixture f;
        f.context.light_at = [](int32_t, int32_t y, int32_t) { return std::array<float, 3>{float(y) / 100, 0, 0}; };
        f.make("tnt", {0.5, 64.6, 0.5});
        f.entity.spawned_at = ObjectFixture::kNow - c.age;
        f.set(8, data_int(c.fuse));
        ASSERT_TRUE(f.draw());
        ASSERT_EQ(f.items.size(), 1u);
        const ItemDraw& d = f.items[0];
        EXPECT_EQ(d.item_id, 13u);
        EXPECT_NEAR(d.matrix[0], c.scale, 1e-6f) << c.fuse;
        EXPECT_FLOAT_EQ(d.matrix[13], 2.5f);
        // The light is taken half a block up: at 65, not at 64.
        EXPECT_FLOAT_EQ(d.light[0], c.flash ? 1.6f : 0.65f) << c.fuse;
    }
}

TEST(EntityObjects, FallingBlocksAndFangsWithoutWhatTheyNeedAreTakenAndDrawNothing) {
    ObjectFixture f;
    f.make("falling_block");
    f.entity.spawn_data = 2;  // a state without an item
    EXPECT_TRUE(f.draw());
    EXPECT_TRUE(f.items.empty());
    f.entity.spawn_data = 1;
    EXPECT_TRUE(f.draw());
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].item_id, 18u);
    EXPECT_FLOAT_EQ(f.items[0].matrix[13], 2.5f);

    f.texture("entity/illager/evoker_fangs");
    f.make("evoker_fangs");
    EXPECT_TRUE(f.draw());
    EXPECT_TRUE(f.vertices.empty());
    // Bitten half a second ago: drawn; two seconds ago: gone.
    f.entity.status = std::pair<uint8_t, EntityTime>{4, ObjectFixture::kNow - ObjectFixture::kSecond / 2};
    f.draw();
    EXPECT_FALSE(f.vertices.empty());
    f.entity.status = std::pair<uint8_t, EntityTime>{4, ObjectFixture::kNow - 2 * ObjectFixture::kSecond};
    f.draw();
    EXPECT_TRUE(f.vertices.empty());
}

TEST(EntityObjects, OrbsPickTheirIconCellAndAreSeenFromBothSides) {
    ObjectFixture f;
    f.texture("entity/experience/experience_orb");
    f.make("experience_orb");
    f.set(8, data_int(20));
    ASSERT_TRUE(f.draw());
    ASSERT_EQ(f.vertices.size(), 12u);
    float u_low = 1, u_high = 0, v_low = 1, v_high = 0;
    for (const EntityVertex& v : f.vertices) {
        u_low = std::min(u_low, v.u), u_high = std::max(u_high, v.u);
        v_low = std::min(v_low, v.v), v_high = std::max(v_high, v.v);
    }
    // Icon 3: u 0.75 to 1 and v 0 to 0.25 of the image, a quarter of the layer.
    EXPECT_FLOAT_EQ(u_low, 0.1875f);
    EXPECT_FLOAT_EQ(u_high, 0.25f);
    EXPECT_FLOAT_EQ(v_low, 0);
    EXPECT_FLOAT_EQ(v_high, 0.0625f);
    // A negative value is the smallest orb and draws all the same.
    f.set(8, data_int(-5));
    f.draw();
    EXPECT_EQ(f.vertices.size(), 12u);

    for (const char* type : {"fishing_bobber", "dragon_fireball"}) {
        f.texture("entity/fishing/fishing_hook");
        f.texture("entity/enderdragon/dragon_fireball");
        f.make(type);
        ASSERT_TRUE(f.draw());
        EXPECT_EQ(f.vertices.size(), 6u) << type;
    }
    EXPECT_EQ(f.vertices[0].colour, 0xFFFFFFFFu);  // the fireball is white whatever the light
}

TEST(EntityObjects, ItemFramesShowTheirModelTheirItemOrTheMapModel) {
    ObjectFixture f;
    std::vector<std::string> asked;
    f.context.frame_model_id = [&asked](std::string_view path) -> std::optional<uint32_t> {
        asked.emplace_back(path);
        return 900;
    };
    f.make("item_frame");
    f.set(8, data_int(3));  // south
    ASSERT_TRUE(f.draw());
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].model_entry, 900u);
    EXPECT_EQ(asked.back(), "block/item_frame");
    EXPECT_FLOAT_EQ(f.items[0].matrix[14], 3.46875f);
    EXPECT_NEAR(f.items[0].matrix[0], -1, 1e-6f);  // turned half round about y
    EXPECT_NEAR(f.items[0].matrix[10], -1, 1e-6f);

    // Invisible and holding an egg: only the egg, half a block out (facing south: +z).
    f.set(0, EntityDataValue{EntityDataValue::Byte{0x20}});
    f.set(9, data_item(10));
    f.draw();
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_FALSE(f.items[0].model_entry);
    EXPECT_EQ(f.items[0].context, DisplayContext::Fixed);
    EXPECT_NEAR(f.items[0].matrix[14], 3 + 0.46875f - 0.5f, 1e-5f);

    // A filled map: the map model of a glow frame and no item.
    f.make("glow_item_frame");
    f.set(0, EntityDataValue{EntityDataValue::Byte{0}});
    f.set(9, data_item(17));
    f.draw();
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_TRUE(f.items[0].model_entry);
    EXPECT_EQ(asked.back(), "block/glow_item_frame_map");
}

TEST(EntityObjects, MinecartsJitterByIdAndSeatTheirBlock) {
    const Vec3 jitter = minecart_jitter(42);
    EXPECT_NEAR(jitter[0], -0.00075f, 1e-7f);
    EXPECT_NEAR(jitter[1], 0.00175f, 1e-7f);
    EXPECT_NEAR(jitter[2], -0.00025f, 1e-7f);

    for (const auto& [type, item, lift] : {std::tuple{"hopper_minecart", 16u, 0.046875f},
                                            std::tuple{"chest_minecart", 15u, 0.28125f}}) {
        ObjectFixture f;
        f.texture("entity/minecart/minecart");
        f.make(type);
        f.entity.id = 42;
        ASSERT_TRUE(f.draw());
        ASSERT_EQ(f.items.size(), 1u);
        EXPECT_EQ(f.items[0].item_id, item);
        EXPECT_NEAR(f.items[0].matrix[13], 2 + 0.00175f + 0.375f + lift, 1e-5f) << type;
        EXPECT_EQ(f.vertices.size(), model_vertex_count("minecart#main"));
    }
    // A block of its own in synced data replaces the kind's, at its own offset.
    ObjectFixture f;
    f.make("minecart");
    f.set(11, EntityDataValue{EntityDataValue::BlockState{1}});
    f.set(12, data_int(8));
    f.draw();
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].item_id, 18u);
}

TEST(EntityObjects, BoatsAndRaftsFindTheirWoodAndKind) {
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(boat_wood_and_kind("bamboo_chest_raft"), (Pair{"bamboo", "chest_boat"}));
    EXPECT_EQ(boat_wood_and_kind("oak_chest_boat"), (Pair{"oak", "chest_boat"}));
    EXPECT_EQ(boat_wood_and_kind("bamboo_raft"), (Pair{"bamboo", "boat"}));
    EXPECT_EQ(boat_wood_and_kind("_boat"), (Pair{"", "boat"}));

    ObjectFixture f;
    f.texture("entity/chest_boat/bamboo");
    f.make("bamboo_chest_raft");
    ASSERT_TRUE(f.draw());
    EXPECT_EQ(f.vertices.size(), model_vertex_count("chest_boat/bamboo#main"));
    f.make("oak_boat");  // its texture is not there
    EXPECT_TRUE(f.draw());
    EXPECT_TRUE(f.vertices.empty());
}

// Boats and minecarts are drawn from above their place with the model upside down:
// what they draw rises from their place (drawn at y 2) to above it, never into the
// ground below.
TEST(EntityObjects, BoatsAndMinecartsRestOnTheirPlace) {
    for (const auto& [type, texture] : {std::pair{"minecart", "entity/minecart/minecart"},
                                        std::pair{"hopper_minecart", "entity/minecart/minecart"},
                                        std::pair{"oak_boat", "entity/boat/oak"},
                                        std::pair{"bamboo_chest_raft", "entity/chest_boat/bamboo"}}) {
        ObjectFixture f;
        f.texture(texture);
        f.make(type);
        ASSERT_TRUE(f.draw());
        ASSERT_FALSE(f.vertices.empty()) << type;
        float low = 1e9f, high = -1e9f;
        for (const EntityVertex& v : f.vertices) low = std::min(low, v.position[1]), high = std::max(high, v.position[1]);
        EXPECT_NEAR(low, 2.0f, 0.01f) << type;
        EXPECT_GT(high, 2.25f) << type;
    }
}

TEST(EntityObjects, PaintingsNeedAVariantAndAreClampedToSixteenBlocks) {
    ObjectFixture f;
    f.texture("painting/kebab");
    f.texture("painting/back");
    f.make("painting");
    f.set(8, data_int(2));
    EXPECT_TRUE(f.draw());
    EXPECT_TRUE(f.vertices.empty());

    const auto inline_variant = [](int32_t w, int32_t h) {
        return EntityDataValue{EntityDataValue::PaintingVariant{PaintingRef{PaintingRef::Inline{w, h, "minecraft:kebab"}}}};
    };
    for (const auto& [w, h, count] : {std::tuple{1, 1, 36u}, std::tuple{4, 3, 228u}, std::tuple{20, 1, 6u * 66u},
                                      std::tuple{-4, 0, 36u}}) {
        f.set(9, inline_variant(w, h));
        f.draw();
        EXPECT_EQ(f.vertices.size(), count) << w << "x" << h;
    }

    // A registered variant: its size and asset from the server's registry.
    VariantRegistries registries;
    JsonObject data;
    data.insert_or_assign("asset_id", JsonValue("minecraft:kebab"));
    data.insert_or_assign("height", JsonValue(2));
    data.insert_or_assign("width", JsonValue(2));
    registries["painting_variant"] = {VariantEntry{"minecraft:kebab", JsonValue(std::move(data))}};
    f.context.variants = &registries;
    f.set(9, EntityDataValue{EntityDataValue::PaintingVariant{PaintingRef{PaintingRef::Registered{0}}}});
    f.draw();
    EXPECT_EQ(f.vertices.size(), 6u * (8 + 4 + 4));
    f.set(9, EntityDataValue{EntityDataValue::PaintingVariant{PaintingRef{PaintingRef::Registered{1}}}});
    f.draw();
    EXPECT_TRUE(f.vertices.empty());
}

TEST(EntityObjects, LightningKeepsItsShapeAndIsFaint) {
    ObjectFixture f;
    f.make("lightning_bolt");
    ASSERT_TRUE(f.draw({5, 6, 7}));
    ASSERT_EQ(f.triangles.size(), kLightningBoltVertices * kLightningVertexFloats);
    const std::vector<float> first = f.triangles;
    f.draw({5, 6, 7}, ObjectFixture::kNow + 10 * ObjectFixture::kSecond);
    EXPECT_EQ(f.triangles, first);
    for (size_t i = 0; i < first.size(); i += kLightningVertexFloats) ASSERT_FLOAT_EQ(first[i + 6], 0.3f);

    // Another place moves the same shape; the trunk ends right at the bolt.
    std::vector<float> at_origin;
    lightning_bolt_mesh(0x1234 ^ 0x5678, {0, 0, 0}, at_origin);
    for (size_t i = 0; i < first.size(); i += kLightningVertexFloats) {
        ASSERT_FLOAT_EQ(first[i], at_origin[i] + 5);
        ASSERT_FLOAT_EQ(first[i + 1], at_origin[i + 1] + 6);
    }
    // Pass 0's first trunk quad (segment 7): half widths 0.16 below and 0.17 above.
    EXPECT_NEAR(at_origin[1], 112, 1e-5f);
    EXPECT_NEAR(at_origin[7 + 1], 128, 1e-5f);
    std::vector<float> none;
    lightning_bolt_mesh(1, {NAN, 0, 0}, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
