/*
 * Checks how banner data becomes a drawn texture. Pattern data is read into layers of a pattern
 * and a dye, the layers make a cache key, and the key stands for one composed image. The pure
 * helpers are tested directly, and the pixels are compared with a Python reference fed the same
 * images as hex text. The later tests run whole frames through BlockEntityScene and play the
 * uploader's part by hand, because a banner is drawn only after its key has moved from the pending
 * textures to the composed ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "render/block_entity_fixture.h"
#include "render/block_entity_banner.h"
#include "support/script_lines.h"

namespace {

JsonValue parse(const char* text) { return json_parse(text).value(); }

// Fills the image from a linear congruential generator, so a seed gives the same bytes on each run
// and on each platform. The top byte of the state is used because the low bits of such a generator
// repeat after short cycles.
PngImage noise_image(uint32_t width, uint32_t height, uint32_t seed, bool with_clear_pixels) {
    PngImage image{std::vector<uint8_t>(size_t(width) * height * 4), width, height};
    uint32_t x = seed;
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        image.rgba[i] = uint8_t(x >> 24);
        // Forces alpha to 0 when two further bits of the state are both zero, about one pixel in
        // four, so that layers have fully clear pixels to blend as well as partly clear ones.
        if (i % 4 == 3 && with_clear_pixels && (x >> 20) % 4 == 0) image.rgba[i] = 0;
    }
    return image;
}

std::string hex_of(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Two hex digits and the terminating null that snprintf writes.
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// Layers are painted one over another, so the same two in another order are another picture and
// need another key.
TEST(BannerTexture, KeysKeepTheLayersInOrder) {
    EXPECT_EQ(banner_cache_key("red", {}), "red");
    const std::vector<BannerLayer> layers{{"stripe_top", "white"}, {"creeper", "black"}};
    EXPECT_EQ(banner_cache_key("red", layers), "red;stripe_top:white;creeper:black");
    const std::vector<BannerLayer> swapped{layers[1], layers[0]};
    EXPECT_NE(banner_cache_key("red", swapped), banner_cache_key("red", layers));
}

TEST(BannerTexture, BothPatternFormsReadAlike) {
    const auto plain = banner_patterns_read(parse(R"({"pattern":"minecraft:creeper","color":"red"})"));
    const auto nested = banner_patterns_read(parse(R"({"pattern":{"asset_id":"minecraft:creeper"},"color":"red"})"));
    ASSERT_TRUE(plain && nested);
    EXPECT_EQ(*plain, *nested);
    EXPECT_EQ(*plain, (BannerLayer{"creeper", "red"}));
    struct Case {
        const char* element;
        std::optional<BannerLayer> layer;
    };
    // A colour that is absent or not a string falls back to white, while a pattern without a
    // usable string gives no layer at all. A bare "minecraft:" keeps its prefix, as stripping it
    // would leave an empty name.
    const Case cases[] = {
        {R"({"pattern":"minecraft:"})", BannerLayer{"minecraft:", "white"}},
        {R"({"pattern":"x","color":7})", BannerLayer{"x", "white"}},
        {R"({"pattern":{"asset_id":5}})", std::nullopt},
        {R"({"pattern":3})", std::nullopt},
        {R"(["pattern"])", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(banner_patterns_read(parse(c.element)), c.layer) << c.element;
}

// The unknown name stays in the key although it tints like white, so "cross:chartreuse" and
// "cross:white" are separate cache entries.
TEST(BannerTexture, UnknownDyeTintsWhiteButKeepsItsName) {
    EXPECT_EQ(banner_dye_colour("chartreuse"), 0xFFFFFFu);
    EXPECT_EQ(banner_dye_colour("red"), 0xB02E26u);
    const JsonValue data = parse(R"({"patterns":[{"pattern":"minecraft:cross","color":"chartreuse"}]})");
    EXPECT_EQ(banner_cache_key("blue", banner_layers_of(&data)), "blue;cross:chartreuse");
}

TEST(BannerTexture, ComposedPixelsMatchTheReference) {
    // The reference is a Python script; Windows test runs have no python3.
    if (ZARN_TEST_ON_WINDOWS) GTEST_SKIP() << "the reference script needs python3";
    std::unordered_map<std::string, PngImage> images;
    images["banner_base"] = noise_image(16, 8, 1, false);
    images["base"] = noise_image(16, 8, 2, true);
    images["creeper"] = noise_image(16, 8, 3, true);
    images["cross"] = noise_image(16, 8, 4, true);
    images["small"] = noise_image(8, 8, 5, false);  // another size: left out
    // "missing" has no image and "small" is 8 x 8 against a canvas of 16 x 8. Both are skipped
    // without failing the composition, and "cross" after them must still be painted.
    const std::vector<BannerLayer> layers{{"creeper", "lime"}, {"missing", "red"}, {"small", "blue"},
                                          {"cross", "chartreuse"}};
    std::ostringstream input;
    // An unordered map has no fixed order, so each line carries its image's name and size. A 16 x
    // 8 image is 512 bytes, or 1024 hex digits.
    for (const auto& [name, image] : images)
        input << "image " << name << " " << image.width << " " << image.height << " " << hex_of(image.rgba) << "\n";
    input << "banner purple";
    for (const BannerLayer& layer : layers) input << " " << layer.asset << ":" << layer.colour;
    input << "\n";
    const std::vector<std::string> reference = script_lines("banner_reference.py", "compose", input.str());
    ASSERT_EQ(reference.size(), 1u);
    const std::optional<PngImage> composed = banner_compose(images, "purple", layers);
    ASSERT_TRUE(composed);
    EXPECT_EQ(hex_of(composed->rgba), reference[0]);
    for (size_t i = 3; i < composed->rgba.size(); i += 4)
        ASSERT_EQ(composed->rgba[i], images["banner_base"].rgba[i]) << "the canvas alpha stays";

    // Without the canvas image there is nothing to paint on, and the result is empty.
    images.erase("banner_base");
    EXPECT_FALSE(banner_compose(images, "purple", layers));
}

// The position shifts the phase by 7 for each block in x and 13 in z, and the phase repeats after
// 100. So x = 100 adds 700, seven full periods, and (5, 0, 5) adds 35 + 65 = 100, one period.
TEST(BannerTexture, BannersAHundredApartSwayTogether) {
    const float a = banner_sway_angle(1234.0, 0, 0, 0, 0.25f);
    EXPECT_FLOAT_EQ(banner_sway_angle(1234.0, 100, 0, 0, 0.25f), a) << "7 x 100";
    EXPECT_FLOAT_EQ(banner_sway_angle(1234.0, 5, 0, 5, 0.25f), a) << "35 + 65";
    EXPECT_NE(banner_sway_angle(1234.0, 1, 0, 0, 0.25f), a);
    // Converting NaN, infinity or 1e300 to an integer is undefined in C++, so the angle has to
    // cope with such clocks before any whole-number modulo.
    for (double clock : {double(NAN), double(INFINITY), -1e300})
        EXPECT_TRUE(std::isfinite(banner_sway_angle(clock, -5, 3, 2, 0.5f))) << clock;
    // -7.5 floors to -8, which is 92 modulo 100. Truncation toward zero would give -7 and land on
    // 93.
    EXPECT_FLOAT_EQ(banner_sway_angle(-7.5, 0, 0, 0, 0), banner_sway_angle(92.0, 0, 0, 0, 0)) << "floor modulo";
}

// A scene with a standing white banner at the corner and a canvas to compose on.
BlockEntityScene banner_scene() {
    BlockEntityScene scene;
    scene.place({0, 0, 0}, "white_banner", "rotation=4");
    scene.state.banner_images["banner_base"] = noise_image(4, 4, 7, false);
    scene.state.banner_images["base"] = noise_image(4, 4, 8, true);
    return scene;
}

TEST(BannerTexture, NewKeyIsComposedOnceAndDrawnAfterItsUpload) {
    BlockEntityScene scene = banner_scene();
    scene.render();
    EXPECT_TRUE(scene.vertices.empty()) << "not drawn in the frame that composes it";
    ASSERT_EQ(scene.state.pending_textures.size(), 1u);
    EXPECT_EQ(scene.state.pending_textures[0].key, "white");
    scene.render();
    EXPECT_EQ(scene.state.pending_textures.size(), 1u) << "a pending key is not composed again";
    // Stands in for the upload: the key leaves the pending list and gets a layer under the same
    // name. 42 is a layer the fixture gives to no other texture, so it proves where the vertices
    // got theirs.
    scene.state.pending_textures.clear();
    scene.state.composed_textures["white"] = EntityTextureRef{42, {0.25f, 0.25f}};
    scene.render();
    ASSERT_FALSE(scene.vertices.empty());
    for (const EntityVertex& v : scene.vertices) ASSERT_EQ(v.layer, 42.0f);
}

// Two frames are rendered because a refusal has to hold beyond the first one. The banner stays
// undrawn, as no composed texture exists for its key.
TEST(BannerTexture, RefusedKeyIsNeverComposedAgain) {
    BlockEntityScene scene = banner_scene();
    scene.state.refused_textures.insert("white");
    scene.render();
    scene.render();
    EXPECT_TRUE(scene.state.pending_textures.empty());
    EXPECT_TRUE(scene.vertices.empty());
}

TEST(BannerTexture, TenThousandLayersStayBounded) {
    JsonArray patterns;
    for (int i = 0; i < 10000; ++i) patterns.push_back(parse(R"({"pattern":"minecraft:base","color":"red"})"));
    JsonObject data;
    data.insert_or_assign("patterns", JsonValue(std::move(patterns)));
    const JsonValue banner{std::move(data)};
    const std::vector<BannerLayer> layers = banner_layers_of(&banner);
    EXPECT_LE(layers.size(), 64u);
    BlockEntityScene scene = banner_scene();
    scene.data[{0, 0, 0}] = json_clone(banner);
    scene.render();
    ASSERT_EQ(scene.state.pending_textures.size(), 1u);
    // Each layer adds ";base:red", 9 characters, so 64 layers after "white" make at most 581. All
    // ten thousand would make a key of about 90,000.
    EXPECT_LT(scene.state.pending_textures[0].key.size(), 2000u);
}

}  // namespace
