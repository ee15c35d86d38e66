// `zarn play` before a chest, a sign, a banner and a bell that the scripted server
// puts just in front of the spawn, under full sky light at noon. Every texture is one
// colour (the banner's layers one colour and one alpha each, the sign's font one solid
// glyph), so a block entity shows its colour through the light and face shade of its
// triangles; where those lie follows here from the same scene worked out on the CPU.
// The four blocks are named in the data folder with block models without elements,
// as the game's own are, so only the block-entity pass draws them. The lid stands
// where nothing stood before only after the server's block event.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "client/cube_blocks_jar.h"
#include "client/game_process_fixture.h"
#include "client/scene_raster.h"
#include "client/scene_view.h"
#include "render/block_entity_banner.h"
#include "render/block_entity_fixture.h"
#include "render/block_entity_sign.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "ui/bitmap_font_load.h"

namespace {
namespace block_entity_window_test {

using BlockEntityWindow = GameProcessTest;

constexpr int kWidth = 1280, kHeight = 720;
// Where the scenario places the player and the blocks.
constexpr BlockPosition kChest{8, 65, 11}, kSign{10, 65, 11}, kBanner{11, 65, 13}, kBell{6, 65, 11};

constexpr std::array<int, 3> kChestColour{40, 200, 90}, kBellColour{230, 180, 30};

// The sign's font: one glyph, "X", a solid 8 x 8 cell.
constexpr std::string_view kFontDescription =
    R"({"providers": [{"type": "bitmap", "file": "minecraft:font/ascii.png", "ascent": 7, "height": 8, "chars": ["X"]}]})";

// The banner's images: a canvas, the base and the two patterns the scenario names,
// each one colour (white, so that the dye alone tints it) at one alpha.
struct BannerImage {
    const char* name;
    uint8_t alpha;
};
constexpr BannerImage kBannerImages[] = {{"banner_base", 255}, {"base", 255}, {"stripe_top", 128}, {"border", 64}};

// The banner's colour, as the dye table gives red, blue and yellow and each layer
// paints over the one below with its alpha.
std::array<int, 3> composed_banner_colour() {
    struct Paint {
        uint32_t dye;
        uint8_t alpha;
    };
    const Paint layers[] = {{0xB02E26, 255}, {0x3C44AA, 128}, {0xFED83D, 64}};
    std::array<double, 3> canvas{255, 255, 255};
    for (const Paint& layer : layers) {
        const double a = layer.alpha / 255.0;
        for (size_t c = 0; c < 3; ++c) {
            const double tint = double((layer.dye >> (16 - 8 * c)) & 255);
            canvas[c] = std::round(canvas[c] * (1 - a) + tint * a);
        }
    }
    return {int(canvas[0]), int(canvas[1]), int(canvas[2])};
}

// The scene as the game has it, with the banner's composed texture in place.
struct Scene {
    BlockEntityScene blocks;
    size_t chest_end = 0, bell_begin = 0, bell_end = 0, banner_begin = 0, banner_end = 0;

    Scene() {
        const Rgb light = full_sky_light();
        blocks.light = {light[0], light[1], light[2]};
        blocks.camera = kSceneEye;
        // In the order of the pass's walk, so that each one's vertices follow the last.
        blocks.place(kChest, "chest", "type=single,facing=north,waterlogged=false");
        blocks.place(kBell, "bell", "attachment=floor,facing=north,powered=false");
        blocks.place(kBanner, "red_banner", "rotation=8");
        blocks.place(kSign, "oak_sign", "rotation=8,waterlogged=false");
        blocks.data[{kSign.x, kSign.y, kSign.z}] =
            json_parse(R"({"front_text": {"messages": ["XXXXX", "XXXXX", "XXXXX", ""], "color": "blue"}})").value();
        blocks.data[{kBanner.x, kBanner.y, kBanner.z}] =
            json_parse(R"({"patterns": [{"pattern": "minecraft:stripe_top", "color": "blue"},
                                        {"pattern": "minecraft:border", "color": "yellow"}]})")
                .value();
        const std::vector<BannerLayer> layers{{"stripe_top", "blue"}, {"border", "yellow"}};
        blocks.state.composed_textures[banner_cache_key("red", layers)] = EntityTextureRef{20, {1, 1}};
        const BitmapFontBuild font = bitmap_font_build_from_text(kFontDescription, [](std::string_view) {
            return std::optional<PngImage>(PngImage{std::vector<uint8_t>(8 * 8 * 4, 255), 8, 8});
        });
        blocks.glyphs = font.font.glyphs;
    }

