// `zarn play` before three mobs: the scripted server spawns a zombie, a baby zombie
// and a sheep dyed red, each facing the player, under full sky light at noon. Every
// texture is one flat colour, so each mob shows its colour through the light and face
// shade alone, and the wool its dye on top. Where each lies follows here from the same
// mobs drawn on the CPU.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "client/game_process_fixture.h"
#include "client/scene_view.h"
#include "render/entity_pass.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace mobs_window_test {

using MobsWindow = GameProcessTest;

constexpr int kWidth = 1280, kHeight = 720;
constexpr Vec3d kZombieAt{7.0, 65.0, 12.5}, kBabyAt{9.0, 65.0, 11.5}, kSheepAt{10.5, 65.0, 14.0};
constexpr std::array<int, 3> kZombieColour{90, 110, 90}, kBabyColour{150, 90, 60};
constexpr std::array<int, 3> kSheepColour{60, 60, 200}, kWoolColour{240, 240, 240};
// The texture layers the CPU scene gives each texture.
constexpr float kZombieLayer = 1, kBabyLayer = 2, kSheepLayer = 3, kWoolLayer = 4;

// One mob as the game has it after its spawn, alone, so that what covers a pixel is
// its own.
struct MobScene {
    EntityTextures textures = entity_textures_new();
    EntityStore store;
    EntityRenderContext context;
    EntityTime now = 5'000'000'000;
    std::vector<EntityVertex> vertices;

    MobScene(const char* type, Vec3d at, bool baby, bool red_wool) {
        textures.texture_cache["entity/zombie/zombie"] = EntityTextureRef{kZombieLayer, {0.25f, 0.25f}};
        textures.texture_cache["entity/zombie/zombie_baby"] = EntityTextureRef{kBabyLayer, {0.25f, 0.25f}};
        textures.texture_cache["entity/sheep/sheep"] = EntityTextureRef{kSheepLayer, {0.25f, 0.25f}};
        textures.texture_cache["entity/sheep/sheep_wool"] = EntityTextureRef{kWoolLayer, {0.25f, 0.25f}};
        store.clock = [this] { return now; };
        Entity& e = store.entities[1];
        e.id = 1;
        e.type_name = type;
        e.pos = e.prev_pos = e.target_pos = e.server_pos = at;
        e.body_yaw = e.yaw_target = e.head_yaw = e.head_yaw_target = 180;
        e.spawned_at = 0;
        e.on_ground = true;
        if (baby) e.data[16] = EntityDataValue{EntityDataValue::Boolean{true}};
        if (red_wool) e.data[18] = EntityDataValue{EntityDataValue::Byte{14}};
        const Rgb light = full_sky_light();
        context.light_at = [light](int32_t, int32_t, int32_t) { return std::array<float, 3>{light[0], light[1], light[2]}; };
        context.camera_yaw = kSceneYaw;
        context.camera_pitch = kScenePitch;
        context.eye = {float(kSceneEye[0]), float(kSceneEye[1]), float(kSceneEye[2])};
    }

    void render() {
        vertices.clear();
        entities_render(textures, store, context, vertices);
    }
};

struct Probe {
    std::array<int, 2> at{};
    uint32_t vertex_colour = 0;
};

// A pixel of the layer whose neighbours show the same face of it at every moment the
// idle motion passes through: the game's clock is not the test's.
std::optional<Probe> steady_pixel(MobScene& scene, const SceneRaster& raster, float layer, int spread) {
    SceneRaster::Projected projected;
    const auto face = [&](int px, int py) -> std::optional<uint32_t> {
        std::optional<uint32_t> colour;
        for (int dy = -spread; dy <= spread; dy += spread)
            for (int dx = -spread; dx <= spread; dx += spread) {
                const auto tri = raster.triangle_at(projected, px + dx, py + dy);
                if (!tri || scene.vertices[*tri].layer != layer) return std::nullopt;
                if (colour && *colour != scene.vertices[*tri].colour) return std::nullopt;
                colour = scene.vertices[*tri].colour;
            }
        return colour;
    };
    scene.render();
    projected = raster.project(scene.vertices);
    int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    for (const EntityVertex& v : scene.vertices)
        if (const auto p = raster.pixel_of(v.position); p && v.layer == layer) {
            x0 = std::min(x0, (*p)[0]), y0 = std::min(y0, (*p)[1]);
            x1 = std::max(x1, (*p)[0]), y1 = std::max(y1, (*p)[1]);
        }
    std::vector<Probe> candidates;
    for (int py = std::max(y0, spread); py <= std::min(y1, kHeight - spread - 1); py += 2)
        for (int px = std::max(x0, spread); px <= std::min(x1, kWidth - spread - 1); px += 2)
            if (const auto colour = face(px, py)) candidates.push_back({{px, py}, *colour});
    for (EntityTime t = 1'500'000'000; t <= 9'000'000'000; t += 500'000'000) {
        scene.now = t;
        scene.render();
        projected = raster.project(scene.vertices);
        std::erase_if(candidates, [&](const Probe& c) { return face(c.at[0], c.at[1]) != c.vertex_colour; });
    }
    if (candidates.empty()) return std::nullopt;
    return candidates[candidates.size() / 2];
}

