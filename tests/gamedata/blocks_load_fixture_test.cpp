// blocks_load on the game-data fixture: the 26.3 block list over Mojang's own
// blockstates, models and textures as the npm package minecraft-assets carries them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "gamedata/block_table_build.h"
#include "support/gamedata_fixture.h"

namespace {

// Checks single block states of one large loaded table against known values: render kind, shapes,
// fluids, tints, rotations and animations. The table is loaded once per suite, since it covers
// tens of thousands of states, and the tests only read it, so their order does not matter. A test
// looks up a state id by block name and property text, then uses that id as index into the table's
// parallel per-state vectors. Values found there lead on to shared lists such as models, shapes
// and rotation sets.
class BlocksLoadFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!gamedata_fixture_dir()) return;
        Result<BlockStateTable> loaded = blocks_load(*gamedata_fixture_dir());
        // A failed ASSERT returns from this function, so table_ stays null and the check in SetUp
        // fails each test instead of letting it dereference null.
        ASSERT_TRUE(loaded) << loaded.error().message;
        table_ = new BlockStateTable(std::move(loaded).value());
    }
    static void TearDownTestSuite() {
        delete table_;
        table_ = nullptr;
    }
    void SetUp() override {
        // The skip has to come first: without the fixture table_ is null too, and the next check
        // would report a failure.
        ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
        ASSERT_NE(table_, nullptr);
    }

    // The id of the state of the block with exactly these properties (in name order).
    static uint16_t state(std::string_view block, std::string_view properties = "") {
        // The whole property text must be equal, so leaving out a property or changing the order
        // finds nothing. The id fits the cast: the fixture has 35723 states, below 65536.
        for (size_t id = 0; id < table_->states.size(); ++id)
            if (block_state_name(*table_, static_cast<uint16_t>(id)) == block && table_->state_properties[id] == properties)
                return static_cast<uint16_t>(id);
        // ASSERT macros need a void function, so this records a failure and goes on. The test then
        // continues with state 0, and its later checks may fail as a consequence.
        ADD_FAILURE() << "no state " << block << "[" << properties << "]";
        return 0;
    }

    // Owned by the suite. It is null before loading, after a failed load and after teardown;
    // deleting null does nothing.
    static inline BlockStateTable* table_ = nullptr;
};

TEST_F(BlocksLoadFixture, SummaryCountsEveryStateAndNamesTheBlocksWithoutTexture) {
    const std::string& summary = table_->summary;
    std::printf("%s\n", summary.c_str());
    EXPECT_TRUE(summary.starts_with("35723 blok-toestanden: ")) << summary;
    EXPECT_EQ(table_->states.size(), kFixtureStateCount);
    // The npm assets are of an older version than 26.3: its new blocks (the poplar wood
    // family and the rest) have no blockstate file and are drawn in plain colours.
    const size_t marker = summary.find("; zonder textuur (");
    ASSERT_NE(marker, std::string::npos) << summary;
    // The marker text is 18 characters long, so atoi starts at the first digit of the count and
    // stops at the closing parenthesis.
    const int untextured = std::atoi(summary.c_str() + marker + 18);
    EXPECT_EQ(untextured, 118) << summary;
    EXPECT_NE(summary.find("): poplar_planks, poplar_sapling, poplar_log, "), std::string::npos) << summary;
    EXPECT_EQ(table_->states[state("poplar_planks")].render_kind, RenderKind::OpaqueCube);
    EXPECT_EQ(table_->states[state("poplar_planks")].face_tints[0], plain_colour_index(state("poplar_planks")));
}

// The layer of a texture, found through a full cube that shows it on its south face.
uint16_t layer_of_cube(const BlockStateTable& table, std::string_view block) {
    auto found = table.cube_face_textures.find(std::string(block));
    // Layer 0 doubles as "not found"; plain-coloured states carry it as well.
    return found == table.cube_face_textures.end() ? 0 : found->second.layer;
}

