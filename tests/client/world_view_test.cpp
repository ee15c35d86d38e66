// The in-world frame from the game's own pieces: columns put into the world are meshed
// by the worker pool, taken in through the mesh intake and drawn from the player's
// eyes; looking down shows the floor, looking up or standing over empty ground shows
// the fog colour. A frame that ignores the player's camera, or takes the wrong end of
// the partial tick, draws the other colour.
#include <gtest/gtest.h>

#include <cmath>

#include "client/game_fixture.h"
#include "client/game_contexts.h"
#include "client/mesh_intake.h"
#include "client/world_view.h"
#include "platform/clock.h"
#include "render/mesh_pool.h"
#include "render/world_renderer_data.h"
#include "render/world_renderer_sink.h"
#include "support/gl_test_context.h"

namespace {

constexpr uint32_t kView = 64;

void place_player(GameState& game, std::array<double, 3> previous, std::array<double, 3> now, float pitch) {
    game.player.prev_x = previous[0], game.player.prev_y = previous[1], game.player.prev_z = previous[2];
    game.player.x = now[0], game.player.y = now[1], game.player.z = now[2];
    game.yaw = 0;
    game.pitch = pitch;
    game.spawned = true;
}

bool is_fog(const GlPixel& pixel, const WorldRenderer& r) {
    const int have[3] = {pixel.r, pixel.g, pixel.b};
    for (int c = 0; c < 3; ++c)
        if (std::abs(have[c] - int(std::lround(r.fog_colour[c] * 255))) > 2) return false;
    return true;
}

TEST(WorldView, DrawsTheMeshedFloorFromThePlayersEyes) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const auto table = std::make_shared<const BlockStateTable>(block_table_fallback());
    MeshPool pool = mesh_pool_start(1, table);
    GameState game = game_state_new(table, std::move(pool.jobs), "tester");
    auto made = world_renderer_new(context.gl, world_renderer_data_from_blocks(*table));
    ASSERT_TRUE(made.ok()) << made.error().message;
    auto sink = std::make_shared<WorldRendererSink>(std::move(made).value());
    game.renderer = sink;
    const MeshResultSource source = [&] { return mesh_results_drain(game.world, pool.results); };

    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t z = -1; z <= 1; ++z) world_insert_chunk(game.world, stone_floor_chunk(x, z));
    // Only the middle column has all its neighbours, so only it is meshed. The workers
    // finish in their own time; the test waits for the column, not for a duration.
    for (int i = 0; i < 2000 && !sink->renderer.chunks.contains({0, 0}); ++i) {
        if (mesh_intake_step(source, *sink, clock_monotonic_nanos) == 0) clock_sleep_millis(5);
    }
    ASSERT_TRUE(sink->renderer.chunks.contains({0, 0}));

    struct Case {
        const char* what;
        std::array<double, 3> previous, now;
        float pitch, partial;
        bool floor;
    };
    const Case cases[] = {
        {"above the floor, looking down", {8.5, 70, 8.5}, {8.5, 70, 8.5}, 90, 0, true},
        {"above the floor, looking up", {8.5, 70, 8.5}, {8.5, 70, 8.5}, -90, 0, false},
        {"far from the columns, looking down", {5000.5, 70, 8.5}, {5000.5, 70, 8.5}, 90, 0, false},
        // Between ticks the eyes are where the previous tick left them, moving to the next.
        {"leaving the columns, at the last tick", {8.5, 70, 8.5}, {5000.5, 70, 8.5}, 90, 0, true},
        {"leaving the columns, at the next tick", {8.5, 70, 8.5}, {5000.5, 70, 8.5}, 90, 1, false},
    };
    for (const Case& c : cases) {
        place_player(game, c.previous, c.now, c.pitch);
        camera_frame_step(game.camera, camera_placing_of(game), c.partial);
        view_frame_step(game.camera, view_easing_of(game), c.partial, 0, 70);
        world_view_draw(sink->renderer, game, c.partial, kView, kView);
        world_render_close_frame(sink->renderer);
        const GlPixel centre = gl_read_pixel(context.gl, kView / 2, kView / 2);
        EXPECT_EQ(!is_fog(centre, sink->renderer), c.floor) << c.what << ": " << centre;
    }
    EXPECT_EQ(sink->renderer.frame_counter, std::size(cases));
}

}  // namespace