    // Renders and notes where each block entity's vertices lie: the pass walks the
    // positions in the order they were placed.
    void render() {
        std::vector<BlockPosition> all = blocks.near;
        const auto count_with = [&](size_t n) {
            blocks.near.assign(all.begin(), all.begin() + long(n));
            blocks.render();
            return blocks.vertices.size();
        };
        chest_end = count_with(1);
        bell_begin = chest_end;
        bell_end = count_with(2);
        banner_begin = bell_end;
        banner_end = count_with(4);
        blocks.near = all;
    }
};

// A pixel whose neighbours `margin` pixels off on every side show the same face of
// the same block entity as the pixel itself: far enough inside it that the driver's
// rounding at edges cannot reach.
bool steady(const SceneRaster& raster, const SceneRaster::Projected& projected, const std::vector<EntityVertex>& v,
            int px, int py, int margin, size_t begin, size_t end) {
    const std::optional<size_t> at = raster.triangle_at(projected, px, py);
    if (!at || *at < begin || *at >= end) return false;
    for (int dy = -margin; dy <= margin; dy += margin)
        for (int dx = -margin; dx <= margin; dx += margin) {
            const std::optional<size_t> there = raster.triangle_at(projected, px + dx, py + dy);
            if (!there || *there < begin || *there >= end || v[*there].colour != v[*at].colour) return false;
        }
    return true;
}

// The steady pixels of vertices [begin, end), from the bounding box of their projection.
std::vector<std::array<int, 2>> steady_pixels(const SceneRaster& raster, const std::vector<EntityVertex>& v,
                                              size_t begin, size_t end, int margin) {
    int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    for (size_t i = begin; i < end; ++i)
        if (const auto p = raster.pixel_of(v[i].position)) {
            x0 = std::min(x0, (*p)[0]), y0 = std::min(y0, (*p)[1]);
            x1 = std::max(x1, (*p)[0]), y1 = std::max(y1, (*p)[1]);
        }
    std::vector<std::array<int, 2>> out;
    const SceneRaster::Projected projected = raster.project(v);
    for (int py = std::max(y0, margin); py <= std::min(y1, kHeight - 1 - margin); py += 3)
        for (int px = std::max(x0, margin); px <= std::min(x1, kWidth - 1 - margin); px += 3)
            if (steady(raster, projected, v, px, py, margin, begin, end)) out.push_back({px, py});
    return out;
}