TEST_F(BlocksLoadFixture, OakStairsFacingNorthHalfBottom) {
    const uint16_t dry = state("oak_stairs", "facing=north,half=bottom,shape=straight,waterlogged=false");
    const uint16_t wet = state("oak_stairs", "facing=north,half=bottom,shape=straight,waterlogged=true");
    const StateInfo& info = table_->states[dry];
    EXPECT_EQ(info.render_kind, RenderKind::Model);
    EXPECT_EQ(table_->states[wet].model, info.model);  // same models, same turns: one baked model
    // Layer numbers follow from the load, so the expected one is looked up through another block
    // with the same texture instead of being written down here.
    const uint16_t planks = layer_of_cube(*table_, "oak_planks");
    ASSERT_NE(planks, 0);
    const std::vector<BakedQuad>& quads = table_->models[info.model];
    ASSERT_FALSE(quads.empty());
    for (const BakedQuad& q : quads) EXPECT_EQ(q.layer, planks);
    EXPECT_EQ(table_->state_particle[dry], (ParticleTexture{planks, 0}));
    EXPECT_EQ(table_->state_fluid[dry], 0);
    // The same byte as a water source, level 0 in WaterAtEachLevel.
    EXPECT_EQ(table_->state_fluid[wet], 0x28);
    // Built-in shapes: the bottom slab and the step along the north side, as outline too.
    const std::vector<ModelBox>& shape = table_->shapes[info.collision_shape];
    ASSERT_EQ(shape.size(), 2u);
    EXPECT_EQ(shape[0], (ModelBox{0, 0, 0, 1, 0.5f, 1}));
    // A box is its low corner followed by its high corner, in blocks. Here y runs from 0.5 to 1
    // and z from 0 to 0.5, north being the low z side.
    EXPECT_EQ(shape[1], (ModelBox{0, 0.5f, 0, 1, 1, 0.5f}));
    EXPECT_EQ(table_->state_outline_shape[dry], info.collision_shape);
    EXPECT_EQ(block_state_property(*table_, dry, "half"), "bottom");
}

TEST_F(BlocksLoadFixture, WaterAtEachLevel) {
    const uint16_t water_layer = table_->fluid_layers[0];
    ASSERT_NE(water_layer, 0);
    for (int level = 0; level < 16; ++level) {
        const uint16_t id = state("water", "level=" + std::to_string(level));
        const StateInfo& info = table_->states[id];
        EXPECT_EQ(info.render_kind, RenderKind::Water);
        EXPECT_EQ(info.face_layers[3], water_layer);
        EXPECT_EQ(info.face_tints[3], 5);
        EXPECT_EQ(info.collision_shape, 0);
        EXPECT_EQ(table_->state_outline_shape[id], 0);
        // Flowing levels count down from the source: level 3 gives 0x25 and level 7 gives 0x21.
        // Levels 8 to 15 all share 0x38.
        const uint8_t expected = level == 0 ? 0x28 : level < 8 ? 0x28 - level : 0x38;
        EXPECT_EQ(table_->state_fluid[id], expected) << level;
        EXPECT_EQ(table_->state_particle[id], (ParticleTexture{water_layer, 5}));
    }
    for (uint16_t layer : table_->fluid_layers) EXPECT_NE(layer, 0);
    const uint16_t lava = state("lava", "level=0");
    // Hidden does not mean without data: the state keeps its fluid layer and fluid byte.
    EXPECT_EQ(table_->states[lava].render_kind, RenderKind::Hidden);
    EXPECT_EQ(table_->states[lava].face_layers[0], table_->fluid_layers[3]);
    EXPECT_EQ(table_->state_fluid[lava], 0x48);
}

TEST_F(BlocksLoadFixture, LeavesAndGrassTints) {
    const uint16_t leaves = state("oak_leaves", "distance=7,persistent=false,waterlogged=false");
    const StateInfo& info = table_->states[leaves];
    EXPECT_EQ(info.render_kind, RenderKind::TransparentCube);
    for (uint8_t tint : info.face_tints) EXPECT_EQ(tint, 2);
    EXPECT_EQ(table_->state_leaves[leaves], 1);
    EXPECT_EQ(table_->state_see_through[leaves], 1);
    EXPECT_EQ(table_->state_particle[leaves].tint, 2);
    EXPECT_EQ(table_->state_particle[leaves].layer, info.face_layers[0]);

    const uint16_t grass = state("grass_block", "snowy=false");
    const StateInfo& g = table_->states[grass];
    EXPECT_EQ(g.render_kind, RenderKind::OpaqueCube);
    EXPECT_EQ(g.collision_shape, 1);
    // Faces are indexed west, east, down, up, north, south, so the 1 at index 3 is the top.
    const uint8_t expected_tints[6] = {0, 0, 0, 1, 0, 0};  // only the top, the side overlay is not a cube face
    for (int face = 0; face < 6; ++face) EXPECT_EQ(g.face_tints[face], expected_tints[face]) << face;
    EXPECT_NE(g.face_layers[3], g.face_layers[0]);
    EXPECT_EQ(table_->state_particle[grass].tint, 0);  // dirt, untinted
    // The tint kind is the index into the colours: kind 1, which the top face has, holds 145, 189,
    // 89 scaled to the range 0 to 1.
    EXPECT_EQ(table_->tint_colours.colours[1], (TintColour{145 / 255.0f, 189 / 255.0f, 89 / 255.0f}));
    ASSERT_TRUE(table_->grass_colormap);
    EXPECT_EQ(table_->grass_colormap->width, 256u);
    EXPECT_TRUE(table_->foliage_colormap);
}

