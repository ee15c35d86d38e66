// Where the frame is seen from and what it looks like: the first-person eyes, the two
// orbit views and free look pulled in by walls, the bed, the water, the eased zoom and
// the field of view; the sky of the day time, the weather and the lightning; the
// night-vision pulse; sleeping; and the outline and target of the frame's camera ray.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "client/addon_steps.h"
#include "client/game_contexts.h"
#include "client/camera_step.h"
#include "client/chat_keys.h"
#include "client/game_tick.h"
#include "client/frame_environment.h"
#include "client/game_state.h"
#include "client/input_contexts.h"
#include "client/sleep_step.h"
#include "client/world_buttons.h"
#include "client/world_overlays.h"
#include "addons/addon_catalogue.h"
#include "addons/dragonfight.h"
#include "gamedata/block_list.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "world/world_fixture.h"

namespace {
namespace camera_view_test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

enum ViewState : uint16_t { Air, Stone, Water, BedWest, BedEast, BedSouth, BedNorth };

std::shared_ptr<const BlockStateTable> view_table() {
    auto table = std::make_shared<BlockStateTable>();
    const std::vector<BlockListLine> lines = {
        {Air, "air", {}},
        {Stone, "stone", {}},
        {Water, "water", {{"level", "0"}}},
        {BedWest, "red_bed", {{"facing", "west"}, {"part", "head"}}},
        {BedEast, "red_bed", {{"facing", "east"}, {"part", "head"}}},
        {BedSouth, "red_bed", {{"facing", "south"}, {"part", "head"}}},
        {BedNorth, "red_bed", {{"facing", "north"}, {"part", "head"}}},
    };
    block_table_apply_lines(*table, lines);
    block_table_add_base_entries(*table);
    table->states[Stone].collision_shape = 1;
    table->states[Stone].render_kind = RenderKind::OpaqueCube;
    table->states[Water].render_kind = RenderKind::Water;
    return table;
}

// A game over chunk (0, 0): stone up to y 63 and air above, the player standing at
// (8.5, 64, 8.5) with its eyes at 65.62, looking south.
struct ViewWorld {
    GameState game = game_state_new(view_table(), ChannelSender<MeshJob>(), "tester");
    Chunk chunk = world_fixture::chunk_of(0, 0, -4, 24);