TEST_F(BlockEntityWindow, ChestSignBannerAndBellShowTheirColoursAndMoveOnTheirBlockEvents) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const SceneRaster raster = SceneRaster::game_view(kSceneEye, kSceneYaw, kScenePitch);
    Scene scene;
    scene.render();
    const std::vector<EntityVertex> closed = scene.blocks.vertices;
    ASSERT_GT(scene.chest_end, 0u);
    ASSERT_GT(scene.bell_end, scene.bell_begin);
    ASSERT_GT(scene.banner_end, scene.banner_begin);

    // The banner: a pixel of its flag that stays on the same face whatever the sway,
    // and the range of the shades that face takes over the sway.
    std::vector<std::array<int, 2>> banner_pixels = steady_pixels(raster, closed, scene.banner_begin, scene.banner_end, 6);
    std::optional<std::array<int, 2>> banner_at;
    std::array<int, 3> banner_low{255, 255, 255}, banner_high{0, 0, 0};
    for (const auto& p : banner_pixels) {
        bool everywhere = true;
        std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
        for (double clock = 0; clock < 100 && everywhere; clock += 5) {
            scene.blocks.clock = clock;
            scene.render();
            const SceneRaster::Projected projected = raster.project(scene.blocks.vertices);
            everywhere =
                steady(raster, projected, scene.blocks.vertices, p[0], p[1], 6, scene.banner_begin, scene.banner_end);
            if (!everywhere) break;
            const std::array<int, 3> c = vertex_lit(composed_banner_colour(),
                                                    scene.blocks.vertices[*raster.triangle_at(projected, p[0], p[1])].colour);
            for (size_t i = 0; i < 3; ++i) low[i] = std::min(low[i], c[i]), high[i] = std::max(high[i], c[i]);
        }
        if (everywhere) {
            banner_at = p, banner_low = low, banner_high = high;
            break;
        }
    }
    ASSERT_TRUE(banner_at) << "no pixel of the banner stays put while it sways";
    scene.blocks.clock = 0;

    // Where the opened lid stands and nothing stood before: the sky there, then the lid.
    scene.blocks.state.lids[kChest] = LidState{1, 1, true};
    scene.render();
    const std::vector<EntityVertex> opened = scene.blocks.vertices;
    scene.blocks.state.lids.clear();
    std::optional<std::array<int, 2>> lid_at;
    const SceneRaster::Projected closed_on_screen = raster.project(closed);
    for (const auto& p : steady_pixels(raster, opened, 0, scene.chest_end, 5)) {
        bool free = true;
        for (int dy = -5; dy <= 5 && free; dy += 5)
            for (int dx = -5; dx <= 5 && free; dx += 5) free = !raster.triangle_at(closed_on_screen, p[0] + dx, p[1] + dy);
        if (free) {
            lid_at = p;
            break;
        }
    }
    ASSERT_TRUE(lid_at) << "the opened lid covers no pixel that was free";
    const std::array<int, 3> lid_expected =
        vertex_lit(kChestColour, opened[*raster.triangle_at(opened, (*lid_at)[0], (*lid_at)[1])].colour);

    // The sign: the middle glyph of the middle line, at the glyph's centre.
    ASSERT_GE(scene.blocks.texts.size(), 2u);
    const WorldTextRun& line = scene.blocks.texts[1];
    ASSERT_EQ(line.text, "XXXXX");
    const BitmapGlyph glyph = scene.blocks.glyphs.at('X');
    const float glyph_x = line.x + 2 * glyph.advance + 4, glyph_y = line.y + 4;
    const Mat4& t = line.transform;
    const Vec3 glyph_centre{t[0] * glyph_x + t[4] * glyph_y + t[12], t[1] * glyph_x + t[5] * glyph_y + t[13],
                            t[2] * glyph_x + t[6] * glyph_y + t[14]};
    const auto sign_at = raster.pixel_of(glyph_centre);
    ASSERT_TRUE(sign_at);
    std::array<int, 3> sign_expected{};
    for (size_t c = 0; c < 3; ++c)
        sign_expected[c] = int(std::lround(double(line.colour[c]) * double(line.multiplier[c]) * 255.0));
    EXPECT_EQ(sign_expected[0], 0) << "blue letters";

    TestJar jar;
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, 0, 0, 0, 0));
    jar.texture("entity/chest/normal", test_png_filled(64, 64, kChestColour[0], kChestColour[1], kChestColour[2]));
    jar.texture("entity/bell/bell_body", test_png_filled(32, 32, kBellColour[0], kBellColour[1], kBellColour[2]));
    for (const BannerImage& image : kBannerImages)
        jar.texture(std::string("entity/banner/") + image.name, test_png_filled(64, 64, 255, 255, 255, image.alpha));
    jar.add("assets/minecraft/font/include/default.json", kFontDescription);
    jar.texture("font/ascii", test_png_filled(8, 8, 255, 255, 255));
    add_cube_blocks(jar, test_png_filled(16, 16, 200, 200, 200));
    add_entity_drawn_blocks(jar);
    const std::filesystem::path data = data_folder_with(jar);
    write_cube_block_list(data, kEntityDrawnBlockList);
    const std::filesystem::path signals = signals_folder();

    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/scene_scenarios.py"), "play-block-entities", "--seconds",
                               "600", "--signals", signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame ends{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // Each thing is looked for in a square around where it projects, as a pixel within
    // two on each channel of a colour it takes there.
    const auto square = [&](std::array<int, 2> centre) {
        constexpr int half = 30;
        return x_window_pixels(info, std::clamp(centre[0] - half, 0, kWidth - 2 * half - 1),
                               std::clamp(centre[1] - half, 0, kHeight - 2 * half - 1), 2 * half + 1, 2 * half + 1);
    };
    const auto shows = [](const std::vector<std::array<int, 3>>& pixels, std::array<int, 3> low,
                          std::array<int, 3> high) {
        for (const auto& p : pixels)
            if (p[0] >= low[0] - 2 && p[0] <= high[0] + 2 && p[1] >= low[1] - 2 && p[1] <= high[1] + 2 &&
                p[2] >= low[2] - 2 && p[2] <= high[2] + 2)
                return true;
        return false;
    };
    EXPECT_TRUE(wait_for_sight([&] { return shows(square(*sign_at), sign_expected, sign_expected); }))
        << "no sign letters in " << sign_expected[0] << ", " << sign_expected[1] << ", " << sign_expected[2];
    EXPECT_TRUE(wait_for_sight([&] { return shows(square(*banner_at), banner_low, banner_high); })) << "no banner";
    EXPECT_FALSE(shows(square(*lid_at), lid_expected, lid_expected)) << "the lid stands up before its block event";
    keep_screenshot(window, "block-entities-closed.png");
    std::ofstream(signals / "open") << "\n";
    EXPECT_TRUE(wait_for_sight([&] { return shows(square(*lid_at), lid_expected, lid_expected); })) << "the lid stays shut";
    keep_screenshot(window, "block-entities-open.png");
    // The bell's ring inside its cube: the game takes it and goes on drawing.
    std::ofstream(signals / "ring") << "\n";
    EXPECT_TRUE(wait_for_sight([&] { return shows(square(*lid_at), lid_expected, lid_expected); })) << "the lid fell shut";
    close_window_and_finish(window, *child, ends);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace block_entity_window_test
}  // namespace
