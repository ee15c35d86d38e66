// The interface's per-frame costs: building a HUD-sized draw list, wrapping a long
// chat line, packing the sprite atlas, and uploading plus drawing a frame on Mesa's
// llvmpipe against an empty frame, in a window opened the way the GL tests open theirs
// (a private Xvfb when no DISPLAY is set).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench_font.h"
#include "bench_check.h"
#include "bench_gl_window.h"

#include "render/gl_functions.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"
#include "ui/sprite_atlas.h"
#include "ui/text_wrap.h"
#include "ui/ui_renderer.h"

namespace {

// The names and sizes have to suit fill_hud, which draws "hud/heart/full" at its own 9 by 9 and
// cuts a 20 by 22 piece out of the 182 by 22 "hud/hotbar".
std::vector<GuiSprite> hud_sprites() {
    std::vector<GuiSprite> sprites;
    auto add = [&](std::string name, uint64_t w, uint64_t h) {
        GuiSprite s{std::move(name), std::vector<uint8_t>(w * h * 4, 128), w, h};
        sprites.push_back(std::move(s));
    };
    add("font/ascii", 128, 128);
    add("hud/hotbar", 182, 22);
    add("hud/heart/full", 9, 9);
    add("widget/button", 200, 20);
    return sprites;
}

// 2,000 quads of mixed kinds and 500 characters of styled text with shadows.
void fill_hud(UiDrawList& list) {
    const UiColor white{1, 1, 1, 1};
    // A grid of 40 columns and 10 rows at steps of 12 pixels: i = 85 is column 5, row 2, so x = 60
    // and y = 24. Five shapes per step make the 400 * 5 = 2,000.
    for (int i = 0; i < 400; ++i) {
        const float x = static_cast<float>(i % 40) * 12, y = static_cast<float>(i / 40) * 12;
        // This stays the first call of all: check_results compares the list's first quad with this
        // rectangle at (0, 0) and this colour.
        ui_fill_rect(list, x, y, 10, 10, {0.1f, 0.2f, 0.3f, 0.5f});
        ui_draw_sprite(list, "hud/heart/full", x, y, 9, 9, white);
        ui_draw_sprite_region(list, "hud/hotbar", {0, 0, 20, 22}, {x, y, 40, 44}, white);
        ui_draw_rounded_rect(list, {x, y, 30, 12}, 4, {0.2f, 0.2f, 0.2f, 0.8f});
        ui_draw_rounded_rect_bordered(list, {x, y, 30, 12}, 4, 1, white, {0, 0, 0, 0.4f});
    }
    // The literal is split before the e because a hex escape takes in every hex digit after it,
    // and e is one. The codes r and l are not hex digits, so they can follow directly.
    static const std::string line =
        "\xC2\xA7" "eFPS 144 \xC2\xA7r| \xC2\xA7lXYZ\xC2\xA7r: 123.456 / 64.000 / -789.012 Biome: plains ";
    size_t drawn = 0;
    // Counts bytes, formatting codes included. The line is 69 bytes, so the loop stops after 8
    // rows with 552.
    for (int row = 0; drawn < 500; ++row) {
        ui_draw_bitmap_text(list, 2, 200 + row * 10.0f, 1, white, line, true);
        drawn += line.size();
    }
}

void ui_hud_list(benchmark::State& state) {
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build(hud_sprites()));
    ui_set_bitmap_font(list, bench_ascii_font());
    for (auto _ : state) {
        // Clearing at the start of a pass, not at its end, leaves the last list standing for the
        // quad count after the loop.
        ui_clear(list);
        fill_hud(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["quads"] = static_cast<double>(list.vertices.size() / kUiQuadFloats);
}
BENCHMARK(ui_hud_list)->Unit(benchmark::kMicrosecond);

void ui_chat_wrap_256(benchmark::State& state) {
    const BitmapFontData data = bench_ascii_font();
    const BitmapFont font{data.glyphs};
    std::string text = "\xC2\xA7" "a<Speler>\xC2\xA7r ";
    while (text.size() < 256) text += "een wat langer \xC2\xA7" "cbericht\xC2\xA7r met woorden ";
    // The loop above overshoots: 15 bytes and six pieces of 41 make 261. The cut to 256 falls
    // inside the last "woorden", so no two-byte sign is split; other words could move it into one.
    text.resize(256);
    for (auto _ : state) benchmark::DoNotOptimize(chat_wrap_message(font, text, 320));
}
BENCHMARK(ui_chat_wrap_256)->Unit(benchmark::kMicrosecond);

void ui_atlas_1000_sprites(benchmark::State& state) {
    std::vector<GuiSprite> sprites;
    for (uint64_t i = 0; i < 1000; ++i) {
        // Widths run from 8 to 64 and heights from 8 to 48; i = 10 gives 21 by 15. As 57 and 41
        // share no factor, a pair of sizes would first come back after 2,337 sprites, so the
        // packer gets 1,000 different ones.
        const uint64_t w = 8 + (i * 7) % 57, h = 8 + (i * 13) % 41;
        sprites.push_back({"sprite/" + std::to_string(i), std::vector<uint8_t>(w * h * 4, 77), w, h});
    }
    uint64_t side = 0;
    for (auto _ : state) {
        SpriteAtlas atlas = sprite_atlas_build(sprites);
        side = atlas.side;
        benchmark::DoNotOptimize(atlas.pixels.data());
    }
    state.counters["side"] = static_cast<double>(side);
}
BENCHMARK(ui_atlas_1000_sprites)->Unit(benchmark::kMillisecond);

// The text without its formatting codes, and its width in the bench font.
std::string visible(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // substr stops at the end of the text, so a lone last byte compares unequal instead of
        // being read past.
        if (text.substr(i, 2) == "\xC2\xA7") {
            // With the loop's own ++i this passes three bytes. A sign without its code at the very
            // end just takes i beyond the size, which ends the loop.
            i += 2;  // the sign's two bytes and the code after them
            continue;
        }
        out += text[i];
    }
    return out;
}

// A character is 4 to 7 pixels wide by its byte value: 'a' is 97, so 4 + 1 = 5. The cast keeps
// bytes above 127 from going negative where char is signed. The rule must agree with the bench
// font's glyphs, or the check measures other widths than the wrapper did.
float width(std::string_view plain) {
    float w = 0;
    for (char c : plain) w += float(4 + uint8_t(c) % 4);
    return w;
}

std::string without_blanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The timed calls' results against what they must hold: the chat lines each fit the
// width and together keep every character; every packed sprite lies inside the atlas,
// apart from every other, with its own pixels; the HUD list starts with the first
// rectangle as given.
void check_results() {
    const BitmapFontData data = bench_ascii_font();
    const BitmapFont font{data.glyphs};
    // Built exactly as in ui_chat_wrap_256, so the check covers the text that is timed; change
    // both together.
    std::string text = "\xC2\xA7" "a<Speler>\xC2\xA7r ";
    while (text.size() < 256) text += "een wat langer \xC2\xA7" "cbericht\xC2\xA7r met woorden ";
    text.resize(256);
    const std::vector<std::string> lines = chat_wrap_message(font, text, 320);
    // Without its 14 codes of three bytes the text has 214 characters. At 4 pixels or more each
    // that is at least 856 pixels, more than two lines of 320 can hold.
    bench_require(lines.size() >= 3, "a 256-byte chat line wraps at 320 pixels");
    std::string joined;
    for (const std::string& line : lines) {
        std::string plain = visible(line);
        joined += plain;
        while (!plain.empty() && plain.back() == ' ') plain.pop_back();
        // Measured without the trailing blanks, which show nothing when they hang over the edge.
        bench_require(width(plain) <= 320, "chat line \"" + plain + "\" fits 320 pixels");
    }
    // Codes and blanks are taken out on both sides, so a code repeated on a new line or a blank
    // lost at a break does not count as a difference.
    bench_require(without_blanks(joined) == without_blanks(visible(text)), "the wrapped chat lines keep every character");

    std::vector<GuiSprite> sprites;
    for (uint64_t i = 0; i < 1000; ++i) {
        const uint64_t w = 8 + (i * 7) % 57, h = 8 + (i * 13) % 41;
        // The sizes of ui_atlas_1000_sprites, but each sprite filled with its own number modulo
        // 251, so that neighbours in the list differ and a misplaced copy can be seen.
        sprites.push_back({"sprite/" + std::to_string(i), std::vector<uint8_t>(w * h * 4, uint8_t(i % 251)), w, h});
    }
    const SpriteAtlas atlas = sprite_atlas_build(sprites);
    bench_require(atlas.pixels.size() == atlas.side * atlas.side * 4, "the atlas holds side x side pixels");
    std::vector<UiRect> placed;
    for (const GuiSprite& sprite : sprites) {
        const auto found = atlas.sprites.find(sprite.name);
        bench_require(found != atlas.sprites.end(), sprite.name + " is in the atlas");
        const UiRect r = found->second;
        bench_require(r.width == float(sprite.width) && r.height == float(sprite.height) && r.x >= 0 && r.y >= 0 &&
                          r.x + r.width <= float(atlas.side) && r.y + r.height <= float(atlas.side),
                      sprite.name + " keeps its size inside the atlas");
        // Two rectangles are apart when one ends at or before the other's start on either axis, so
        // touching edges pass. Only the earlier sprites are in the list, which tests each pair
        // once.
        for (const UiRect& o : placed)
            bench_require(r.x >= o.x + o.width || o.x >= r.x + r.width || r.y >= o.y + o.height || o.y >= r.y + r.height,
                          sprite.name + " overlaps no other sprite");
        placed.push_back(r);
        // The byte offset of the sprite's bottom right pixel, rows first and four bytes a pixel: 8
        // by 8 at (10, 20) in an atlas of side 1024 gives (27 * 1024 + 17) * 4 = 110,660.
        const size_t corner = (size_t(r.y + r.height - 1) * atlas.side + size_t(r.x + r.width - 1)) * 4;
        bench_require(atlas.pixels[size_t(r.y * float(atlas.side) + r.x) * 4] == sprite.pixels[0] &&
                          atlas.pixels[corner] == sprite.pixels[0],
                      sprite.name + " has its own pixels");
    }

    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build(hud_sprites()));
    ui_set_bitmap_font(list, bench_ascii_font());
    fill_hud(list);
    bench_require(list.vertices.size() % kUiQuadFloats == 0 && list.vertices.size() / kUiQuadFloats >= 2000,
                  "the HUD list holds at least its 2,000 shapes as whole quads");
    // Each corner's coordinates need only be 0 or 10, so the order of the vertices is left open.
    // The colours can be compared exactly because they come from the same float literals.
    for (size_t v = 0; v < kUiQuadVertices; ++v) {
        const float* f = &list.vertices[v * kUiVertexFloats];
        bench_require((f[0] == 0 || f[0] == 10) && (f[1] == 0 || f[1] == 10) && f[4] == 0.1f && f[5] == 0.2f &&
                          f[6] == 0.3f && f[7] == 0.5f,
                      "the HUD list's first quad is the first rectangle");
    }
}

