// The world pass's CPU side (the section walk and the joining of the command lists)
// at render distances 12 and 32 over full columns, the scene frame on Mesa's llvmpipe
// as a ratio to an empty frame, and the arena bytes a loaded section takes. Beside
// the walk, the same frame's CPU work with the view addons' per-frame hooks, with the
// five addons off and all on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <set>
#include <tuple>

#include "bench_check.h"
#include "bench_gl_window.h"

#include "addons/addon_catalogue.h"
#include "addons/view_addons.h"
#include "client/addon_contexts.h"
#include "addons/addon_state.h"
#include "client/game_contexts.h"
#include "client/world_overlays.h"
#include "render/mat4_ops.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"

namespace {

// Columns of sections with geometry. Worst case (range 1 = 0): 24 sections, each with
// every face range of the opaque and cutout passes, some translucent faces and both
// model ranges. Terrain (1): the 8 sections around the surface with the six opaque
// face ranges and the model ranges, as a hilly landscape has them.
ChunkGpu busy_column(uint32_t& next_quad, bool terrain) {
    ChunkGpu column;
    column.quad_offset = next_quad;
    uint32_t start = 0;
    for (int32_t y = terrain ? 0 : -4; y < (terrain ? 8 : 20); ++y) {
        SectionDrawRanges s;
        s.section_y = y;
        for (int range = 0; range < (terrain ? 6 : 14); ++range) {
            s.quad_ranges[range] = {start, 20};
            start += 20;
        }
        s.model_a = {0, 60};
        s.model_b = {60, 12};
        column.sections.push_back(s);
    }
    column.quad_count = start;
    next_quad += start;
    return column;
}

WorldRenderer loaded_world(int chunks, bool terrain) {
    WorldRenderer r;
    r.fade_in = false;
    r.render_distance = float(chunks * 16);
    uint32_t next_quad = 0;
    for (int32_t x = -chunks; x <= chunks; ++x)
        for (int32_t z = -chunks; z <= chunks; ++z) r.chunks[{x, z}] = busy_column(next_quad, terrain);
    return r;
}

// The camera of the walk benchmarks: 30 degrees round, 10 down, at 16:9.
SectionWalkFrame bench_walk_frame(const WorldRenderer& r) {
    const std::array<float, 3> eye{0.5f, 0.62f, 0.5f};
    Mat4 view_proj{};
    mat4_mul(view_proj, world_projection(70, 16.0f / 9.0f, r.render_distance, r.cloud_range), world_view(30, 10, eye));
    SectionWalkFrame frame;
    frame.planes = frustum_planes_from_matrix(view_proj);
    frame.eye = eye;
    frame.camera_block = {8, 70, 8};
    return frame;
}

void walk(benchmark::State& state) {
    const int chunks = int(state.range(0));
    WorldRenderer r = loaded_world(chunks, state.range(1) != 0);
    const SectionWalkFrame frame = bench_walk_frame(r);
    size_t commands = 0;
    for (auto _ : state) {
        WorldPassStats stats;
        world_pass_walk(r, frame, stats);
        world_pass_join(r);
        commands = r.frame_commands.size() / 5;
        benchmark::DoNotOptimize(r.frame_commands.data());
    }
    state.counters["columns"] = double(r.chunks.size());
    state.counters["commands"] = double(commands);
}
BENCHMARK(walk)->Args({12, 0})->Args({32, 0})->Args({12, 1})->Args({32, 1})->Unit(benchmark::kMicrosecond);

// A game in a world, hurt a moment ago, with the outline, chat, item-physics, hits and
// motion-blur addons all off or all on.
GameState hooked_game(bool on) {
    GameState game = game_state_new(nullptr, ChannelSender<MeshJob>(), "tester");
    game.in_game = game.spawned = true;
    game.hurt_time = 5;
    game.player_name = "tester";
    for (const uint8_t index : {addon_index::kOutline, addon_index::kChat, addon_index::kItemPhysics,
                                addon_index::kHits, addon_index::kMotionBlur})
        addons_set_enabled(game.addons->enabled, index, on);
    return game;
}

// What the hooks give one frame; kept from the optimiser by the caller.
struct HookResults {
    EntitySwitches switches;
    Mat4 bob = mat4_identity();
    MotionBlurFrame blur;
};

HookResults frame_hooks(WorldRenderer& r, GameState& game) {
    HookResults out;
    world_overlays_frame(r, overlay_sources_of(game));
    out.switches = addon_entity_switches(addon_switches(game));
    addon_hurt_tilt(addon_view_context(game, 0.5f, out.bob));
    out.blur = addon_motion_blur_frame(addon_post_process_context(game, r, 0, 0));
    return out;
}

// The walk and join at distance 12 over terrain with the frame's hooks, the addons off
// (0) or on (1): the difference is what the hooks cost a frame.
void walk_with_addon_hooks(benchmark::State& state) {
    WorldRenderer r = loaded_world(12, true);
    GameState game = hooked_game(state.range(0) != 0);
    const SectionWalkFrame frame = bench_walk_frame(r);
    for (auto _ : state) {
        const HookResults hooks = frame_hooks(r, game);
        WorldPassStats stats;
        world_pass_walk(r, frame, stats);
        world_pass_join(r);
        benchmark::DoNotOptimize(r.frame_commands.data());
        benchmark::DoNotOptimize(hooks);
    }
    state.counters["styled"] = r.outline_style ? 1 : 0;
}
BENCHMARK(walk_with_addon_hooks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The hooks alone, off (0) and on (1).
void addon_hooks_alone(benchmark::State& state) {
    WorldRenderer r;
    GameState game = hooked_game(state.range(0) != 0);
    for (auto _ : state) {
        const HookResults hooks = frame_hooks(r, game);
        benchmark::DoNotOptimize(hooks);
    }
}
BENCHMARK(addon_hooks_alone)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// The sections the walk hands on, against every section of every column tested on its
// own: within reach of the camera's column (render distance plus 24 blocks, by the
// nearest horizontal distance) and inside the frustum. Each command carries its
// section's origin, so the joined list names the sections drawn.
void check_walk() {
    for (const auto& [chunks, terrain] : {std::pair{12, false}, std::pair{32, true}, std::pair{4, true}}) {
        WorldRenderer r = loaded_world(chunks, terrain);
        const std::array<float, 3> eye{0.5f, 0.62f, 0.5f};
        Mat4 view_proj{};
        mat4_mul(view_proj, world_projection(70, 16.0f / 9.0f, r.render_distance, r.cloud_range),
                 world_view(30, 10, eye));
        SectionWalkFrame frame;
        frame.planes = frustum_planes_from_matrix(view_proj);
        frame.eye = eye;
        frame.camera_block = {8, 70, 8};
        WorldPassStats stats;
        world_pass_walk(r, frame, stats);
        world_pass_join(r);

        using Origin = std::tuple<float, float, float>;
        std::set<Origin> drawn;
        const size_t commands = r.frame_commands.size() / 5;
        bench_require(r.frame_origins.size() == commands * 4, "one origin per joined command");
        for (size_t c = 0; c < commands; ++c)
            drawn.insert({r.frame_origins[c * 4], r.frame_origins[c * 4 + 1], r.frame_origins[c * 4 + 2]});

        std::set<Origin> wanted;
        const float reach = 24.0f + r.render_distance;
        for (const auto& [key, column] : r.chunks) {
            const float gx = float(key.x * 16 - 8), gz = float(key.z * 16 - 8);
            const float dx = std::max({-16.0f - gx, gx, 0.0f}), dz = std::max({-16.0f - gz, gz, 0.0f});
            if (dx * dx + dz * dz > reach * reach) continue;
            for (const SectionDrawRanges& s : column.sections) {
                const float sy = float(s.section_y * 16 - 70);
                if (frustum_test_box(frame.planes, {gx, sy, gz}, {gx + 16, sy + 16, gz + 16})) wanted.insert({gx, sy, gz});
            }
        }
        bench_require(!wanted.empty() && drawn == wanted,
                      "distance " + std::to_string(chunks) + ": the sections drawn are those in reach and in view");
        bench_require(stats.sections_drawn == wanted.size(), "the walk counts the sections it draws");
    }
}

// A floor, a wall of 16 x 16 blocks with one quad per face and a row of model quads
// in each of nine columns.
ChunkMesh scene_column() {
    ChunkMesh mesh;
    SectionDrawRanges s;
    s.section_y = 4;
    std::vector<ChunkQuad> quads;
    ChunkQuad floor;
    floor.width = floor.height = 16;
    floor.face = 3;
    floor.sky = {60, 60, 60, 60};
    for (int face = 0; face < 6; ++face) {
        s.quad_ranges[face].start = uint32_t(mesh.quad_words.size() / 4);
        for (int i = 0; i < (face == 3 ? 1 : 16); ++i) {
            ChunkQuad q = face == 3 ? floor : ChunkQuad{};
            if (face != 3) {
                q.x = uint8_t(i);
                q.y = 2;
                q.z = 8;
                q.face = uint8_t(face);
                q.layer = uint16_t(1 + face);
                q.sky = {60, 60, 60, 60};
            }
            const auto words = chunk_quad_pack(q);
            mesh.quad_words.insert(mesh.quad_words.end(), words.begin(), words.end());
            ++s.quad_ranges[face].count;
        }
    }
    for (int i = 0; i < 16; ++i) {
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            ChunkModelVertex v;
            v.x = float(i) + (corner == 1 || corner == 2 ? 1.0f : 0.0f);
            v.y = 5.0f + (corner >= 2 ? 1.0f : 0.0f);
            v.z = 12.5f;
            v.light = 0xF0;
            const auto words = chunk_model_vertex_pack(v);
            mesh.model_words.insert(mesh.model_words.end(), words.begin(), words.end());
        }
    }
    s.model_a = {0, 96};
    mesh.sections.push_back(s);
    return mesh;
}

void scene_frame_on_llvmpipe(benchmark::State& state) {
    std::optional<BenchWorldFrame> frame = open_bench_world_frame(state);
    if (!frame) return;
    const GlFunctions& gl = frame->context.gl;
    WorldRenderer& r = frame->renderer;
    const FrameCamera camera{8.5, 70.5, 0.5, 0, 15, 70};
    using Clock = std::chrono::steady_clock;
    const auto timed = [&](int frames) {
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) world_render_frame(r, camera, 256, 256);
        gl.glFinish();
        return std::chrono::duration<double>(Clock::now() - start).count() / frames;
    };
    const auto centre_pixel = [&] { return bench_read_pixel(gl, 128, 128); };
    const double empty = timed(30);
    const std::array<uint8_t, 4> sky = centre_pixel();
    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t z = -1; z <= 1; ++z) world_renderer_upload_chunk(r, x, z, scene_column());
    for (auto _ : state) {
        world_render_frame(r, camera, 256, 256);
        gl.glFinish();
    }
    // Outside the timing: the timed frame drew the scene, the floor where the view's
    // centre meets it, not the empty sky.
    const WorldPassStats drawn = world_render_frame(r, camera, 256, 256);
    if (drawn.sections_drawn == 0 || drawn.draw_commands == 0 || centre_pixel() == sky)
        bench_fail("the scene frame draws nothing of the uploaded columns");
    state.counters["vs_empty"] = timed(30) / empty;
    state.counters["empty_us"] = empty * 1e6;
    size_t sections = 0;
    for (const auto& [key, column] : r.chunks) sections += column.sections.size();
    const uint64_t used = (uint64_t{r.quad_arena.capacity} - gpu_arena_free_elements(r.quad_arena)) +
                          (uint64_t{r.model_arena.capacity} - gpu_arena_free_elements(r.model_arena));
    state.counters["arena_bytes_per_section"] = double(used * 16) / double(sections);
    state.counters["reserved_bytes"] = double(uint64_t{r.quad_arena.capacity + r.model_arena.capacity} * 16);
}
BENCHMARK(scene_frame_on_llvmpipe)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_walk); }
