// Model resolution against small hand-made jars: parent chains, texture references,
// element rotation, quarter turns of the model, UVs and the boxes of shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "gamedata/model_files.h"
#include "support/test_jar.h"

namespace {

// cache_ is built from archive_ and declared after it, so it is destroyed first. Keep that order.
class ModelFiles : public ::testing::Test {
protected:
    // Each call makes a new archive and a new cache, so a model name used again is read from the
    // new jar and not answered from earlier results.
    void open(const TestJar& jar) {
        path_ = jar.write(test_scratch_dir("model-files") / "client.jar");
        archive_ = std::make_unique<ZipArchive>(MUST(zip_open(path_.string())));
        cache_ = asset_cache_new(*archive_);
    }
    // x and y count quarter turns, not degrees: 1 stands for 90.
    std::shared_ptr<const ResolvedModel> resolve(std::string name, uint64_t x = 0, uint64_t y = 0) {
        return assets_resolve_model(cache_, ModelRef{std::move(name), x, y});
    }

    std::filesystem::path path_;
    std::unique_ptr<ZipArchive> archive_;
    AssetCache cache_;
};

// The faces use #all without defining it, so a child model must supply the texture; alone, the
// cube gives a box but no quads. Each cullface names its own face, so tests can follow a face
// through a turn.
constexpr const char* kCube = R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{
  "down":{"texture":"#all","cullface":"down"},"up":{"texture":"#all","cullface":"up"},
  "north":{"texture":"#all","cullface":"north"},"south":{"texture":"#all","cullface":"south"},
  "west":{"texture":"#all","cullface":"west"},"east":{"texture":"#all","cullface":"east","tintindex":-1}}}]})";

TEST_F(ModelFiles, MissingModelIsEmptyAndSharedOnTheSecondAsk) {
    open(TestJar{});
    auto first = resolve("block/nothing");
    EXPECT_TRUE(first->quads.empty());
    EXPECT_TRUE(first->boxes.empty());
    // This compares pointers: even an absent model is remembered after the first ask.
    EXPECT_EQ(first, resolve("block/nothing"));
    // Another spelling is another key, with equal content.
    open(TestJar{}.model("block/cube", kCube).model("block/stone", R"({"parent":"block/cube","textures":{"all":"block/stone"}})"));
    auto plain = resolve("block/stone"), named = resolve("minecraft:block/stone");
    EXPECT_NE(plain, named);
    ASSERT_EQ(plain->quads.size(), 6u);
    EXPECT_EQ(named->quads.size(), 6u);
    EXPECT_EQ(plain->quads[0].texture, "block/stone");
}

TEST_F(ModelFiles, ParentChainStopsAfterSixteenFilesAndChildDefinitionsWin) {
    TestJar jar;
    // m0 -> m1 -> ... -> m20; only m16 and beyond define the elements.
    for (int i = 0; i < 20; ++i)
        jar.model("block/m" + std::to_string(i), R"({"parent":"minecraft:block/m)" + std::to_string(i + 1) + R"("})");
    jar.model("block/m16", kCube);
    jar.model("block/loop", R"({"parent":"block/loop","textures":{"all":"block/a"}})");
    jar.model("block/child", R"({"parent":"block/parent","textures":{"all":"block/child_tex"},
        "elements":[{"from":[0,0,0],"to":[16,8,16],"faces":{"up":{"texture":"#all"}}}]})");
    // The child's element list replaces this one whole. Merged lists would give three boxes
    // instead of one.
    jar.model("block/parent", R"({"textures":{"all":"block/parent_tex"},"elements":[{"from":[0,0,0],"to":[1,1,1]},{"from":[0,0,0],"to":[2,2,2]}]})");
    open(jar);
    EXPECT_TRUE(resolve("block/m0")->boxes.empty());  // m16 would be the 17th file of m0's chain
    EXPECT_EQ(resolve("block/m1")->boxes.size(), 1u);  // and is the 16th of m1's
    EXPECT_TRUE(resolve("block/loop")->quads.empty());
    // Seventeen files plus loop. Parents carry the minecraft: prefix and the test's names do not,
    // so files, unlike resolved models, share one key across spellings. The check must come before
    // the next resolve, which reads more files.
    EXPECT_EQ(cache_.model_files.size(), 18u);  // m0..m16 and loop, each read once

    auto child = resolve("block/child");
    ASSERT_EQ(child->quads.size(), 1u);
    EXPECT_EQ(child->quads[0].texture, "block/child_tex");
    ASSERT_EQ(child->boxes.size(), 1u);
    EXPECT_EQ(child->boxes[0], (ModelBox{0, 0, 0, 1, 0.5f, 1}));
}

