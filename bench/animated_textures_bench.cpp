// 40 blended animated textures advanced one tick a frame, so every one uploads its
// six levels each frame: the CPU time of a frame's update beside uploading level 0
// alone and letting the driver build the mipmaps, on Mesa's llvmpipe.
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "render/animated_textures.h"
#include "support/gl_test_context.h"

namespace {

constexpr int kTextures = 40;

std::vector<AnimatedTexture> forty() {
    std::vector<AnimatedTexture> out;
    for (int t = 0; t < kTextures; ++t) {
        AnimatedTexture a;
        for (int image = 0; image < 16; ++image)
            for (size_t i = 0; i < kAnimationImageBytes; ++i) a.images.push_back(uint8_t(i * 7 + size_t(image) * 13 + size_t(t)));
        for (uint64_t image = 0; image < 16; ++image) a.sequence.push_back({image, 2});
        a.layer = uint16_t(t);
        a.interpolate = true;
        out.push_back(std::move(a));
    }
    return out;
}

// One window for both timings: a second one in the same process is refused.
GlTestContext* shared_context() {
    static auto context = gl_test_context_open(64, 64);
    return context.ok() ? &*context : nullptr;
}

GLuint texture_array(const GlFunctions& gl) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    const std::vector<uint8_t> blank(kAnimationImageBytes * kTextures, 0);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), 32, 32, kTextures, 0, GL_RGBA, GL_UNSIGNED_BYTE, blank.data());
    gl.glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    return texture;
}

// Every step of the clock changes every texture's blend step, so each frame uploads all.
void check_uploads() {
    const std::vector<AnimatedTexture> textures = forty();
    std::vector<AnimationState> states;
    std::vector<uint64_t> shown;
    for (uint64_t tick = 0; tick < 3; ++tick) {
        for (const AnimatedTexture& t : textures) shown.push_back(animation_step(animation_frame_at(t, tick).fraction));
    }
    bench_require(shown[0] != shown[kTextures] && shown[kTextures] != shown[2 * kTextures], "each tick moves the blend");
}

void update_forty(benchmark::State& state) {
    GlTestContext* context = shared_context();
    if (context == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const GlFunctions& gl = context->gl;
    const GLuint texture = texture_array(gl);
    const std::vector<AnimatedTexture> textures = forty();
    std::vector<AnimationState> states;
    uint64_t tick = 0;
    size_t uploaded = 0;
    for (auto _ : state) uploaded += animated_textures_update(gl, texture, textures, states, tick++);
    gl.glFinish();
    if (uploaded != size_t(state.iterations()) * kTextures) bench_fail("a frame did not upload every texture");
}
BENCHMARK(update_forty)->Unit(benchmark::kMicrosecond);

void level0_and_driver_mipmaps(benchmark::State& state) {
    GlTestContext* context = shared_context();
    if (context == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const GlFunctions& gl = context->gl;
    const GLuint texture = texture_array(gl);
    const std::vector<AnimatedTexture> textures = forty();
    uint64_t tick = 0;
    for (auto _ : state) {
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
        for (const AnimatedTexture& t : textures) {
            const auto level0 = animation_level0(t, animation_frame_at(t, tick));
            gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, t.layer, 32, 32, 1, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
        }
        gl.glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
        ++tick;
    }
    gl.glFinish();
}
BENCHMARK(level0_and_driver_mipmaps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_uploads); }