    ViewWorld() {
        std::fill_n(chunk.sections.begin(), 8, world_fixture::uniform(Stone));
        world_insert_chunk(game.world, chunk);
        game.spawned = true;
        stand(8.5, 64, 8.5);
    }
    void stand(double x, double y, double z) {
        game.player.x = game.player.prev_x = x;
        game.player.y = game.player.prev_y = y;
        game.player.z = game.player.prev_z = z;
    }
    void set(int32_t x, int32_t y, int32_t z, uint16_t state) {
        world_fixture::set_cell(chunk, x, y, z, state);
        world_insert_chunk(game.world, chunk);
    }
    const FrameCamera& frame(float partial = 0) {
        camera_frame_step(game.camera, camera_placing_of(game), partial);
        view_frame_step(game.camera, view_easing_of(game), partial, 1.0f / 60, 70);
        return game.camera.view;
    }
};

TEST(Camera, FirstPersonLooksFromTheEyesBetweenTicks) {
    ViewWorld w;
    w.game.player.prev_x = 6.5;
    w.game.yaw = 33, w.game.pitch = -12;
    const FrameCamera& c = w.frame(0.5f);
    EXPECT_DOUBLE_EQ(c.x, 7.5);
    EXPECT_NEAR(c.y, 65.62, 1e-9);
    EXPECT_EQ(std::make_pair(c.yaw, c.pitch), std::make_pair(33.0f, -12.0f));
    EXPECT_FALSE(w.game.camera.third_person_view);
    EXPECT_EQ(w.game.camera.block_origin, (std::array<int64_t, 3>{7, 65, 8}));
    EXPECT_FLOAT_EQ(c.fov, 70);
}

TEST(Camera, OrbitViewsStayBehindTheNearestWallOfTheEightCornerRays) {
    struct Case {
        const char* what;
        uint8_t perspective;
        bool freelook, wall;
        double feet;
        float yaw, pitch;
        double distance;
        float camera_yaw, camera_pitch;
    };
    // The wall's face lies 1.5 blocks behind the eye; each corner ray meets it 0.1 off
    // the eye's line on two axes, and is measured from the eye.
    const double walled = std::sqrt(1.5 * 1.5 + 0.02);
    const Case cases[] = {
        {"behind, open", 1, false, false, 64, 0, 0, 4.0, 0, 0},
        {"behind, a wall", 1, false, true, 64, 0, 0, walled, 0, 0},
        {"in front, looking down", 2, false, false, 80, 180, 30, 4.0, 360, -30},
        {"free look takes its own angles", 0, true, true, 64, 180, 0, 4.0, 90, 10},
    };
    for (const Case& k : cases) {
        ViewWorld w;
        if (k.wall)
            for (int32_t x = 0; x < 16; ++x)
                for (int32_t y = 64; y < 72; ++y) world_fixture::set_cell(w.chunk, x, y, 6, Stone);
        world_insert_chunk(w.game.world, w.chunk);
        w.stand(8.5, k.feet, 8.5);
        w.game.perspective = k.perspective;
        w.game.freelook_active = k.freelook;
        w.game.freelook_yaw = 90, w.game.freelook_pitch = 10;
        w.game.yaw = k.yaw, w.game.pitch = k.pitch;
        const FrameCamera& c = w.frame();
        EXPECT_TRUE(w.game.camera.third_person_view) << k.what;
        EXPECT_FLOAT_EQ(c.yaw, k.camera_yaw) << k.what;
        EXPECT_FLOAT_EQ(c.pitch, k.camera_pitch) << k.what;
        const double dx = c.x - 8.5, dy = c.y - (k.feet + 1.62), dz = c.z - 8.5;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), k.distance, 1e-4) << k.what;
        // The camera lies along the orbit angles behind the eye.
        const RayDirection look = raycast_view_direction(c.yaw, c.pitch);
        EXPECT_NEAR(dx, -look.x * k.distance, 1e-4) << k.what;
        EXPECT_NEAR(dy, -look.y * k.distance, 1e-4) << k.what;
        EXPECT_NEAR(dz, -look.z * k.distance, 1e-4) << k.what;
        // The player's own angles and eye are kept for the ticks.
        EXPECT_EQ(std::make_pair(w.game.yaw, w.game.pitch), std::make_pair(k.yaw, k.pitch)) << k.what;
        EXPECT_NEAR(w.game.camera.eye_y, k.feet + 1.62, 1e-9) << k.what;
    }
}

TEST(Camera, ANonFiniteViewNeverLeavesANaNDistance) {
    ViewWorld w;
    w.game.perspective = 1;
    w.game.yaw = kNaN, w.game.pitch = std::numeric_limits<float>::infinity();
    (void)w.frame();
    EXPECT_LE(orbit_distance(w.game.world, *w.game.blocks, 8.5, 65.62, 8.5, kNaN, kNaN), kOrbitDistance);
    EXPECT_EQ(camera_block_of(kNaN, 1e300, -1e300),
              (std::array<int64_t, 3>{0, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}));
    EXPECT_FALSE(camera_in_fluid(w.game.world, *w.game.blocks, {0, int64_t(1) << 40, 0}, 0));
}