float model_height(MobScene& scene) {
    scene.render();
    float top = -1e9f;
    for (const EntityVertex& v : scene.vertices) top = std::max(top, v.position[1]);
    return top - float(scene.store.entities[1].pos.y);
}

TEST_F(MobsWindow, ZombieBabyZombieAndRedSheepShowTheirColoursAndTheWoolItsDye) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const SceneRaster raster = SceneRaster::game_view(kSceneEye, kSceneYaw, kScenePitch);
    MobScene zombie("zombie", kZombieAt, false, false), baby("zombie", kBabyAt, true, false);
    MobScene sheep("sheep", kSheepAt, false, true);
    // The baby stands half the zombie's height.
    EXPECT_NEAR(model_height(baby), model_height(zombie) * 0.5f, 0.05f);

    const std::optional<Probe> zombie_probe = steady_pixel(zombie, raster, kZombieLayer, 4);
    const std::optional<Probe> baby_probe = steady_pixel(baby, raster, kBabyLayer, 2);
    const std::optional<Probe> wool_probe = steady_pixel(sheep, raster, kWoolLayer, 4);
    ASSERT_TRUE(zombie_probe && baby_probe && wool_probe) << "a mob covers no steady pixel";
    const std::array<int, 3> zombie_expected = vertex_lit(kZombieColour, zombie_probe->vertex_colour);
    const std::array<int, 3> baby_expected = vertex_lit(kBabyColour, baby_probe->vertex_colour);
    const std::array<int, 3> wool_expected = vertex_lit(kWoolColour, wool_probe->vertex_colour);
    // The wool's vertex colour carries the dye: red far over green and blue.
    EXPECT_GT(wool_expected[0], 2 * wool_expected[1]);
    EXPECT_GT(wool_expected[0], 2 * wool_expected[2]);
    // Where a grown zombie at the baby's place would show its face, the baby leaves the view open.
    const auto above_baby = raster.pixel_of(Vec3{float(kBabyAt.x), float(kBabyAt.y + 1.7), float(kBabyAt.z)});
    ASSERT_TRUE(above_baby);

    TestJar jar;
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, 0, 0, 0, 0));
    jar.texture("entity/zombie/zombie", test_png_filled(64, 64, kZombieColour[0], kZombieColour[1], kZombieColour[2]));
    jar.texture("entity/zombie/zombie_baby", test_png_filled(64, 64, kBabyColour[0], kBabyColour[1], kBabyColour[2]));
    jar.texture("entity/sheep/sheep", test_png_filled(64, 32, kSheepColour[0], kSheepColour[1], kSheepColour[2]));
    jar.texture("entity/sheep/sheep_wool", test_png_filled(64, 32, kWoolColour[0], kWoolColour[1], kWoolColour[2]));
    const std::filesystem::path data = data_folder_with(jar);
    std::ofstream(data / "entities.txt") << "114\tsheep\n154\tzombie\n159\tplayer\n";

    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/mob_scenarios.py"), "play-mobs", "--seconds", "600"});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame ends{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // Within two on each channel: the wait takes the sum of the three.
    wait_near(info, zombie_probe->at[0], zombie_probe->at[1], zombie_expected, 6);
    wait_near(info, baby_probe->at[0], baby_probe->at[1], baby_expected, 6);
    wait_near(info, wool_probe->at[0], wool_probe->at[1], wool_expected, 6);
    keep_screenshot(window, "mobs.png");
    const std::array<std::pair<const char*, std::pair<Probe, std::array<int, 3>>>, 3> probes{
        {{"zombie", {*zombie_probe, zombie_expected}},
         {"baby zombie", {*baby_probe, baby_expected}},
         {"red wool", {*wool_probe, wool_expected}}}};
    for (const auto& [what, probe] : probes) {
        const std::array<int, 3> got = x_window_pixel(info, probe.first.at[0], probe.first.at[1]);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], probe.second[c], 2) << what << ", channel " << c;
    }
    const std::array<int, 3> open = x_window_pixel(info, (*above_baby)[0], (*above_baby)[1]);
    EXPECT_GT(colour_distance(open, baby_expected), 30) << "something baby-coloured above the baby's head";
    EXPECT_GT(colour_distance(open, zombie_expected), 30) << "something zombie-coloured above the baby's head";
    close_window_and_finish(window, *child, ends);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace mobs_window_test
}  // namespace
