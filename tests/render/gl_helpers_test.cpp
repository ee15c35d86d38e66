// The shared GL helpers against a real driver: texture-array layers land in order,
// the model batch grows its buffer in powers of two and draws with the hurt tint,
// and the driver strings read safely.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "render/gl_info.h"
#include "render/gl_program.h"
#include "render/gl_texture_array.h"
#include "render/model_batch.h"
#include "support/gl_test_context.h"

namespace {

// Gives each layer one flat colour, then draws the layers one by one and reads a pixel back, so a
// layer stored at the wrong index shows up as another's colour.
TEST(GlTextureArray, LayersLandInListOrder) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;
    std::vector<std::vector<uint8_t>> layers(3, std::vector<uint8_t>(kTextureArrayLayerBytes));
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
    for (int l = 0; l < 3; ++l) {
        for (size_t p = 0; p < kTextureArrayLayerBytes; p += 4) {
            // A texel is four bytes: three from the colour table, then an alpha of 255.
            std::memcpy(&layers[l][p], colours[l], 3);
            layers[l][p + 3] = 255;
        }
    }
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    ASSERT_TRUE(gl_upload_texture_array(texture, gl, layers).ok());
    // The layer coordinate of an array texture is not scaled to 0..1 like the other two: 2.0 picks
    // the third layer.
    auto program = gl_link_program(gl, kGlTestFullScreenVertex, R"(#version 430 core
uniform sampler2DArray u_layers;
uniform int u_layer;
out vec4 colour;
void main() { colour = texture(u_layers, vec3(0.5, 0.5, float(u_layer))); })");
    ASSERT_TRUE(program.ok()) << program.error().message;
    // A core profile refuses to draw without a bound vertex array, even when no attributes are set
    // up, as here.
    GLuint vertex_array = 0;
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    // Neither u_layers nor a texture binding is set here. The sampler reads unit 0 by default, so
    // the upload has to leave the texture bound there.
    gl.glUseProgram(*program);
    gl.glViewport(0, 0, 64, 64);
    for (int l = 0; l < 3; ++l) {
        gl.glUniform1i(gl.glGetUniformLocation(*program, "u_layer"), l);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(gl_read_pixel(gl, 10, 10), (GlPixel{colours[l][0], colours[l][1], colours[l][2]})) << "layer " << l;
    }
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(GlTextureArray, ALayerOfTheWrongSizeIsRefusedBeforeAnyGlCall) {
    // An empty table: any GL call would crash, so a refusal must come first.
    const GlFunctions none{};
    // Layer 0 is right and layer 1 is one byte short, so the message must count from zero and name
    // 1.
    std::vector<std::vector<uint8_t>> layers = {std::vector<uint8_t>(kTextureArrayLayerBytes),
                                                std::vector<uint8_t>(kTextureArrayLayerBytes - 1)};
    auto result = gl_upload_texture_array(1, none, layers);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find("textuurlaag 1"), std::string::npos);
    // One whole texel too many: a layer that is too long is refused just like a short one.
    layers[1].resize(kTextureArrayLayerBytes + 4);
    EXPECT_FALSE(gl_upload_texture_array(1, none, layers).ok());
}

// A count that is already a power of two keeps its size, 4 giving 4, while one more doubles it: 5
// gives 8.
TEST(ModelBatch, CapacityIsTheNextPowerOfTwo) {
    const std::pair<uint64_t, uint64_t> cases[] = {{1, 1}, {3, 4}, {4, 4}, {5, 8}, {1000, 1024}, {1025, 2048}};
    for (const auto& [count, capacity] : cases) EXPECT_EQ(model_batch_capacity_for(count), capacity) << count;
}

TEST(ModelBatch, NothingHappensForNoVertices) {
    const GlFunctions none{};
    ModelProgram model;
    // With a null pointer, a count of 0 and an empty table, the draw must return before it touches
    // its arguments.
    model_batch_draw(model, none, nullptr, 0, {});
    EXPECT_EQ(model.capacity, 0u);
}