TEST(Sleep, ABedFromTheSyncedDataLaysTheCameraOnThePillow) {
    ViewWorld w;
    const int32_t me = 7;
    w.game.entities.local_player_id = me;
    Entity& self = w.game.entities.entities[me];
    self.id = me;
    struct Case {
        uint16_t bed;
        float yaw;
    };
    for (const Case& k : {Case{BedWest, 270}, Case{BedEast, 90}, Case{BedSouth, 180}, Case{BedNorth, 0}}) {
        w.set(8, 64, 8, k.bed);
        self.data[14] = EntityDataValue{EntityDataValue::OptionalBlockPos{BlockPosition{8, 64, 8}}};
        w.game.player.vx = 0.3;
        w.game.yaw = 12, w.game.pitch = 40;
        sleep_tick_step(w.game);
        EXPECT_TRUE(w.game.sleep.sleeping);
        const FrameCamera& c = w.frame();
        EXPECT_EQ(std::make_pair(c.yaw, c.pitch), std::make_pair(k.yaw, 0.0f)) << k.bed;
        EXPECT_NEAR(c.y, 64.35, 1e-9);
        EXPECT_EQ(std::make_pair(w.game.yaw, w.game.pitch), std::make_pair(12.0f, 40.0f));
    }
    // The first night stopped the player; the same bed again does not.
    EXPECT_EQ(w.game.player.vx, 0.3);
    w.game.sleep = {};
    sleep_tick_step(w.game);
    EXPECT_EQ(w.game.player.vx, 0.0);
    // An unloaded bed faces the default way.
    EXPECT_EQ(bed_camera_yaw(w.game.world, *w.game.blocks, {900, 64, 900}), 0.0f);
}

TEST(Sleep, TheTimerDarkensTo100AndClearsTenTicksAfterWaking) {
    ViewWorld w;
    w.game.entities.local_player_id = 7;
    Entity& self = w.game.entities.entities[7];
    self.data[14] = EntityDataValue{EntityDataValue::OptionalBlockPos{BlockPosition{1, 64, 1}}};
    for (int i = 0; i < 150; ++i) sleep_tick_step(w.game);
    EXPECT_EQ(w.game.sleep.timer, 100);
    EXPECT_EQ(w.game.screens->sleep_timer, 100u);
    self.data[14] = EntityDataValue{EntityDataValue::OptionalBlockPos{}};
    std::vector<int32_t> timers;
    for (int i = 0; i < 11; ++i) {
        sleep_tick_step(w.game);
        timers.push_back(w.game.sleep.timer);
    }
    EXPECT_EQ(timers, (std::vector<int32_t>{101, 102, 103, 104, 105, 106, 107, 108, 109, 0, 0}));
    EXPECT_FALSE(w.game.sleep.sleeping);
}

TEST(Sleep, InBedNothingMovesAndTheBedChatFreesTheMouseUntilWaking) {
    ViewWorld w;
    w.game.entities.local_player_id = 7;
    Entity& self = w.game.entities.entities[7];
    self.id = 7;
    self.data[14] = EntityDataValue{EntityDataValue::OptionalBlockPos{BlockPosition{8, 64, 8}}};
    w.game.mouse_grabbed = true;
    // Above the floor and pushing forward: awake this would fall and walk.
    w.stand(8.5, 66, 8.5);
    w.game.movement_input.forward = 1;
    for (int i = 0; i < 5; ++i) {
        game_tick(w.game);
        chat_frame(chat_context_of(w.game), w.game.sleep.sleeping);
    }
    EXPECT_EQ(std::make_tuple(w.game.player.x, w.game.player.y, w.game.player.z), std::make_tuple(8.5, 66.0, 8.5));
    EXPECT_EQ(w.game.player.prev_y, 66.0);
    EXPECT_TRUE(w.game.gui.chat.open);
    EXPECT_TRUE(w.game.gui.chat.bed_mode);
    EXPECT_FALSE(w.game.mouse_grabbed) << "the leave-bed button takes clicks";

    // Waking closes the empty chat at once, not after the ten ticks of the fade.
    self.data[14] = EntityDataValue{EntityDataValue::OptionalBlockPos{}};
    game_tick(w.game);
    chat_frame(chat_context_of(w.game), w.game.sleep.sleeping);
    EXPECT_GT(w.game.sleep.timer, 0);
    EXPECT_FALSE(w.game.gui.chat.open);
    EXPECT_TRUE(w.game.mouse_grabbed);
    game_tick(w.game);
    EXPECT_LT(w.game.player.y, 66.0) << "awake, it falls";
}

