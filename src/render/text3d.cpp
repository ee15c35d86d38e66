/*
 * Turns text runs into textured triangles and draws them from one atlas and one vertex buffer. The
 * atlas is built once, with white rows above the font pages so that background boxes and letters
 * can share a texture. For each frame text3d_draw has the runs laid out into the renderer's four
 * lists, then uploads and draws each list that is not empty. Runs keep their order within a list,
 * and nothing is sorted by distance.
 */
#include "render/text3d.h"

#include <algorithm>
#include <cstring>

#include "render/gl_program.h"
#include "render/world_gl.h"

namespace {

constexpr uint32_t kWhiteRows = 4;
constexpr std::array<std::array<float, 2>, 8> kGlowOffsets{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

// The values index Text3dRenderer::lists and are also the draw order: boxes before their letters,
// and everything from kSeenBackgrounds up without the depth test.
enum TextList : size_t { kBackgrounds = 0, kGlyphs = 1, kSeenBackgrounds = 2, kSeenGlyphs = 3 };

void layout_run(Text3dRenderer& text, const WorldTextRun& run) {
    std::vector<float>& backgrounds = text.lists[run.see_through ? kSeenBackgrounds : kBackgrounds];
    std::vector<float>& glyphs = text.lists[run.see_through ? kSeenGlyphs : kGlyphs];
    const TextAtlasLayout& atlas = text.layout;
    if (run.background) {
        std::array<float, 4> r = run.rect;
        // Without a rectangle the box follows the measured text with a margin of one unit at the
        // left and top: pen (0, 0) and width 20 give {-1, -1, 20, 8}.
        if (!run.has_rect) {
            const float w = font_measure_text(atlas.glyphs, run.text);
            r = {run.x - 1, run.y - 1, run.x + w, run.y + 8};
        }
        const std::array<float, 4> white{atlas.white_texel[0], atlas.white_texel[1], atlas.white_texel[0] + 1,
                                         atlas.white_texel[1] + 1};
        world_quad_push(atlas.atlas_width, atlas.atlas_height, backgrounds, run.transform,
                        {{r[0], r[1]}, {r[2], r[1]}, {r[0], r[3]}, {r[2], r[3]}}, white, run.background_colour);
    }
    TextLayoutContext cx;
    cx.atlas = &atlas;
    cx.out = &glyphs;
    cx.transform = run.transform;
    cx.base_colour = run.colour;
    // One context serves all passes of the run, so each pass sets the pen, multiplier and override
    // again.
    const auto lay = [&](float dx, float dy, std::array<float, 3> multiplier, std::optional<Rgba> override_colour) {
        cx.override_colour = override_colour;
        cx.multiplier = multiplier;
        cx.pen_x = run.x + dx;
        cx.pen_y = run.y + dy;
        font_layout_text_3d(run.text, cx);
    };
    // The order of the passes is the order in the list: shadow at a quarter of the brightness,
    // then the eight glow copies, then the text itself, which must come last to lie on top.
    if (run.shadow) {
        const std::array<float, 3> m = run.multiplier;
        lay(1, 1, {0.25f * m[0], 0.25f * m[1], 0.25f * m[2]}, std::nullopt);
    }
    if (run.glow)
        for (const auto& o : kGlowOffsets) lay(o[0], o[1], run.multiplier, run.glow_colour);
    lay(0, 0, run.multiplier, std::nullopt);
}

}  // namespace

TextAtlasPixels text_atlas_build(std::span<const FontPage> pages, uint32_t max_size) {
    TextAtlasPixels out;
    uint64_t width = 4, height = kWhiteRows;
    size_t fitting = 0;
    for (const FontPage& page : pages) {
        const uint64_t w = std::max<uint64_t>(width, page.width), h = height + page.height;
        // Stops instead of skipping, so that page_origins[i] still belongs to page i. With
        // max_size 256, pages 200 and 100 high reach 204 and then 304, so only the first is kept.
        // The sums are 64-bit and cannot wrap.
        if (w > max_size || h > max_size) break;
        width = w;
        height = h;
        ++fitting;
    }
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    out.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    std::fill_n(out.pixels.begin(), size_t(width) * kWhiteRows * 4, uint8_t{0xFF});
    uint32_t y = kWhiteRows;
    for (size_t i = 0; i < fitting; ++i) {
        const FontPage& page = pages[i];
        // Recorded before the byte check, so a page with too few bytes still keeps its slot and
        // its rows.
        out.page_origins.push_back({0.0f, float(y)});
        const size_t row_bytes = size_t(page.width) * 4;
        if (page.pixels.size() >= row_bytes * page.height)
            for (uint32_t row = 0; row < page.height; ++row)
                std::memcpy(out.pixels.data() + (size_t(y) + row) * size_t(width) * 4,
                            page.pixels.data() + size_t(row) * row_bytes, row_bytes);
        y += page.height;
    }
    return out;
}

Result<std::optional<Text3dRenderer>> text3d_renderer_build(const GlFunctions& gl, const BitmapGlyphMap& glyphs,
                                                            std::span<const FontPage> pages) {
    if (glyphs.empty()) return std::optional<Text3dRenderer>{};
    GLint max_size = 0;
    gl.glGetIntegerv(world_gl::MAX_TEXTURE_SIZE, &max_size);
    // The floor of 4 leaves room for the white block and keeps a negative answer from becoming a
    // huge unsigned limit.
    TextAtlasPixels atlas = text_atlas_build(pages, uint32_t(std::max(max_size, 4)));
    Text3dRenderer out;
    out.quads = TRY(fog_quad_program_new(gl));
    static_assert(kTextVertexFloats == 3 + 2 + 4);
    gl_float_vertex_array(gl, out.vao, out.vbo, {3, 2, 4});  // position, uv, colour
    gl.glGenTextures(1, &out.atlas);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, out.atlas);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(GL_RGBA8), GLsizei(atlas.width), GLsizei(atlas.height), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, atlas.pixels.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(world_gl::CLAMP_TO_EDGE));
    out.layout.glyphs = glyphs;
    out.layout.page_origins = std::move(atlas.page_origins);
    out.layout.atlas_width = float(atlas.width);
    out.layout.atlas_height = float(atlas.height);
    // Backgrounds sample texels 1 to 2 both ways, inside the white block, which is at least 4 x 4.
    out.layout.white_texel = {1, 1};
    return std::optional<Text3dRenderer>(std::move(out));
}

