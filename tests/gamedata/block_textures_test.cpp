// Block texture layers: scaling to 32x32, alpha kinds, the opaque fill, the layer
// cache and animation metadata.
#include <gtest/gtest.h>

#include "gamedata/block_textures.h"
#include "support/test_jar.h"

namespace {

// A w x h image whose pixel (x, y) is (x, y, frame-ish blue, alpha).
std::vector<uint8_t> gradient(uint32_t w, uint32_t h, uint8_t alpha = 255) {
    // The blue value y / w is a whole-number division, so it counts square frames down a vertical
    // strip: at width 16, row 16 starts frame 1.
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(y / w), alpha});
    return test_png(w, h, rgba);
}

// Holds one jar and the store that loads from it. The store points at layers_ and animations_
// instead of owning them, so open() must run before layer().
class BlockTextures : public ::testing::Test {
protected:
    // Can be called again within a test: layers, animations and store all start over, so nothing
    // cached from an earlier jar answers for the new one.
    void open(const TestJar& jar) {
        path_ = jar.write(test_scratch_dir("block-textures") / "client.jar");
        archive_ = std::make_unique<ZipArchive>(MUST(zip_open(path_.string())));
        // Layer 0 is taken from the start, so the first texture loaded gets index 1.
        layers_.assign(1, TextureLayer{});
        animations_.clear();
        store_ = BlockTextureStore{};
        store_.layers = &layers_;
        store_.animations = &animations_;
    }
    std::pair<uint16_t, AlphaKind> layer(std::string_view name, bool opaque = false) {
        return blocks_texture_layer(store_, *archive_, name, opaque);
    }
    // The pointer goes into layers_, so a later layer() call that adds a layer can leave it
    // dangling; read the bytes first.
    const uint8_t* pixel(uint16_t layer, int x, int y) { return &layers_[layer][(y * 32 + x) * 4]; }

    std::filesystem::path path_;
    std::unique_ptr<ZipArchive> archive_;
    std::vector<TextureLayer> layers_;
    std::vector<TextureAnimation> animations_;
    BlockTextureStore store_;
};

TEST_F(BlockTextures, NearestNeighbourScaling) {
    open(TestJar{}.texture("block/small", gradient(16, 16)).texture("block/big", gradient(64, 64))
             .texture("block/wide", gradient(48, 16)));
    auto [small, small_kind] = layer("block/small");
    EXPECT_EQ(small, 1);
    EXPECT_EQ(small_kind, AlphaKind::Opaque);
    // The source pixel is x * 16 / 32 rounded down: 5 gives 2 and 9 gives 4.
    EXPECT_EQ(pixel(small, 5, 9)[0], 2);
    EXPECT_EQ(pixel(small, 5, 9)[1], 4);
    auto [big, big_kind] = layer("block/big");
    // Going down from 64 the same rule skips pixels: 5 * 64 / 32 = 10 and 9 * 64 / 32 = 18.
    EXPECT_EQ(pixel(big, 5, 9)[0], 10);
    EXPECT_EQ(pixel(big, 5, 9)[1], 18);
    auto [wide, wide_kind] = layer("block/wide");  // the top-left 16x16 square
    // Column 31 maps to 31 * 16 / 32 = 15, the square's last; scaling the full width of 48 would
    // give 46.
    EXPECT_EQ(pixel(wide, 31, 31)[0], 15);
    EXPECT_TRUE(animations_.empty());
}

TEST_F(BlockTextures, AlphaKindsOpaqueFillAndTheCache) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16 * 16; ++i) {
        // The width is even, so each row starts clear and the even source columns are the
        // transparent ones.
        const bool clear = i % 2 == 0;
        rgba.insert(rgba.end(), {200, 100, 50, static_cast<uint8_t>(clear ? 127 : 255)});
    }
    open(TestJar{}.texture("block/leaves", test_png(16, 16, rgba)));
    EXPECT_EQ(layer("block/leaves").second, AlphaKind::Cutout);
    auto [solid, kind] = layer("block/leaves", true);
    EXPECT_EQ(kind, AlphaKind::Opaque);
    // The opaque flag is part of what identifies a layer: the same texture gets a second one, and
    // the cutout layer stays as it was.
    EXPECT_EQ(solid, 2);
    // The clear pixels take 55/100 of the opaque pixels' average; every alpha is 255.
    EXPECT_EQ(pixel(solid, 0, 0)[0], 110);
    EXPECT_EQ(pixel(solid, 0, 0)[1], 55);
    EXPECT_EQ(pixel(solid, 0, 0)[2], 27);
    EXPECT_EQ(pixel(solid, 0, 0)[3], 255);
    // Column 2 comes from source column 1, an opaque pixel, so it keeps its own colour.
    EXPECT_EQ(pixel(solid, 2, 0)[0], 200);

    EXPECT_EQ(layer("block/leaves").first, 1);  // asked again: the same layer
    EXPECT_EQ(store_.loads.size(), 1u);          // both flags from one read
    EXPECT_EQ(layer("block/absent").second, AlphaKind::Missing);
    EXPECT_EQ(layer("block/absent").second, AlphaKind::Missing);
    // Layer 0 and the two leaves layers: a missing texture adds none, yet it takes one cache entry
    // beside the two for the leaves.
    EXPECT_EQ(layers_.size(), 3u);
    EXPECT_EQ(store_.cache.size(), 3u);
}

