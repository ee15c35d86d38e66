// `zarn play` before what entities wear and hold: the scripted server spawns a zombie
// in a dyed leather chestplate facing the player, a wolf leashed to it and a dropped
// stack of diamonds, and puts a diamond in the player's hand, under full sky light at
// noon. The leather texture is plain white, so the chestplate shows its dye through
// the light and face shade alone; the leash is untextured and shows its vertex
// colours; the diamond is one colour no other thing in the scene has. Where each lies
// follows here from the same entities drawn on the CPU.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "client/game_process_fixture.h"
#include "client/scene_raster.h"
#include "client/scene_view.h"
#include "render/entity_lines.h"
#include "render/entity_pass.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace worn_window_test {

using WornWindow = GameProcessTest;

constexpr int kWidth = 1280, kHeight = 720;
constexpr Vec3d kZombieAt{8.5, 65.0, 11.5}, kWolfAt{10.5, 65.0, 12.5}, kDroppedAt{7.5, 65.0, 11.0};
constexpr uint32_t kArmourDye = 0x3050E0;
constexpr uint32_t kLeatherChestplate = 1069;
constexpr std::array<int, 3> kZombieColour{90, 110, 90};
constexpr std::array<int, 3> kDiamondColour{255, 0, 255};

// The zombie and the leashed wolf as the game has them after their spawn, drawn with
// the zombie's texture on layer 1 and the leather on layer 2.
struct WornScene {
    EntityTextures textures = entity_textures_new();
    EntityStore store;
    EntityRenderContext context;
    EntityTime now = 5'000'000'000;
    std::vector<EntityVertex> entities, lines;

    WornScene() {
        textures.texture_cache["entity/zombie/zombie"] = EntityTextureRef{1, {0.25f, 0.25f}};
        textures.texture_cache["entity/equipment/humanoid/leather"] = EntityTextureRef{2, {0.25f, 0.125f}};
        textures.texture_cache["entity/equipment/humanoid/leather_overlay"] = std::nullopt;
        store.clock = [this] { return now; };
        const auto spawn = [&](int32_t id, const char* type, Vec3d at, float yaw) -> Entity& {
            Entity& e = store.entities[id];
            e.id = id;
            e.type_name = type;
            e.pos = e.prev_pos = e.target_pos = e.server_pos = at;
            e.body_yaw = e.yaw_target = e.head_yaw = e.head_yaw_target = yaw;
            e.spawned_at = 0;
            e.on_ground = true;
            return e;
        };
        Entity& zombie = spawn(201, "zombie", kZombieAt, 180);
        zombie.width = 0.6f, zombie.height = 1.95f;
        ItemStack chestplate;
        chestplate.empty = false;
        chestplate.item_id = kLeatherChestplate;
        chestplate.count = 1;
        chestplate.dyed_color = kArmourDye;
        zombie.equipment[4] = chestplate;
        Entity& wolf = spawn(202, "wolf", kWolfAt, 180);
        wolf.width = 0.6f, wolf.height = 0.85f;
        wolf.leash_holder = 201;
        const Rgb light = full_sky_light();
        context.light_at = [light](int32_t, int32_t, int32_t) { return std::array<float, 3>{light[0], light[1], light[2]}; };
        context.camera_yaw = kSceneYaw;
        context.camera_pitch = kScenePitch;
        context.eye = {float(kSceneEye[0]), float(kSceneEye[1]), float(kSceneEye[2])};
        context.item_name = [](uint32_t id) { return id == kLeatherChestplate ? std::string("leather_chestplate") : std::string(); };
    }

    void render() {
        entities.clear();
        lines.clear();
        entities_render(textures, store, context, entities);
        entity_lines_render(store, context, lines);
    }
};

// Whether a rectangle of the window shows a pixel within two on each channel of one
// of the colours.
bool shows_any(const std::vector<std::array<int, 3>>& pixels, const std::vector<std::array<int, 3>>& colours) {
    for (const auto& p : pixels)
        for (const auto& c : colours)
            if (std::abs(p[0] - c[0]) <= 2 && std::abs(p[1] - c[1]) <= 2 && std::abs(p[2] - c[2]) <= 2) return true;
    return false;
}

// Whether it shows the diamond's magenta at some shade: red and blue alike, no green.
bool shows_magenta(const std::vector<std::array<int, 3>>& pixels) {
    for (const auto& p : pixels)
        if (p[0] > 60 && std::abs(p[0] - p[2]) <= 4 && p[1] <= 4) return true;
    return false;
}