void text3d_layout_runs(Text3dRenderer& text, std::span<const WorldTextRun> runs) {
    for (auto& list : text.lists) list.clear();
    for (const WorldTextRun& run : runs) layout_run(text, run);
}

void text3d_draw(const GlFunctions& gl, Text3dRenderer& text, std::span<const WorldTextRun> runs, const TextFrame& frame) {
    if (runs.empty()) return;
    text3d_layout_runs(text, runs);
    fog_quad_program_use(gl, text.quads, frame.view_proj, frame.fog, frame.fog_colour);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, text.atlas);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
    gl.glDisable(GL_CULL_FACE);
    gl.glBindVertexArray(text.vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, text.vbo);
    // The negative offset pulls text towards the eye, so it wins over a surface it lies on; LEQUAL
    // lets later glyphs pass at equal depth.
    gl.glEnable(world_gl::POLYGON_OFFSET_FILL);
    gl.glPolygonOffset(-1.0f, -10.0f);
    gl.glDepthFunc(world_gl::LEQUAL);
    for (size_t i = 0; i < text.lists.size(); ++i) {
        const std::vector<float>& list = text.lists[i];
        if (list.empty()) continue;
        const bool seen_through = i >= kSeenBackgrounds, background = i == kBackgrounds || i == kSeenBackgrounds;
        if (seen_through) gl.glDisable(GL_DEPTH_TEST);
        // Boxes leave the depth buffer alone so that they cannot hide their own letters. With the
        // depth test off GL writes no depth either, so seen-through glyphs leave none.
        if (background) gl.glDepthMask(GL_FALSE);
        // Each upload replaces the buffer's whole store, so one buffer can serve all four lists in
        // turn.
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.size() * sizeof(float)), list.data(), GL_STREAM_DRAW);
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(list.size() / kTextVertexFloats));
        gl.glDepthMask(GL_TRUE);
        gl.glEnable(GL_DEPTH_TEST);
    }
    // These are fixed values, not saved ones: the caller is expected to work with LESS, culling on
    // and blending off.
    gl.glBindVertexArray(0);
    gl.glDisable(world_gl::POLYGON_OFFSET_FILL);
    gl.glDepthFunc(world_gl::LESS);
    gl.glEnable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
}