TEST(ModelBatch, DrawsWithTheHurtTintAndGrowsOnlyWhenNeeded) {
    ZARN_GL_TEST_CONTEXT(context);
    const GlFunctions& gl = context.gl;
    auto program = gl_link_program(gl, R"(#version 430 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform vec3 u_fog;
uniform vec3 u_sky;
void main() { gl_Position = u_view_proj * vec4(a_position - u_eye, 1.0) + vec4(u_fog.z + u_sky.x * 0.0); })",
                                   R"(#version 430 core
uniform vec4 u_hurt;
out vec4 colour;
void main() { colour = u_hurt; })");
    ASSERT_TRUE(program.ok()) << program.error().message;
    ModelProgram model;
    model.program = *program;
    model.u_view_proj = gl.glGetUniformLocation(model.program, "u_view_proj");
    model.u_eye = gl.glGetUniformLocation(model.program, "u_eye");
    model.u_fog = gl.glGetUniformLocation(model.program, "u_fog");
    model.u_sky = gl.glGetUniformLocation(model.program, "u_sky");
    // hurt[2] is left alone and must come out as 0. The green of 0.5 is 127.5 of 255 and reads
    // back as 128.
    model.hurt[0] = 1.0f;
    model.hurt[1] = 0.5f;
    model.hurt[3] = 1.0f;
    gl.glGenVertexArrays(1, &model.vertex_array);
    gl.glGenBuffers(1, &model.vertex_buffer);
    gl.glBindVertexArray(model.vertex_array);
    // The attribute pointer set below is tied to the buffer bound at that moment, so this bind has
    // to come first.
    gl.glBindBuffer(GL_ARRAY_BUFFER, model.vertex_buffer);
    gl.glEnableVertexAttribArray(0);
    // The stride must match the seven floats of a vertex below, 28 bytes; otherwise the second
    // corner would be read from the wrong place.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kEntityVertexBytes, nullptr);

    // Five vertices: one triangle wound clockwise (culling would drop it) covering the
    // viewport, then two zero vertices that make no further triangle.
    std::array<std::array<float, 7>, 5> vertices{};
    // The long edge runs from (-1, 3) to (3, -1) and passes through (1, 1), so the triangle just
    // covers the square from -1 to 1.
    vertices[0] = {-1, -1, 0};
    vertices[1] = {-1, 3, 0};
    vertices[2] = {3, -1, 0};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ModelBatchView view;
    view.view_proj = identity;
    gl.glViewport(0, 0, 64, 64);
    gl.glClearColor(0, 0, 0, 1);
    // Cleared to black first, so the tinted pixel can only come from the draw.
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glEnable(GL_CULL_FACE);
    model_batch_draw(model, gl, vertices.data(), 5, view);
    EXPECT_EQ(model.capacity, 8u);
    EXPECT_EQ(gl_read_pixel(gl, 32, 32), (GlPixel{255, 128, 0}));
    // Three vertices would need a capacity of 4. The buffer of 8 already holds them and must
    // neither shrink nor grow.
    model_batch_draw(model, gl, vertices.data(), 3, view);
    EXPECT_EQ(model.capacity, 8u);
    GLint culling = 0;
    // Culling was on before the draws. They have to let the clockwise triangle through and still
    // leave culling on for the caller.
    gl.glGetIntegerv(GL_CULL_FACE, &culling);
    EXPECT_EQ(culling, 1);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

// A driver whose renderer name holds a byte that is not UTF-8 and that gives no version.
const GLubyte* ZARN_GLAPI odd_strings(GLenum name) {
    // The space after \xff also ends the hex escape, which would otherwise swallow the 9 as
    // another digit.
    if (name == GL_RENDERER) return reinterpret_cast<const GLubyte*>("Kaart\xff 9");
    if (name == GL_VENDOR) return reinterpret_cast<const GLubyte*>("Maker");
    return nullptr;
}

TEST(GlInfo, StringsAreMendedAndAMissingOneIsEmpty) {
    // Only glGetString is filled in, so both queries must manage without any other GL call.
    GlFunctions gl{};
    gl.glGetString = &odd_strings;
    // The bad byte becomes U+FFFD, EF BF BD in UTF-8. The missing version leaves nothing between
    // "OpenGL " and the bracket.
    EXPECT_EQ(gl_query_renderer_version(gl), "Kaart\xEF\xBF\xBD 9 (OpenGL )");
    const GlInfo info = gl_query_info(gl);
    EXPECT_EQ(info.vendor, "Maker");
    EXPECT_EQ(info.version, "");
}

}  // namespace