TEST_F(ModelFiles, TextureReferences) {
    struct Case {
        const char* textures;
        const char* face_texture;
        const char* expected;  // nullptr: the face is dropped
    };
    // Eight lookups, a to h, may still reach a name; a ninth drops the face. A texture that refers
    // to itself is dropped as well.
    const Case cases[] = {
        {R"({"a":"#b","b":"minecraft:block/stone"})", "#a", "block/stone"},
        {R"({"a":{"sprite":"block/sprite"}})", "#a", "block/sprite"},
        {R"({"a":"#b"})", "#a", nullptr},
        {R"({})", "#a", nullptr},
        {R"({"x":"y"})", "", ""},
        {R"({"a":"#b","b":"#c","c":"#d","d":"#e","e":"#f","f":"#g","g":"#h","h":"block/eight"})", "#a", "block/eight"},
        {R"({"a":"#b","b":"#c","c":"#d","d":"#e","e":"#f","f":"#g","g":"#h","h":"#i","i":"block/nine"})", "#a", nullptr},
        {R"({"a":"#a"})", "#a", nullptr},
        {R"({"a":5})", "#a", nullptr},
    };
    for (const Case& c : cases) {
        std::string model = R"({"textures":)" + std::string(c.textures) +
                            R"(,"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{"up":{"texture":")" +
                            c.face_texture + R"("}}}]})";
        // Every row reuses the name block/t, so each needs a fresh cache; otherwise the first
        // row's result would answer for the rest.
        open(TestJar{}.model("block/t", model));
        auto resolved = resolve("block/t");
        if (!c.expected) {
            EXPECT_TRUE(resolved->quads.empty()) << c.textures;
        } else {
            ASSERT_EQ(resolved->quads.size(), 1u) << c.textures;
            EXPECT_EQ(resolved->quads[0].texture, c.expected) << c.textures;
        }
    }
}

TEST_F(ModelFiles, FacesCornersUvsShadeAndTint) {
    open(TestJar{}.model("block/cube", kCube).model("block/stone", R"({"parent":"block/cube","textures":{"all":"block/stone"}})")
             .model("block/flat", R"({"textures":{"t":"block/t"},"elements":[{"from":[2,0,4],"to":[14,8,12],"shade":false,
                 "faces":{"north":{"texture":"#t","rotation":90},"up":{"texture":"#t","uv":[1,2,3]},
                          "down":{"texture":"#t","uv":[0,0,4,4],"rotation":-90,"cullface":"bottom"}}}]})"));
    auto cube = resolve("block/stone");
    ASSERT_EQ(cube->quads.size(), 6u);
    // Quads follow the order of Direction: west, east, down, up, north, south.
    const float shades[6] = {0.6f, 0.6f, 0.5f, 1.0f, 0.8f, 0.8f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cube->quads[i].shade, shades[i]);
        EXPECT_EQ(cube->quads[i].cullface, static_cast<Direction>(i));
        EXPECT_EQ(cube->quads[i].tinted, i == 1);  // "tintindex": -1 counts
    }
    // West: corners (F,T,F) (F,F,F) (F,F,T) (F,T,T); default UV (f.z, 16-t.y, t.z, 16-f.y).
    const ModelQuad& west = cube->quads[0];
    EXPECT_EQ(west.positions[0], (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(west.positions[2], (std::array<float, 3>{0, 0, 1}));
    // The default rectangle here is (0, 0) to (16, 16). UVs stay in file units, while positions
    // are divided by 16.
    EXPECT_EQ(west.uvs[0], (std::array<float, 2>{0, 0}));
    EXPECT_EQ(west.uvs[1], (std::array<float, 2>{0, 16}));
    EXPECT_EQ(west.uvs[2], (std::array<float, 2>{16, 16}));

    auto flat = resolve("block/flat");
    ASSERT_EQ(flat->quads.size(), 3u);
    const ModelQuad& down = flat->quads[0];
    // "shade": false gives 1 in place of the 0.5 that a down face has above.
    EXPECT_EQ(down.shade, 1.0f);
    EXPECT_FALSE(down.cullface);  // "bottom" names no direction
    // rotation -90 is three quarter turns: corner 0 takes P3 = (U2, V1).
    EXPECT_EQ(down.uvs[0], (std::array<float, 2>{4, 0}));
    const ModelQuad& up = flat->quads[1];  // a three-number uv falls back to the default
    EXPECT_EQ(up.uvs[0], (std::array<float, 2>{2, 4}));
    EXPECT_EQ(up.uvs[2], (std::array<float, 2>{14, 12}));
    const ModelQuad& north = flat->quads[2];  // rotation 90: corner 0 gets (U1, V2)
    // North mirrors x: U runs from 16 - 14 = 2 to 16 - 2 = 14, and V from 16 - 8 = 8 to 16.
    // Unrotated, corner 0 would be (2, 8).
    EXPECT_EQ(north.uvs[0], (std::array<float, 2>{2, 16}));
}

TEST_F(ModelFiles, QuarterTurnsMoveFacesCullfacesAndBoxes) {
    open(TestJar{}.model("block/cube", kCube).model("block/stone", R"({"parent":"block/cube","textures":{"all":"block/stone"}})")
             .model("block/slab", R"({"elements":[{"from":[0,0,0],"to":[16,8,16]}]})"));
    auto turned_x = resolve("block/stone", 1, 0);
    // A quad keeps the index of the face it came from, so 3 is still the file's up face. Its
    // cullface and shade follow the new direction: 0.8, not 1.
    const ModelQuad& was_up = turned_x->quads[3];
    EXPECT_EQ(was_up.cullface, Direction::North);
    EXPECT_EQ(was_up.shade, 0.8f);
    for (const auto& p : was_up.positions) EXPECT_EQ(p[2], 0.0f);
    auto turned_y = resolve("block/stone", 0, 1);
    EXPECT_EQ(turned_y->quads[1].cullface, Direction::South);  // east becomes south
    for (const auto& p : turned_y->quads[1].positions) EXPECT_EQ(p[2], 1.0f);
    EXPECT_EQ(resolve("block/stone", 5, 4)->quads[3].cullface, Direction::North);  // counts wrap

    EXPECT_EQ(resolve("block/slab")->boxes[0], (ModelBox{0, 0, 0, 1, 0.5f, 1}));
    // Two turns about x put the slab upside down: y from 0 to 0.5 becomes 0.5 to 1, with the lower
    // bound still first.
    EXPECT_EQ(resolve("block/slab", 2, 0)->boxes[0], (ModelBox{0, 0.5f, 0, 1, 1, 1}));
}

TEST_F(ModelFiles, ElementRotation) {
    open(TestJar{}
             .model("block/zero", R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"rotation":{"angle":0,"axis":"y","origin":[8,8,8]}}]})")
             .model("block/tilted", R"({"textures":{"t":"block/t"},"elements":[{"from":[0,0,8],"to":[16,16,8],
                 "rotation":{"angle":22.5,"axis":"y","origin":[8,8,8],"rescale":true},"faces":{"north":{"texture":"#t"}}}]})")
             .model("block/plain", R"({"textures":{"t":"block/t"},"elements":[{"from":[0,0,8],"to":[16,16,8],
                 "rotation":{"angle":22.5,"axis":"y","origin":[8,8,8]},"faces":{"north":{"texture":"#t"}}}]})")
             .model("block/bad", R"({"elements":[{"from":[0,0],"to":[16,16,16]},{"from":[0,0,0],"to":[16,"16",16]},"x"]})"));
    EXPECT_EQ(resolve("block/zero")->boxes.size(), 1u);
    auto tilted = resolve("block/tilted"), plain = resolve("block/plain");
    // A tilted element gives quads but no box. An angle of 0, as in block/zero, does not count as
    // tilted.
    EXPECT_TRUE(tilted->boxes.empty());
    ASSERT_EQ(tilted->quads.size(), 1u);
    // The corner (1, 1, 0.5) sits 0.5 from the origin; rescaled, 0.5 / cos(22.5 degrees).
    auto radius = [](const ModelQuad& q) {
        return std::hypot(q.positions[0][0] - 0.5f, q.positions[0][2] - 0.5f);
    };
    EXPECT_NEAR(radius(plain->quads[0]), 0.5f, 1e-5f);
    EXPECT_NEAR(radius(tilted->quads[0]), 0.5f / std::cos(22.5f * 0.017453292f), 1e-5f);
    // The distance alone would also fit a turn the other way. This fixes the direction: z falls
    // from 0.5 to about 0.309.
    EXPECT_NEAR(plain->quads[0].positions[0][2], 0.5f - 0.5f * std::sin(22.5f * 0.017453292f), 1e-5f);
    // A two-number from, a string inside to and an entry that is no object: none of them gives a
    // box.
    EXPECT_TRUE(resolve("block/bad")->boxes.empty());
}

TEST(ModelAngles, QuarterTurnsOfFileAngles) {
    // Angles wrap into a full circle, then whole quarters count: -90 becomes 270, three turns, and
    // 450 becomes 90, one turn. Remainders are dropped, so 135 gives one. A string or a JSON null
    // gives none.
    const std::pair<JsonValue, uint64_t> cases[] = {
        {270, 3}, {-90, 3}, {450, 1}, {45, 0}, {135, 1}, {89.9, 0}, {"90", 0}, {nullptr, 0},
        {1e300, 0}, {-1e300, 3}, {std::nan(""), 0},  // saturated: 2^63-1 is 127 mod 360
    };
    for (const auto& [value, turns] : cases) EXPECT_EQ(json_quarter_turns(&value), turns) << json_to_string(value);
    // This is a null pointer, no value at all, unlike the JSON null in the table.
    EXPECT_EQ(json_quarter_turns(nullptr), 0u);
}

}  // namespace
