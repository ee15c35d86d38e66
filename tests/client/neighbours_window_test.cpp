// `zarn play` among the things a server puts around another player: two other players
// whose profiles name one colour-coded skin on the texture server, one facing the
// spawn and one with its back to it and a cape from the vendor's service; a two-block
// painting in two colours, an item frame holding a diamond, a minecart, an oak boat, a
// text display and a lightning bolt. Under full sky light at noon every texture is one
// flat colour per face region, so what a model pixel must show is its texel times its
// vertex colour; where the faces lie follows from the same entities drawn on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "client/game_process_fixture.h"
#include "client/scene_raster.h"
#include "foundation/json.h"
#include "foundation/zip.h"
#include "gamedata/setup_fixture.h"
#include "menu/options.h"
#include "platform/env.h"
#include "render/coded_skin.h"
#include "render/cosmetics_worker.h"
#include "render/entity_pass.h"
#include "render/lightning_mesh.h"
#include "render/mob_appearance.h"
#include "render/world_pass.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "world/lightmap.h"

namespace {
namespace neighbours_window_test {

using NeighboursWindow = GameProcessTest;
using Colour = std::array<int, 3>;

// As tests/tools/entity_scenarios.py places them.
constexpr int kWidth = 1280, kHeight = 720;
constexpr std::array<float, 3> kEye{8.5f, 65.0f + 1.62f, 8.5f};
constexpr float kYaw = 0, kPitch = 10;
const Uuid kFacing{0x5A524E0000000000ULL, 0x53}, kTurned{0x5A524E0000000000ULL, 0x54};
constexpr const char* kTextureId = "5a524e0c0ded5c1e";
constexpr Vec3d kFacingAt{8.5, 65.0, 12.5}, kTurnedAt{10.0, 65.0, 12.5}, kPaintingAt{6.0, 67.5, 15.0},
    kFrameAt{11.5, 68.5, 15.0}, kMinecartAt{5.5, 65.0, 13.5}, kBoatAt{12.0, 65.0, 13.5}, kTextAt{8.5, 68.2, 15.0},
    kLightningAt{-15.0, 65.0, 45.0};
constexpr uint64_t kLightningSeed = 0x3080;  // the bolt's UUID, most ^ least
constexpr int32_t kMinecartId = 305;

// The textures, each one colour; the painting's two halves differ, so a mirrored
// picture shows.
constexpr Colour kPaintingLeft{220, 40, 40}, kPaintingRight{40, 60, 220}, kPaintingBack{90, 90, 90};
constexpr Colour kMinecart{40, 200, 60}, kBoat{230, 200, 40}, kCape{200, 0, 160}, kFrameWood{250, 120, 0};
constexpr Colour kDefaultSkin{200, 150, 100}, kDiamond{255, 0, 255};

TestJar neighbours_jar() {
    TestJar jar;
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, 0, 0, 0, 0));
    jar.texture("entity/player/wide/steve", test_png_filled(64, 64, kDefaultSkin[0], kDefaultSkin[1], kDefaultSkin[2]));
    std::vector<uint8_t> picture;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const Colour& c = x < 16 ? kPaintingLeft : kPaintingRight;
            picture.insert(picture.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
        }
    jar.texture("painting/kebab", test_png(32, 16, picture));
    jar.texture("painting/back", test_png_filled(16, 16, kPaintingBack[0], kPaintingBack[1], kPaintingBack[2]));
    jar.texture("entity/minecart/minecart", test_png_filled(64, 32, kMinecart[0], kMinecart[1], kMinecart[2]));
    jar.texture("entity/boat/oak", test_png_filled(128, 64, kBoat[0], kBoat[1], kBoat[2]));
    jar.texture("item/diamond", test_png_filled(16, 16, kDiamond[0], kDiamond[1], kDiamond[2]))
        .model("item/diamond", R"({"parent":"item/generated","textures":{"layer0":"item/diamond"}})")
        .add("assets/minecraft/items/diamond.json", R"({"model":{"type":"model","model":"item/diamond"}})");
    // The world's texts in one glyph, "X", a solid white cell.
    jar.add("assets/minecraft/font/include/default.json",
            R"({"providers": [{"type": "bitmap", "file": "minecraft:font/ascii.png", "ascent": 7, "height": 8, "chars": ["X"]}]})");
    jar.texture("font/ascii", test_png_filled(8, 8, 255, 255, 255));
    jar.texture("block/item_frame_wood", test_png_filled(16, 16, kFrameWood[0], kFrameWood[1], kFrameWood[2]))
        .model("block/item_frame", R"({"textures":{"wood":"block/item_frame_wood","particle":"block/item_frame_wood"},
            "elements":[{"from":[2,2,0],"to":[14,14,1],"faces":{"north":{"texture":"#wood"},"south":{"texture":"#wood"},
            "east":{"texture":"#wood"},"west":{"texture":"#wood"},"up":{"texture":"#wood"},"down":{"texture":"#wood"}}}]})");
    return jar;
}

