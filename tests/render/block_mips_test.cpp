// The block texture array's smaller levels, made on the CPU: the averages of a few
// blocks by hand, and on the software driver the very texels its own mipmap
// generation gives, so the world looks as it did when the driver made them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "render/block_mips.h"
#include "render/world_renderer.h"
#include "support/gl_test_context.h"

namespace {
namespace block_mips_test {

using GetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);

std::vector<uint8_t> read_level(GetTexImage get, const GlFunctions& gl, GLuint texture, GLint level, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    get(GL_TEXTURE_2D_ARRAY, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

}  // namespace block_mips_test
}  // namespace

TEST(BlockMips, EachTexelAveragesRowPairsThenThePairsRoundingHalvesUp) {
    struct Case {
        uint8_t a, b, c, d;  // top left, top right, bottom left, bottom right
        uint8_t want;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},       {255, 255, 255, 255, 255}, {101, 100, 100, 100, 101},
        {101, 102, 100, 101, 102}, {103, 8, 103, 215, 108},  {219, 208, 124, 181, 184},
        {0, 1, 0, 0, 1},       {0, 0, 0, 1, 1},           {1, 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        // One 2 x 2 layer whose four channels all hold the case.
        std::vector<uint8_t> level;
        for (uint8_t v : {k.a, k.b, k.c, k.d}) level.insert(level.end(), 4, v);
        const std::vector<uint8_t> out = block_mip_level(level, 2, 1);
        EXPECT_EQ(out, std::vector<uint8_t>(4, k.want)) << int(k.a) << " " << int(k.b) << " " << int(k.c) << " " << int(k.d);
    }
    // Layers stay apart: the second layer's block is its own.
    std::vector<uint8_t> two(2 * 16, 10);
    std::fill(two.begin() + 16, two.end(), 200);
    EXPECT_EQ(block_mip_level(two, 2, 2), (std::vector<uint8_t>{10, 10, 10, 10, 200, 200, 200, 200}));
    EXPECT_EQ(block_mip_level(std::vector<uint8_t>(15, 1), 2, 1), std::vector<uint8_t>(4, 0)) << "too short: blank";
}

TEST(BlockMips, TheRenderersLevelsAreTheSoftwareDriversOwn) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;
    const GLubyte* renderer_name = gl.glGetString(GL_RENDERER);
    if (renderer_name == nullptr || std::string(reinterpret_cast<const char*>(renderer_name)).find("llvmpipe") ==
                                        std::string::npos)
        GTEST_SKIP() << "another driver filters its levels its own way";
    const auto get = reinterpret_cast<block_mips_test::GetTexImage>(gl_load_function(context.window, "glGetTexImage"));
    ASSERT_NE(get, nullptr);

    // Noise, a nearly flat layer, and a cut-out layer with clear and solid texels.
    constexpr size_t kLayers = 6;
    WorldRendererData data;
    data.block_layers.resize(kBlockLayerBytes * kLayers);
    std::mt19937 random(5);
    for (uint8_t& b : data.block_layers) b = static_cast<uint8_t>(random());
    for (size_t i = 0; i < kBlockLayerBytes; ++i) data.block_layers[i] = static_cast<uint8_t>(100 + random() % 3);
    for (size_t i = 0; i < kBlockLayerBytes; i += 4) data.block_layers[kBlockLayerBytes + i + 3] = (i / 4) % 3 ? 255 : 0;
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;

    GLuint driver = 0;
    gl.glGenTextures(1, &driver);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, driver);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), 32, 32, GLsizei(kLayers), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    data.block_layers.data());
    gl.glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    for (GLint level = 0, side = 32; side >= 1; ++level, side /= 2) {
        const size_t bytes = size_t(side) * side * 4 * kLayers;
        EXPECT_EQ(block_mips_test::read_level(get, gl, made->block_textures, level, bytes),
                  block_mips_test::read_level(get, gl, driver, level, bytes))
            << "level " << level;
    }
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}