// The dragon fight's tick belongs to the tick's start: it sees the player where the
// physics found it, not where this tick's move takes it. A dragon landing 79 blocks
// from the eye shakes the view by its closeness over 80 blocks; the player's move of 3
// blocks away in the same tick would put it out of reach.
TEST(Tick, TheDragonFightSeesThePlayerWhereTheTickStarts) {
    ViewWorld w;
    addons_set_enabled(w.game.addons->enabled, addon_index::kDragonFight, true);
    Entity& dragon = w.game.entities.entities[30];
    dragon.id = 30;
    dragon.type_name = "ender_dragon";
    dragon.pos = Vec3d{8.5, 65.62, 8.5 + 79};
    dragon.data[16] = EntityDataValue{EntityDataValue::Int{3}};  // flying at its target
    game_tick(w.game);
    ASSERT_TRUE(w.game.dragon_fight->tracked);
    const float before = w.game.dragon_fight->shake;

    dragon.data[16] = EntityDataValue{EntityDataValue::Int{6}};  // perched
    w.game.player.vz = -3;
    game_tick(w.game);
    EXPECT_LT(w.game.player.z, 8.5 - 2.5) << "the player moved away in the tick";
    EXPECT_NEAR(w.game.dragon_fight->shake - before, 0.7f * (1.0f - 79.0f / 80.0f), 1e-5f);
}

TEST(View, WaterNarrowsTheViewBelowItsSurface) {
    ViewWorld w;
    for (int32_t y = 64; y < 66; ++y) w.set(8, y, 8, Water);
    const double top = double(block_state_fluid(*w.game.blocks, Water) & 15) / 9.0;
    struct Case {
        double camera_y;
        bool in_fluid;
    };
    // Under water that goes on above, the whole cell counts; in the top cell only the
    // part below the surface.
    for (const Case& k : {Case{64.95, true}, Case{65 + top - 0.01, true}, Case{65 + top + 0.01, false},
                          Case{66.5, false}}) {
        w.game.camera.view.y = k.camera_y;
        w.game.camera.block_origin = camera_block_of(8.5, k.camera_y, 8.5);
        view_frame_step(w.game.camera, view_easing_of(w.game), 0, 0, 70);
        EXPECT_EQ(w.game.camera.in_fluid, k.in_fluid) << k.camera_y;
    }

    // Sprinting while flying under water, the modifier settled.
    w.game.fov_modifier = w.game.previous_fov_modifier = 1.1f * 1.15f;
    w.game.camera.view.y = 64.5;
    w.game.camera.block_origin = camera_block_of(8.5, 64.5, 8.5);
    view_frame_step(w.game.camera, view_easing_of(w.game), 0.3f, 0, 70);
    EXPECT_NEAR(w.game.camera.view.fov, 70 * 1.1 * 1.15 * 6 / 7, 1e-3);
}

TEST(View, TheZoomEasesBackAndSnapsToNone) {
    ViewWorld w;
    w.game.zoom_current = 4;
    float previous = 4;
    int frames = 0;
    while (w.game.zoom_current != 1.0f && frames < 1000) {
        view_frame_step(w.game.camera, view_easing_of(w.game), 0, 1.0f / 60, 70);
        EXPECT_LT(w.game.zoom_current, previous);
        previous = w.game.zoom_current;
        ++frames;
    }
    EXPECT_EQ(w.game.zoom_current, 1.0f);
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 100);
    // A frame too long or not a number ends the ease at once.
    w.game.zoom_current = 3;
    view_frame_step(w.game.camera, view_easing_of(w.game), kNaN, kNaN, 70);
    EXPECT_EQ(w.game.zoom_current, 1.0f);
    EXPECT_FLOAT_EQ(w.game.camera.view.fov, 70);
}