// The entities whose geometry goes to the entity vertex list, as the game has them
// after their spawn, textured from the same jar and skins.
struct NeighbourScene {
    EntityTextures textures = entity_textures_new();
    VariantRegistries variants;
    EntityStore store;
    EntityRenderContext context;
    EntityTime now = 5'000'000'000;
    std::vector<EntityVertex> vertices;
    // The vertices as the window test's view puts them, after each render.
    SceneRaster::Projected projected;
    float cape_layer = -1;

    explicit NeighbourScene(const std::filesystem::path& jar) {
        if (auto opened = zip_open(jar.string())) textures.client_jar = std::move(opened).value();
        textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
        textures.slim_model = 0;
        textures.wide_model = 1;
        for (const Uuid& uuid : {kFacing, kTurned}) player_skin_install(textures, uuid, coded_skin(), false);
        const std::vector<uint8_t> cape(64 * 32 * 4, 0);
        PngImage cape_image{cape, 64, 32};
        for (size_t i = 0; i < cape_image.rgba.size(); i += 4)
            cape_image.rgba[i] = uint8_t(kCape[0]), cape_image.rgba[i + 1] = uint8_t(kCape[1]),
            cape_image.rgba[i + 2] = uint8_t(kCape[2]), cape_image.rgba[i + 3] = 255;
        if (const auto ref = entity_texture_add_layer(textures, cape_image)) {
            textures.cosmetic_textures["rood"] = *ref;
            cape_layer = ref->layer;
        }
        textures.player_cosmetics[kTurned] = std::string("rood");
        VariantRegistry paintings{"painting_variant", {}};
        paintings.entries.push_back(VariantEntry{
            "minecraft:kebab", json_parse(R"({"asset_id":"minecraft:kebab","width":2,"height":1})").value()});
        variant_registries_put(variants, std::move(paintings));

        store.clock = [this] { return now; };
        const auto spawn = [&](int32_t id, const char* type, Vec3d at, float yaw, float width, float height) -> Entity& {
            Entity& e = store.entities[id];
            e.id = id;
            e.type_name = type;
            e.pos = e.prev_pos = e.target_pos = e.server_pos = at;
            e.body_yaw = e.yaw_target = e.head_yaw = e.head_yaw_target = yaw;
            e.spawned_at = 0;
            e.on_ground = true;
            e.width = width, e.height = height;
            return e;
        };
        spawn(301, "player", kFacingAt, 180, 0.6f, 1.8f).uuid = kFacing;
        spawn(302, "player", kTurnedAt, 0, 0.6f, 1.8f).uuid = kTurned;
        Entity& painting = spawn(303, "painting", kPaintingAt, 0, 0.5f, 0.5f);
        painting.spawn_data = 2;
        painting.data[9] = EntityDataValue{EntityDataValue::PaintingVariant{PaintingRef{PaintingRef::Registered{0}}}};
        spawn(kMinecartId, "minecart", kMinecartAt, 0, 0.98f, 0.7f);
        spawn(306, "oak_boat", kBoatAt, 0, 1.375f, 0.5625f);

        const Rgb light = full_sky_light();
        context.light_at = [light](int32_t, int32_t, int32_t) { return std::array<float, 3>{light[0], light[1], light[2]}; };
        context.camera_yaw = kYaw;
        context.camera_pitch = kPitch;
        context.eye = kEye;
        context.variants = &variants;
    }