TEST_F(WornWindow, DyedArmourLeashDroppedStackAndHeldItemShow) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const SceneRaster raster = SceneRaster::game_view(kSceneEye, kSceneYaw, kScenePitch);
    WornScene scene;

    // A pixel of the chestplate that keeps its face while the zombie's arms sway.
    SceneRaster::Projected projected;
    const auto leather_face = [&](int px, int py) -> std::optional<uint32_t> {
        std::optional<uint32_t> colour;
        for (int dy = -6; dy <= 6; dy += 6)
            for (int dx = -6; dx <= 6; dx += 6) {
                const auto tri = raster.triangle_at(projected, px + dx, py + dy);
                if (!tri || scene.entities[*tri].layer != 2) return std::nullopt;
                if (colour && *colour != scene.entities[*tri].colour) return std::nullopt;
                colour = scene.entities[*tri].colour;
            }
        return colour;
    };
    scene.render();
    projected = raster.project(scene.entities);
    int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    for (const EntityVertex& v : scene.entities)
        if (const auto p = raster.pixel_of(v.position); p && v.layer == 2) {
            x0 = std::min(x0, (*p)[0]), y0 = std::min(y0, (*p)[1]);
            x1 = std::max(x1, (*p)[0]), y1 = std::max(y1, (*p)[1]);
        }
    std::vector<std::pair<std::array<int, 2>, uint32_t>> candidates;
    for (int py = std::max(y0, 6); py <= std::min(y1, kHeight - 7); py += 3)
        for (int px = std::max(x0, 6); px <= std::min(x1, kWidth - 7); px += 3)
            if (const auto colour = leather_face(px, py)) candidates.push_back({{px, py}, *colour});
    for (EntityTime t = 1'500'000'000; t <= 9'000'000'000; t += 500'000'000) {
        scene.now = t;
        scene.render();
        projected = raster.project(scene.entities);
        std::erase_if(candidates, [&](const auto& c) { return leather_face(c.first[0], c.first[1]) != c.second; });
    }
    std::optional<std::array<int, 2>> armour_at;
    std::array<int, 3> armour_expected{};
    if (!candidates.empty()) {
        armour_at = candidates[candidates.size() / 2].first;
        armour_expected = vertex_lit({255, 255, 255}, candidates[candidates.size() / 2].second);
    }
    ASSERT_TRUE(armour_at) << "the chestplate covers no steady pixel";
    // Blue over red and green as the dye is, whatever the shade.
    EXPECT_GT(armour_expected[2], armour_expected[1]);
    EXPECT_GT(armour_expected[1], armour_expected[0]);

    // The leash: its middle, and the colours its segments take.
    scene.render();
    ASSERT_EQ(scene.lines.size(), kLeashVertices);
    const auto leash_middle = raster.pixel_of(scene.lines[kLeashVertices / 4].position);
    ASSERT_TRUE(leash_middle);
    std::vector<std::array<int, 3>> leash_colours;
    for (const EntityVertex& v : scene.lines) leash_colours.push_back(vertex_lit({255, 255, 255}, v.colour));

    // The dropped stack lies between the spawn and the zombie, right of the middle.
    const auto dropped = raster.pixel_of(Vec3{float(kDroppedAt.x), float(kDroppedAt.y + 0.2), float(kDroppedAt.z)});
    ASSERT_TRUE(dropped);

    TestJar jar;
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, 0, 0, 0, 0));
    jar.texture("entity/zombie/zombie", test_png_filled(64, 64, kZombieColour[0], kZombieColour[1], kZombieColour[2]));
    jar.texture("entity/equipment/humanoid/leather", test_png_filled(64, 32, 255, 255, 255));
    jar.texture("item/diamond", test_png_filled(16, 16, kDiamondColour[0], kDiamondColour[1], kDiamondColour[2]))
        .model("item/diamond", R"({"parent":"item/generated","textures":{"layer0":"item/diamond"}})")
        .add("assets/minecraft/items/diamond.json", R"({"model":{"type":"model","model":"item/diamond"}})");
    const std::filesystem::path data = data_folder_with(jar);
    // The item and entity tables name the worn, held and dropped items and the mobs.
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), data / "items.txt");
    std::ofstream(data / "entities.txt") << "72\titem\n152\twolf\n154\tzombie\n159\tplayer\n";

    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/scene_scenarios.py"), "play-worn", "--seconds", "600"});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame ends{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // Within two on each channel: the wait takes the sum of the three.
    wait_near(info, (*armour_at)[0], (*armour_at)[1], armour_expected, 6);
    const std::array<int, 3> armour = x_window_pixel(info, (*armour_at)[0], (*armour_at)[1]);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(armour[c], armour_expected[c], 2) << "chestplate, channel " << c;

    const auto region = [&](std::array<int, 2> centre, int half) {
        return x_window_pixels(info, std::clamp(centre[0] - half, 0, kWidth - 2 * half - 1),
                               std::clamp(centre[1] - half, 0, kHeight - 2 * half - 1), 2 * half + 1, 2 * half + 1);
    };
    // The items come once their models are meshed: each check waits for its sight.
    EXPECT_TRUE(wait_for_sight([&] { return shows_any(region(*leash_middle, 6), leash_colours); })) << "no leash near its middle";
    EXPECT_TRUE(wait_for_sight([&] { return shows_magenta(region(*dropped, 40)); })) << "no dropped diamond";
    EXPECT_TRUE(wait_for_sight([&] { return shows_magenta(x_window_pixels(info, 960, 400, 320, 320)); }))
        << "no diamond in the hand";
    keep_screenshot(window, "worn.png");
    close_window_and_finish(window, *child, ends);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace worn_window_test
}  // namespace