TEST_F(BlockTextures, AnimationMetadata) {
    // Each pair in frames is a frame's index in the strip and its time.
    struct Case {
        const char* mcmeta;  // nullptr: no .mcmeta file
        uint32_t height;
        std::vector<std::pair<uint64_t, uint32_t>> frames;  // empty: not animated
        bool interpolate = false;
    };
    // A frametime of 0 becomes 1 and 2.7 becomes 2. An empty frame list plays the whole strip in
    // order, but a list whose only entry is 9, in a strip of two, leaves no animation. In the
    // mixed list, 1 gives (1, 1), the object gives (0, 5), and the other four entries leave just
    // one (0, 1).
    const Case cases[] = {
        {R"({"animation":{}})", 48, {{0, 1}, {1, 1}, {2, 1}}},
        {R"({"animation":{"frametime":0}})", 48, {{0, 1}, {1, 1}, {2, 1}}},
        {R"({"animation":{"frametime":2.7,"interpolate":true}})", 32, {{0, 2}, {1, 2}}, true},
        {R"({"animation":{"frames":[1,{"index":0,"time":5},{"time":3},7,"x",{"index":-1}]}})", 48, {{1, 1}, {0, 5}, {0, 1}}},
        {R"({"animation":{"frames":[]}})", 32, {{0, 1}, {1, 1}}},
        {R"({"animation":{"frames":[9]}})", 32, {}},
        {R"({"animation":null})", 48, {}},
        {R"({"animation":5})", 48, {{0, 1}, {1, 1}, {2, 1}}},
        {R"({"other":{}})", 48, {}},
        {R"(not json)", 48, {}},
        {nullptr, 48, {}},
        {R"({"animation":{}})", 24, {}},  // one frame only
    };
    for (const Case& c : cases) {
        TestJar jar;
        jar.texture("block/fire", gradient(16, c.height));
        if (c.mcmeta) jar.add("assets/minecraft/textures/block/fire.png.mcmeta", c.mcmeta);
        open(jar);
        auto [index, kind] = layer("block/fire");
        // Bad or absent metadata costs only the animation; the texture itself must still load.
        ASSERT_NE(kind, AlphaKind::Missing);
        const std::string label = c.mcmeta ? c.mcmeta : "no mcmeta";
        if (c.frames.empty()) {
            EXPECT_TRUE(animations_.empty()) << label;
            continue;
        }
        ASSERT_EQ(animations_.size(), 1u) << label;
        const TextureAnimation& a = animations_[0];
        EXPECT_EQ(a.layer, index);
        // Counts the images in the strip, 48 / 16 = 3, and not the entries of the play list, which
        // may repeat or skip images.
        EXPECT_EQ(a.frame_count, c.height / 16);
        EXPECT_EQ(a.interpolate, c.interpolate);
        std::vector<std::pair<uint64_t, uint32_t>> got;
        for (const AnimationFrame& f : a.frames) got.emplace_back(f.index, f.time);
        EXPECT_EQ(got, c.frames) << label;
        // Images lie back to back, one scaled layer each; the check must stop the test before the
        // read below goes past the end.
        ASSERT_EQ(a.frame_images.size(), a.frame_count * kTextureLayerBytes);
        // Frame 1's top-left pixel comes from source row 16.
        EXPECT_EQ(a.frame_images[kTextureLayerBytes + 1], 16);
    }
}

TEST_F(BlockTextures, OpaqueAnimationFramesAreFilledAndBrokenPngsAreMissing) {
    // Alpha 0 makes every source pixel transparent, so an opaque alpha in the result can only come
    // from the fill.
    open(TestJar{}.texture("block/glow", gradient(16, 32, 0)).add("assets/minecraft/textures/block/glow.png.mcmeta", "{\"animation\":{}}")
             .texture("block/broken", std::vector<uint8_t>{1, 2, 3}));
    layer("block/glow", true);
    ASSERT_EQ(animations_.size(), 1u);
    EXPECT_TRUE(animations_[0].opaque);
    // The alpha byte of frame 1's first pixel: the fill has to reach later frames, not just the
    // one in the layer.
    EXPECT_EQ(animations_[0].frame_images[kTextureLayerBytes + 3], 255);
    EXPECT_EQ(layer("block/broken").second, AlphaKind::Missing);
}

}  // namespace