    void render(const SceneRaster& raster) {
        vertices.clear();
        entities_render(textures, store, context, vertices);
        projected = raster.project(vertices);
    }

    // The texel under the triangle's middle.
    std::array<int, 4> texel(size_t first) const {
        float u = 0, v = 0;
        for (size_t k = 0; k < 3; ++k) u += vertices[first + k].u / 3, v += vertices[first + k].v / 3;
        const size_t layer = size_t(vertices[first].layer);
        if (layer >= textures.layers.size()) return {0, 0, 0, 0};
        const int x = std::clamp(int(u * kEntityLayerSide), 0, int(kEntityLayerSide) - 1);
        const int y = std::clamp(int(v * kEntityLayerSide), 0, int(kEntityLayerSide) - 1);
        const uint8_t* p = &textures.layers[layer][(size_t(y) * kEntityLayerSide + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// What one model pixel shows: the front-most triangle whose texel there is opaque.
struct Seen {
    size_t triangle;
    Colour texel;
    Colour expected;
};

std::optional<Seen> seen_at(const NeighbourScene& scene, const SceneRaster& raster, int px, int py) {
    const auto front = raster.triangle_at(scene.projected, px, py,
                                          [&scene](size_t first) { return scene.texel(first)[3] >= 128; });
    if (!front) return std::nullopt;
    const auto t = scene.texel(*front);
    const Colour texel{t[0], t[1], t[2]};
    return Seen{*front, texel, vertex_lit(texel, scene.vertices[*front].colour)};
}

struct Probe {
    std::array<int, 2> at;
    Colour expected;
};

// A pixel inside a region of one expected colour that `wanted` accepts, for as long
// as the players' idle motion runs (the middle one of those found), so that a pixel
// or two of rounding at the edges of faces does not matter.
std::optional<Probe> steady_probe(NeighbourScene& scene, const SceneRaster& raster, const Vec3d& near, int half,
                                  const std::function<bool(const Seen&)>& wanted) {
    const auto centre = raster.pixel_of(Vec3{float(near.x), float(near.y), float(near.z)});
    if (!centre) return std::nullopt;
    const auto region_colour = [&](int px, int py) -> std::optional<Colour> {
        std::optional<Colour> colour;
        for (int dy = -5; dy <= 5; dy += 5)
            for (int dx = -5; dx <= 5; dx += 5) {
                const auto seen = seen_at(scene, raster, px + dx, py + dy);
                if (!seen || !wanted(*seen) || (colour && *colour != seen->expected)) return std::nullopt;
                colour = seen->expected;
            }
        return colour;
    };
    scene.now = 5'000'000'000;
    scene.render(raster);
    std::vector<Probe> candidates;
    for (int py = std::max((*centre)[1] - half, 6); py <= std::min((*centre)[1] + half, kHeight - 7); py += 3)
        for (int px = std::max((*centre)[0] - half, 6); px <= std::min((*centre)[0] + half, kWidth - 7); px += 3)
            if (const auto colour = region_colour(px, py)) candidates.push_back({{px, py}, *colour});
    for (EntityTime t = 1'500'000'000; t <= 9'000'000'000 && !candidates.empty(); t += 1'500'000'000) {
        scene.now = t;
        scene.render(raster);
        std::erase_if(candidates, [&](const Probe& c) { return region_colour(c.at[0], c.at[1]) != c.expected; });
    }
    if (candidates.empty()) return std::nullopt;
    return candidates[candidates.size() / 2];
}

// Whether the lightning bolt's triangles cover the pixel.
bool lightning_covers(const SceneRaster& raster, const SceneRaster::Projected& bolt, int px, int py) {
    return raster.triangle_at(bolt, px, py).has_value();
}

std::vector<EntityVertex> lightning_as_vertices() {
    std::vector<float> floats;
    const Vec3 at{float(kLightningAt.x), float(kLightningAt.y), float(kLightningAt.z)};
    lightning_bolt_mesh(kLightningSeed, at, floats);
    std::vector<EntityVertex> out;
    for (size_t i = 0; i + kLightningVertexFloats <= floats.size(); i += kLightningVertexFloats) {
        EntityVertex v;
        v.position = {floats[i], floats[i + 1], floats[i + 2]};
        out.push_back(v);
    }
    return out;
}

std::string text_of(const Colour& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

TEST_F(NeighboursWindow, OtherPlayersWearTheirSkinAndCapeBesideAPainting) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools, a python3 server and a python3 curl");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();

    const TestJar jar = neighbours_jar();
    const std::filesystem::path data = data_folder_with(jar);
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), data / "items.txt");
    std::ofstream(data / "entities.txt")
        << "74\titem_frame\n78\tlightning_bolt\n86\tminecart\n90\toak_boat\n94\tpainting\n135\ttext_display\n159\tplayer\n";
    std::ofstream(folder_ / "zarn-settings.txt") << "clouds=false\n";

    // Where the game must show what, worked out before it starts.
    const SceneRaster raster = SceneRaster::game_view({kEye[0], kEye[1], kEye[2]}, kYaw, kPitch);
    NeighbourScene scene(data / "client.jar");
    const Rgb light = full_sky_light();
    // The painting's front faces the spawn: its shade is the one of a face turned north.
    const float front_shade = 0.5659165f * 0.6f + 0.4f;
    const auto painting_colour = [&](const Colour& texel) {
        uint32_t vertex = 0xFF000000u;
        for (size_t c = 0; c < 3; ++c)
            vertex |= uint32_t(std::clamp(light[c] * front_shade * 255.0f, 0.0f, 255.0f)) << (8 * c);
        return vertex_lit(texel, vertex);
    };
    const auto layer_of = [&](const char* path) {
        const auto ref = entity_texture_lookup(scene.textures, path);
        return ref ? ref->layer : -1.0f;
    };
    const float painting_layer = layer_of("painting/kebab"), minecart_layer = layer_of("entity/minecart/minecart"),
                boat_layer = layer_of("entity/boat/oak");
    ASSERT_GE(painting_layer, 0);
    const auto on_layer = [&](float layer) {
        return [&scene, layer](const Seen& s) { return scene.vertices[s.triangle].layer == layer; };
    };
    const auto texel_is = [&](float layer, const Colour& texel) {
        return [&scene, layer, texel](const Seen& s) {
            return scene.vertices[s.triangle].layer == layer && s.texel == texel;
        };
    };
    const auto skin_face = [&](int face) {
        const auto c = face_colour(0, face);
        return Colour{c[0], c[1], c[2]};
    };
    const float facing_layer = scene.textures.player_skins.at(kFacing).layer,
                turned_layer = scene.textures.player_skins.at(kTurned).layer;
    // The left half of the picture on the left of the painting as the player sees it.
    const std::optional<Probe> left = steady_probe(scene, raster, {kPaintingAt.x + 0.5, kPaintingAt.y, kPaintingAt.z},
                                                   40, texel_is(painting_layer, kPaintingLeft));
    const std::optional<Probe> right = steady_probe(scene, raster, {kPaintingAt.x - 0.5, kPaintingAt.y, kPaintingAt.z},
                                                    40, texel_is(painting_layer, kPaintingRight));
    const std::optional<Probe> face = steady_probe(scene, raster, {kFacingAt.x, kFacingAt.y + 1.55, kFacingAt.z - 0.3},
                                                   30, texel_is(facing_layer, skin_face(3)));
    const std::optional<Probe> back = steady_probe(scene, raster, {kTurnedAt.x, kTurnedAt.y + 1.6, kTurnedAt.z - 0.3},
                                                   30, texel_is(turned_layer, skin_face(5)));
    const std::optional<Probe> cape = steady_probe(scene, raster, {kTurnedAt.x, kTurnedAt.y + 1.0, kTurnedAt.z - 0.3},
                                                   40, on_layer(scene.cape_layer));
    const std::optional<Probe> minecart =
        steady_probe(scene, raster, {kMinecartAt.x, kMinecartAt.y + 0.5, kMinecartAt.z}, 50, on_layer(minecart_layer));
    const std::optional<Probe> boat =
        steady_probe(scene, raster, {kBoatAt.x, kBoatAt.y + 0.5, kBoatAt.z}, 50, on_layer(boat_layer));
    ASSERT_TRUE(left) << "no steady pixel of the painting's left half";
    ASSERT_TRUE(right) << "no steady pixel of the painting's right half";
    ASSERT_TRUE(face) << "no steady pixel of the facing head's front";
    ASSERT_TRUE(back) << "no steady pixel of the turned head's back";
    ASSERT_TRUE(cape) << "no steady pixel of the cape";
    ASSERT_TRUE(minecart) << "no steady pixel of the minecart";
    ASSERT_TRUE(boat) << "no steady pixel of the boat";
    // The picture reads left to right as the image does, and its colours are the
    // texel times the light and the shade of a face turned north, whatever the CPU pass
    // made of them.
    EXPECT_LT(left->at[0], right->at[0]);
    EXPECT_EQ(left->expected, painting_colour(kPaintingLeft));
    EXPECT_EQ(right->expected, painting_colour(kPaintingRight));
    // The cape hangs behind the body, below the head.
    EXPECT_GT(cape->at[1], back->at[1]);
    const std::vector<EntityVertex> bolt = lightning_as_vertices();
    const SceneRaster::Projected bolt_on_screen = raster.project(bolt);
    for (const Probe* probe : {&*left, &*right, &*face, &*back, &*cape, &*minecart, &*boat})
        ASSERT_FALSE(lightning_covers(raster, bolt_on_screen, probe->at[0], probe->at[1])) << "the bolt covers a probe";
    // A pixel of the bolt high in the sky, with sky beside it that the bolt leaves clear.
    std::optional<std::array<int, 2>> bolt_at, sky_at;
    for (size_t t = 0; t + 2 < bolt.size() && !bolt_at; t += 3) {
        Vec3 middle{};
        for (size_t k = 0; k < 3; ++k)
            for (size_t c = 0; c < 3; ++c) middle[c] += bolt[t + k].position[c] / 3;
        const auto p = raster.pixel_of(middle);
        if (!p || (*p)[0] < 80 || (*p)[0] > kWidth - 81 || (*p)[1] < 20 || (*p)[1] > 120) continue;
        if (!lightning_covers(raster, bolt_on_screen, (*p)[0], (*p)[1])) continue;
        for (int dx : {-60, 60})
            if (!sky_at && !lightning_covers(raster, bolt_on_screen, (*p)[0] + dx, (*p)[1])) sky_at = {{(*p)[0] + dx, (*p)[1]}};
        if (sky_at) bolt_at = p;
    }
    ASSERT_TRUE(bolt_at) << "the bolt shows nowhere high in the sky";

    // The texture server holds the coded skin, the vendor's service the second
    // player's cape.
    const std::filesystem::path serve = data.parent_path() / "serve";
    const PngImage skin = coded_skin();
    const std::vector<uint8_t> skin_png = test_png(64, 64, skin.rgba);
    const auto serve_file = [](const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    serve_file(serve / "textures.minecraft.net/texture" / kTextureId, skin_png);
    const std::string lookup = "{\"" + uuid_hex(kTurned) + "\":{\"cape\":\"rood\"}}";
    serve_file(serve / "vendor.test/api/cosmetics/players", std::vector<uint8_t>(lookup.begin(), lookup.end()));
    serve_file(serve / "vendor.test/cosmetics/rood.png", test_png_filled(64, 32, kCape[0], kCape[1], kCape[2]));
    const std::filesystem::path curl_log = data.parent_path() / "curl.log";

    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/entity_scenarios.py"), "play-neighbours", "--seconds", "600"});
    ASSERT_TRUE(peer);
    const std::string path = (setup_test::fixture_root() / "bin-curl").string() + ":" + env_get("PATH").value_or("");
    auto child = start_game({{"ZARN_DATA", data.string()},
                             {"PATH", path},
                             {"FAKE_CURL_ROOT", serve.string()},
                             {"FAKE_CURL_LOG", curl_log.string()},
                             {"ZARN_UPDATE_URL", "https://vendor.test"}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame ends{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPixelWaitMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // Within two on each channel: the wait takes the sum of the three, then each is checked.
    const std::pair<const char*, const Probe*> probes[] = {
        {"painting, left half", &*left}, {"painting, right half", &*right}, {"front of the facing head", &*face},
        {"back of the turned head", &*back}, {"cape", &*cape}, {"minecart", &*minecart}, {"boat", &*boat}};
    for (const auto& [what, probe] : probes) {
        wait_near(info, probe->at[0], probe->at[1], probe->expected, 6);
        const Colour pixel = x_window_pixel(info, probe->at[0], probe->at[1]);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], probe->expected[c], 2) << what << " at " << probe->at[0] << ", " << probe->at[1]
                                                         << ": " << text_of(pixel) << ", channel " << c;
    }

    // What the CPU cannot colour exactly: the item frame's wood and its diamond, the
    // text display's light letters and the bolt over the sky. Each must show near
    // its place.
    const auto region = [&](const Vec3d& at, int half) {
        const auto centre = raster.pixel_of(Vec3{float(at.x), float(at.y), float(at.z)});
        if (!centre) return std::vector<Colour>{};
        return x_window_pixels(info, std::clamp((*centre)[0] - half, 0, kWidth - 2 * half - 1),
                               std::clamp((*centre)[1] - half, 0, kHeight - 2 * half - 1), 2 * half + 1, 2 * half + 1);
    };
    const auto comes = [](const std::function<bool()>& seen) {
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (!seen() && clock_monotonic_millis() < deadline) clock_sleep_millis(100);
        return seen();
    };
    const auto any_of = [](const std::vector<Colour>& pixels, const std::function<bool(const Colour&)>& is) {
        return std::any_of(pixels.begin(), pixels.end(), is);
    };
    const auto magenta = [](const Colour& p) { return p[0] > 60 && std::abs(p[0] - p[2]) <= 6 && p[1] <= 6; };
    const auto orange = [](const Colour& p) { return p[0] > 80 && p[1] * 3 > p[0] && p[1] * 3 < p[0] * 2 && p[2] <= 6; };
    const auto light_grey = [](const Colour& p) {
        return p[0] >= 200 && std::abs(p[0] - p[1]) <= 8 && std::abs(p[0] - p[2]) <= 8;
    };
    EXPECT_TRUE(comes([&] { return any_of(region(kFrameAt, 30), magenta); })) << "no diamond in the item frame";
    EXPECT_TRUE(comes([&] { return any_of(region(kFrameAt, 30), orange); })) << "no item frame";
    EXPECT_TRUE(comes([&] { return any_of(region(kTextAt, 40), light_grey); })) << "no text display";
    // The bolt is translucent over the sky: beside it the same row of sky looks otherwise.
    EXPECT_TRUE(comes([&] {
        const Colour on = x_window_pixel(info, (*bolt_at)[0], (*bolt_at)[1]);
        return colour_distance(on, x_window_pixel(info, (*sky_at)[0], (*sky_at)[1])) > 12;
    })) << "no lightning bolt over the sky";
    keep_screenshot(window, "neighbours.png");

    // Two players with one texture: one download, over https, into the skin cache.
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "skins" / "5a" / kTextureId));
    const std::string runs = setup_test::read_text(curl_log);
    const std::string address = std::string("\"https://textures.minecraft.net/texture/") + kTextureId + "\"";
    size_t downloads = 0;
    for (size_t at = runs.find(address); at != std::string::npos; at = runs.find(address, at + 1)) ++downloads;
    EXPECT_EQ(downloads, 1u) << runs;
    close_window_and_finish(window, *child, ends);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace neighbours_window_test
}  // namespace