TEST(Environment, NightVisionPulsesOverItsLastTicks) {
    struct Case {
        std::vector<ActiveEffect> effects;
        float low, high;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{{3, 0, 300, 0}}, 0, 0},        // another effect
        {{{15, 0, 300, 0}}, 1, 1},
        {{{15, 0, -1, 0}}, 1, 1},
        {{{15, 0, 100, 0}, {15, 0, 300, 0}}, 0.4f, 1.0f},  // the first decides
    };
    for (const Case& k : cases) {
        float low = 2, high = -1;
        // Twenty ticks in fifths: two whole periods of the pulse.
        for (int i = 0; i <= 100; ++i) {
            std::vector<ActiveEffect> effects = k.effects;
            if (!effects.empty() && effects[0].duration == 100) effects[0].duration -= i / 5;
            const float s = night_vision_strength(effects, float(i % 5) / 5);
            low = std::min(low, s), high = std::max(high, s);
        }
        EXPECT_NEAR(low, k.low, 1e-3);
        EXPECT_NEAR(high, k.high, 1e-3);
    }
}

TEST(Environment, DayNightWeatherAndLightningChangeTheSky) {
    ViewWorld w;
    (void)w.frame();
    const auto sky_at = [&w](double time, float rain, float thunder, int32_t flash) {
        w.game.day_time = time;
        w.game.rain_level = rain, w.game.thunder_level = thunder;
        w.game.sky_flash_ticks = flash;
        return frame_environment_sample(environment_sampling_of(w.game), 0).attributes;
    };
    const DimensionEnvironment& env = w.game.environment;
    const EnvironmentAttributes noon = sky_at(6000, 0, 0, 0);
    EXPECT_EQ(noon.sky_color, environment_sample_attributes(env, 6000, {}).sky_color);
    const EnvironmentAttributes storm = sky_at(6000, 1, 1, 0);
    EXPECT_EQ(storm.sky_color, environment_apply_weather_tint(noon, 1, 1).sky_color);
    EXPECT_LT(storm.sky_color[2], noon.sky_color[2]);
    const EnvironmentAttributes flash = sky_at(6000, 1, 1, 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(flash.sky_color[i], storm.sky_color[i] + ((i == 2 ? 1.0f : 0.8f) - storm.sky_color[i]) * 0.22f);
    EXPECT_EQ(flash.sky_light_factor, 1.0f);

    // The camera's biome gives its own sky; a biome id past the server's list the
    // dimension's.
    BiomeEntry red;
    red.visual_attributes["visual/sky_color"] = AttributeValue::colour({1, 0, 0, 1});
    w.game.biomes = {red};
    EXPECT_EQ(sky_at(6000, 0, 0, 0).sky_color, (Rgb{1, 0, 0}));
    w.game.biomes = {};
    EXPECT_EQ(sky_at(6000, 0, 0, 0).sky_color, noon.sky_color);

    // The day moves on at the server's rate; a rate that is not a number stops it.
    w.game.day_time = 1000, w.game.day_time_rate = 2;
    day_time_step(w.game, 0.5f);
    EXPECT_DOUBLE_EQ(w.game.day_time, 1020);
    w.game.day_time_rate = kNaN;
    day_time_step(w.game, 0.5f);
    EXPECT_DOUBLE_EQ(w.game.day_time, 1020);

    // The world pass gets the light inputs, the brightness option and the water flag.
    w.game.brightness = 0.8f;
    w.game.effects = {{15, 0, 400, 0}};
    WorldRenderer r;
    frame_environment_apply(r, frame_environment_sample(environment_sampling_of(w.game), 0), true);
    EXPECT_EQ(r.lightmap_inputs.brightness, 0.8f);
    EXPECT_EQ(r.lightmap_inputs.night_vision, 1.0f);
    EXPECT_EQ(r.lightmap_inputs.sky_factor, r.environment.sky_light_factor);
    EXPECT_TRUE(r.submerged);
}

TEST(Environment, ANewWorldTakesItsDimensionsAttributesOrTheDefaults) {
    Timeline jar, server;
    jar.period_ticks = 24000;
    server.period_ticks = 1000;
    const JsonValue red = json_parse(R"({"attributes":{"visual/sky_color":"#ff0000"}})").value();
    const JsonValue height_only = json_parse(R"({"min_y":0,"height":256})").value();
    const std::vector<Timeline> jars{jar}, servers{server};
    struct Case {
        const JsonValue* data;
        std::span<const Timeline> server;
        std::optional<Rgb> sky;  // none: the defaults
        int64_t period;
    };
    const JsonValue none;
    const Case cases[] = {
        {&red, servers, Rgb{1, 0, 0}, 1000},
        {&red, {}, Rgb{1, 0, 0}, 24000},
        {&height_only, servers, std::nullopt, 1000},
        {&none, {}, std::nullopt, 24000},  // an index past the server's registry
    };
    const DimensionEnvironment defaults = environment_default_attributes({});
    for (const Case& k : cases) {
        const DimensionEnvironment env = dimension_environment(*k.data, k.server, jars);
        const EnvironmentAttributes sampled = environment_sample_attributes(env, 6000, {});
        const Rgb sky = k.sky ? *k.sky : environment_sample_attributes(defaults, 6000, {}).sky_color;
        EXPECT_EQ(sampled.sky_color, sky);
        ASSERT_EQ(env.timelines.size(), 1u);
        EXPECT_EQ(env.timelines[0].period_ticks, k.period);
    }
}

TEST(Outline, TheFramesRayStartsAtTheCamera) {
    ViewWorld w;
    w.game.pitch = 90;
    WorldRenderer r;
    (void)w.frame();
    world_overlays_frame(r, overlay_sources_of(w.game));
    ASSERT_TRUE(r.outline.has_value());
    EXPECT_EQ(*r.outline, (std::array<int32_t, 3>{8, 63, 8}));
    EXPECT_FALSE(r.outline_style.has_value());
    EXPECT_EQ(r.hit_tint, (std::array<float, 4>{1, 0, 0, 0.4f}));

    // Four blocks above the eyes, the floor lies past the reach of the camera's ray;
    // the clicks still reach it from the eyes.
    w.game.perspective = 1;
    (void)w.frame();
    world_overlays_frame(r, overlay_sources_of(w.game));
    EXPECT_FALSE(r.outline.has_value());
    const CrosshairTarget click = game_crosshair_target(world_interaction_of(w.game), false);
    EXPECT_TRUE(click.block_hit);
    EXPECT_EQ(click.cell, (BlockPosition{8, 63, 8}));

    // A pig under the crosshair is living; a dropped item is not.
    w.game.perspective = 0;
    (void)w.frame();
    for (const auto& [type, living] : {std::pair{"pig", true}, std::pair{"player", true},
                                       std::pair{"zombie", true}, std::pair{"item", false}}) {
        Entity& e = w.game.entities.entities[3];
        e.id = 3;
        e.type_name = type;
        e.pos = {8.5, 64, 8.5};
        e.width = 0.9f, e.height = 0.9f;
        world_overlays_frame(r, overlay_sources_of(w.game));
        EXPECT_EQ(w.game.crosshair_targets_living, living) << type;
        EXPECT_EQ(is_player_or_mob(type), living) << type;
    }
    // Not in the world: nothing is targeted.
    w.game.spawned = false;
    world_overlays_frame(r, overlay_sources_of(w.game));
    EXPECT_FALSE(w.game.crosshair_targets_living);
    EXPECT_FALSE(r.outline.has_value());
}

}  // namespace camera_view_test
}  // namespace