TEST_F(BlocksLoadFixture, RandomRotationOfGrassTops) {
    const uint16_t grass = state("grass_block", "snowy=false");
    const uint8_t set = table_->state_rotation_set[grass];
    ASSERT_NE(set, 0);
    // Set numbers start at 1 because 0 means no rotation set, so set n is stored at n - 1.
    const auto& entries = table_->rotation_sets[set - 1];
    ASSERT_EQ(entries.size(), 4u);  // y 0, 90, 180, 270, equally likely
    EXPECT_EQ(entries[0], (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 0}));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_NE(entries[i][3], 0) << i;  // the top turns with the model
        // A turn about the vertical axis moves the side faces round but leaves their textures
        // upright; only the top and bottom spin in place.
        EXPECT_EQ(entries[i][0], 0) << i;  // the sides keep their orientation
    }
    EXPECT_NE(entries[1], entries[2]);
    EXPECT_EQ(table_->state_rotation_set[state("grass_block", "snowy=true")], 0);
    EXPECT_LE(table_->rotation_sets.size(), 63u);
}

TEST_F(BlocksLoadFixture, AnimatedTexturesWithTheirFrameTimes) {
    // The result points into the table's own vector; null means the layer is not animated.
    auto animation_of = [&](uint16_t layer) -> const TextureAnimation* {
        for (const TextureAnimation& a : table_->texture_animations)
            if (a.layer == layer) return &a;
        return nullptr;
    };
    const TextureAnimation* prismarine = animation_of(layer_of_cube(*table_, "prismarine"));
    ASSERT_NE(prismarine, nullptr);
    EXPECT_EQ(prismarine->frame_count, 4u);
    EXPECT_TRUE(prismarine->interpolate);
    // The playback order is longer than the strip: 22 steps reuse the 4 images, so a step's index
    // picks an image and its time says how long it stays.
    ASSERT_EQ(prismarine->frames.size(), 22u);
    EXPECT_EQ(prismarine->frames[3].index, 2u);
    EXPECT_EQ(prismarine->frames[3].time, 300u);
    const TextureAnimation* water = animation_of(table_->fluid_layers[0]);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->frame_count, 32u);
    EXPECT_EQ(water->frames[5].time, 2u);
    EXPECT_FALSE(water->opaque);
    const TextureAnimation* lava = animation_of(table_->fluid_layers[3]);
    ASSERT_NE(lava, nullptr);
    EXPECT_TRUE(lava->opaque);
}

TEST_F(BlocksLoadFixture, ModelPathsAndTheirShapes) {
    // A torch: drawn from its model, no collision, an outline to aim at.
    const uint16_t torch = state("torch");
    EXPECT_EQ(table_->states[torch].render_kind, RenderKind::Model);
    EXPECT_EQ(table_->states[torch].collision_shape, 0);
    // Shape index 0 stands for no boxes, so any other index gives something to aim at.
    EXPECT_NE(table_->state_outline_shape[torch], 0);
    // Short grass: one model, tinted by the grass colour.
    const uint16_t grass = state("short_grass");
    EXPECT_EQ(table_->states[grass].render_kind, RenderKind::Model);
    EXPECT_EQ(table_->state_particle[grass].tint, 1);
    // Air and the bubble column are hidden; the column holds water.
    EXPECT_EQ(table_->states[0].render_kind, RenderKind::Hidden);
    const uint16_t column = state("bubble_column", "drag=true");
    EXPECT_EQ(table_->states[column].render_kind, RenderKind::Hidden);
    EXPECT_EQ(table_->state_fluid[column], 0x28);
    EXPECT_EQ(table_->state_particle[column], (ParticleTexture{0, 0}));
    // A sweep over all states that each stored index lies inside its list. ASSERT stops at the
    // first bad state, which keeps one mistake from printing thousands of failures.
    for (size_t id = 0; id < table_->states.size(); ++id) {
        ASSERT_LT(table_->states[id].collision_shape, table_->shapes.size());
        ASSERT_LT(table_->state_outline_shape[id], table_->shapes.size());
        // The model index is checked only for states drawn from a model; the other kinds do not
        // draw through it.
        if (table_->states[id].render_kind == RenderKind::Model) {
            ASSERT_LT(table_->states[id].model, table_->models.size());
        }
    }
}

}  // namespace