// One frame: clear, upload the list, draw it all, wait for the driver.
void frame(UiDrawList& list, const GlFunctions& gl, uint32_t side) {
    gl.glClear(GL_COLOR_BUFFER_BIT);
    ui_finish_frame(list, gl);
    ui_draw_range(list, gl, side, side, 0, INT32_MAX);
    // glFinish returns only when the drawing is done; without it the clock would stop while work
    // was still queued.
    gl.glFinish();
}

// The HUD frame's time as a multiple of an empty frame's ("vs_empty").
void ui_frame_on_llvmpipe(benchmark::State& state) {
    constexpr uint32_t kSide = 512;
    std::optional<GlTestContext> context = bench_gl_window(state, kSide, kSide);
    if (!context) return;
    // A reference into the context, which therefore has to live until the last GL call here.
    const GlFunctions& gl = context->gl;
    auto made = ui_renderer_new(gl, hud_sprites());
    if (!made) {
        state.SkipWithError(made.error().message.c_str());
        return;
    }
    UiDrawList& list = *made;
    ui_set_bitmap_font(list, bench_ascii_font());
    gl.glViewport(0, 0, kSide, kSide);
    using Clock = std::chrono::steady_clock;
    // The empty frames must be timed before fill_hud: the same frame() on a list without shapes
    // gives the cost of the clear and the calls alone.
    const auto empty_start = Clock::now();
    constexpr int kEmptyFrames = 50;
    for (int i = 0; i < kEmptyFrames; ++i) frame(list, gl, kSide);
    const double empty = std::chrono::duration<double>(Clock::now() - empty_start).count() / kEmptyFrames;
    // Filled once, outside the loop, since building the list is what ui_hud_list times.
    fill_hud(list);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        frame(list, gl, kSide);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Outside the timing: the frame drew the HUD where it lies and nothing elsewhere.
    const auto pixel = [&](int x, int y) {
        const std::array<uint8_t, 4> rgba = bench_read_pixel(gl, x, y);
        return rgba[0] + rgba[1] + rgba[2];
    };
    // GL counts rows from the bottom, so (5, 506) is the interface's (5, 5), inside the first
    // rectangle. (506, 5) is near the bottom right corner, clear of the grid, which ends at y =
    // 152, and of the text, whose last row starts at y = 270.
    if (pixel(5, int(kSide) - 6) == 0 || pixel(int(kSide) - 6, 5) != 0)
        bench_fail("the HUD frame is not drawn where its list puts it");
    // Mean time of a full frame over that of an empty one: 3 ms against 0.5 ms reports 6.
    state.counters["vs_empty"] = total / static_cast<double>(state.iterations()) / empty;
    state.counters["empty_us"] = empty * 1e6;
}
BENCHMARK(ui_frame_on_llvmpipe)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
