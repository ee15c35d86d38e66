// The owner of the world view's GPU resources: block textures, the two chunk
// geometry arenas, the chunk programs, the lightmap and biome textures, the buffers of
// the indirect draws, the timer queries, the entity model program and the wide-line
// program. Built once on the game thread after the game data has arrived, kept for the
// whole run; every part of the world view takes it by reference.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "foundation/math.h"
#include "gamedata/tint_table.h"
#include "render/animated_textures.h"
#include "render/biome_map.h"
#include "render/chunk_geometry.h"
#include "render/chunk_key.h"
#include "render/chunk_shaders.h"
#include "render/crack_overlay.h"
#include "render/cull.h"
#include "render/gl_functions.h"
#include "render/gpu_arena.h"
#include "render/hand_resources.h"
#include "render/model_batch.h"
#include "render/model_render.h"
#include "render/particle_billboards.h"
#include "render/post_process.h"
#include "render/sky_pass.h"
#include "render/text3d.h"
#include "render/weather.h"
#include "world/environment.h"
#include "world/lightmap.h"

// One resident column: where its geometry lies in the arenas and its sections' ranges.
struct ChunkGpu {
    std::vector<SectionDrawRanges> sections;  // never empty, lowest section first
    uint64_t first_upload_nanos = 0;
    uint32_t quad_offset = 0, quad_count = 0;    // quads
    uint32_t model_offset = 0, model_count = 0;  // vertices
};

// Program and uniform locations of one chunk list.
struct ChunkProgram {
    GLuint program = 0;
    GLint u_view_proj = -1, u_eye = -1, u_fog = -1, u_sky = -1, u_draw_base = -1, u_base = -1, u_base_block = -1;
};

struct TriangleProgram {
    GLuint program = 0;
    GLint u_view_proj = -1;
    GLuint vertex_array = 0;
    GLuint vertex_buffer = 0;
};

struct LineProgram {
    GLuint program = 0;
    GLint u_view_proj = -1;
    GLuint vertex_array = 0;
    GLuint vertex_buffer = 0;
};

// What the world renderer takes from the game data.
struct WorldRendererData {
    std::vector<uint8_t> block_layers;  // 32 x 32 RGBA8 layers, 4096 bytes each
    TintTable tints;
    // Per family its variants, each the six face operations (bit 2 mirrors u, bits
    // 0-1 count quarter turns).
    std::vector<std::vector<std::array<uint8_t, 6>>> variant_families;
    std::vector<TextureAnimation> animations;
};

inline constexpr size_t kBlockLayerBytes = 32 * 32 * 4;
// The hurt flash of entities while nothing changes its colour.
inline constexpr std::array<float, 4> kDefaultHitTint{1.0f, 0.0f, 0.0f, 0.4f};

// Draw commands, faces drawn (quads plus model quads), resident faces, sections
// drawn, microseconds of the section walk.
struct WorldPassStats {
    uint32_t draw_commands = 0;
    uint32_t faces_drawn = 0;
    uint32_t resident_faces = 0;
    uint32_t sections_drawn = 0;
    uint32_t walk_micros = 0;
};

struct WorldRenderer {
    WorldRenderer() = default;
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    GlFunctions gl;
    // Where the renderer's few messages go; the game points it at its log.
    std::function<void(std::string_view)> log;

    // Cave culling: the thread's two channel ends, its newest answer, and the answer
    // before it, whose buffers go out with the next query.
    ChannelSender<CullMessage> cull_sender;
    ChannelReceiver<CullResult> cull_results;
    CullResult visibility;
    std::optional<CullResult> spare_visibility = CullResult{};
    bool query_pending = false;
    std::optional<std::array<int32_t, 3>> last_query;  // camera section of the last query
    uint64_t last_query_nanos = 0;
    bool visibility_dirty = true;  // a column changed since the last query
    // Worlds cleared so far. A query carries the count and its answer brings it back,
    // so an answer computed before the last clear is known to describe a world gone.
    uint64_t clear_count = 0;
    BiomeMap biome_map;
    std::vector<AnimatedTexture> animated_textures;
    std::vector<AnimationState> animation_states;  // one per animated texture
    double animation_ticks = 0;                     // the game loop's clock, 20 a second
    GpuArena quad_arena;   // ChunkQuad words, read as storage buffer binding 2
    GpuArena model_arena;  // ChunkModelVertex words, the model VAO's attributes
    std::unordered_map<ChunkKey, ChunkGpu, ChunkKeyHash> chunks;
    std::unordered_map<ChunkKey, uint64_t, ChunkKeyHash> first_upload;  // monotonic nanoseconds
    uint32_t resident_faces = 0;

    std::vector<ChunkKey> draw_order;  // resident columns, nearest to the camera chunk first
    bool draw_order_valid = false;
    ChunkKey draw_order_chunk;
    std::array<std::vector<uint32_t>, kChunkListCount> pass_commands;
    std::array<std::vector<float>, kChunkListCount> pass_origins;
    std::vector<uint32_t> frame_commands;
    std::vector<float> frame_origins;

    std::vector<uint8_t> entity_vertices;  // kEntityVertexBytes each, drawn with the model program
    std::optional<SkyResources> sky;
    // The textured item lists and their program; absent when that program fails.
    std::optional<HandResources> hand_batch;
    // The hand's own model triangles (bare arm, entity-model items): never the frame's
    // entity list, which still holds the entities the world pass drew.
    std::vector<EntityVertex> hand_model_vertices;

    // What lies over the world, refilled by the game every frame: the blocks being
    // broken, coloured effect triangles (7 floats a vertex: position, RGBA), the texts
    // in the world, and the block under the crosshair with its outline shape.
    std::optional<CrackOverlay> crack;
    std::vector<CrackEntry> crack_entries;
    std::vector<float> triangle_vertices;
    std::optional<TriangleProgram> triangle_program;  // built on the first frame with triangles
    std::optional<Text3dRenderer> text3d;
    std::vector<WorldTextRun> text_runs;
    std::optional<std::array<int32_t, 3>> outline;
    std::vector<BlockBox> outline_boxes;  // empty: the unit cube
    std::optional<OutlineStyle> outline_style;
    std::array<float, 4> hit_tint = kDefaultHitTint;  // red, green, blue, strength of the hurt flash
    // The particles and the weather, rebuilt by the game every frame relative to the
    // camera block; how many weather vertices are rain (the rest is snow). The two
    // programs stay absent when they do not build or their images are missing.
    std::optional<ParticleResources> particles;
    std::vector<float> particle_vertices;
    std::optional<WeatherResources> weather;
    std::vector<float> weather_vertices;
    uint32_t rain_vertex_count = 0;
    bool clouds_enabled = true;  // the game's option, copied every frame
    MotionBlur motion_blur;
    ScreenFilter screen_filter;

    std::array<std::array<GLuint, 10>, 4> timer_queries{};
    std::array<std::array<bool, 10>, 4> timer_written{};
    uint64_t frame_counter = 0;  // the game loop adds 1 after each frame
    std::array<float, 9> gpu_ms{};
    float gpu_total_ms = 0;

    std::array<ChunkProgram, kChunkListCount> chunk_programs;
    ModelProgram model_program;
    LineProgram line_program;

    Mat4 view_proj{};
    std::array<int64_t, 3> camera_block{};
    std::array<double, 3> camera_position{};  // the frame's eye, in blocks
    std::array<uint32_t, 2> viewport{1, 1};
    std::array<float, 4> fog{0, 1.0e9f, 0, 1.0e9f};  // environment start, end; edge start, end
    Lightmap lightmap_colours;
    LightmapInput lightmap_inputs;
    EnvironmentAttributes environment;
    Rgb fog_colour{0.75f, 0.85f, 1.0f};
    Mat4 bob_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double horizon_height = 63.0;
    double world_bottom = -64.0;
    float void_onset = 32.0f;
    float render_distance = 192.0f;  // blocks
    float cloud_range = 128.0f;
    bool submerged = false;
    bool fade_in = true;
    WorldPassStats stats;

    GLuint quad_vao = 0, model_vao = 0;
    GLuint block_textures = 0, biome_texture = 0, lightmap_texture = 0;
    GLuint command_buffer = 0, origin_buffer = 0, variant_buffer = 0, quad_index_buffer = 0;

    // Faults that could repeat every frame are told once: per arena, full and no memory.
    std::array<bool, 2> arena_full_told{};
    std::array<bool, 2> arena_memory_told{};
    bool bad_ranges_told = false;

    // Made once, in world_renderer.cpp, rather than again in every file that moves or drops one.
    WorldRenderer(WorldRenderer&&) noexcept;
    WorldRenderer& operator=(WorldRenderer&&) noexcept;
    ~WorldRenderer();
};

// Checks the context, builds every program, texture and buffer and returns the
// renderer. Fails with the driver-version message, or with a chunk or model program's
// compile or link error unchanged. A sky program that does not build leaves the sky
// absent and is told once through `log`.
Result<WorldRenderer> world_renderer_new(const GlFunctions& gl, const WorldRendererData& data,
                                         std::function<void(std::string_view)> log = {});

// The renderer built one step at a time, so that a frame of the title menu waits for
// a step only: first the programs (a driver that cannot run them fails here, as
// world_renderer_new does), the block textures and the buffers of the draws; from
// kWorldRendererWorldSteps on what only a world needs, the biome map and the chunk
// arenas (together some 56 MiB, on a software renderer in the process's own memory).
// Before the last step the renderer must not draw or take columns.
inline constexpr size_t kWorldRendererBuildSteps = 5;
inline constexpr size_t kWorldRendererWorldSteps = 3;
struct WorldRendererBuild {
    WorldRendererData data;  // the block layers go with their step
    size_t next_step = 0;
    size_t layers_uploaded = 0;
};
// The block layers one step uploads, with their smaller levels.
inline constexpr size_t kBlockLayersPerStep = 64;

// Sets the renderer's table and log; no GL work.
WorldRendererBuild world_renderer_build_start(WorldRenderer& renderer, const GlFunctions& gl, WorldRendererData data,
                                              std::function<void(std::string_view)> log = {});
// Runs the next step, or the next part of one (none when all are done); its error
// is world_renderer_new's.
Result<void> world_renderer_build_step(WorldRenderer& renderer, WorldRendererBuild& build);
inline bool world_renderer_build_done(const WorldRendererBuild& build) {
    return build.next_step >= kWorldRendererBuildSteps;
}

// Builds the sky from the celestial images (the sun, then the eight moon phases) and
// the clouds from the clouds image when there is one. With fewer than nine celestial
// images the sky, and with it the clouds, stays absent. A sky program that does not build
// is told once through `log` and the sky stays absent: it is never tried again.
void world_renderer_install_sky(WorldRenderer& renderer, std::span<const SkyImage> celestial,
                                const SkyImage* clouds = nullptr);

// Installs a finished column mesh: frees the column's old ranges, uploads the new
// geometry, records the first upload time. A mesh the arenas cannot take (past the
// driver's limit, or memory the driver refuses), or one whose section ranges reach
// past its own geometry, leaves the column without geometry; each fault is told once
// (per arena and kind).
void world_renderer_upload_chunk(WorldRenderer& renderer, int32_t chunk_x, int32_t chunk_z, const ChunkMesh& mesh);
void world_renderer_remove_chunk(WorldRenderer& renderer, int32_t chunk_x, int32_t chunk_z);
void world_renderer_clear_chunks(WorldRenderer& renderer);
void chunk_gpu_drop(WorldRenderer& renderer, int32_t chunk_x, int32_t chunk_z);

// Shows every animated texture's image for the clock's whole ticks, uploading only
// those whose image or blend step changed.
void world_renderer_animate_textures(WorldRenderer& renderer, uint64_t ticks);

// The 1088 words of the variants storage buffer: 64 variant_bits, then 16 operation
// words for each of 64 families. Family 0 is none; families 1..63 are the first 63 of
// the list. `disabled` leaves every word 0.
std::vector<uint32_t> variant_table_words(const std::vector<std::vector<std::array<uint8_t, 6>>>& families,
                                          bool disabled);

// 4096 quads of six indices over four vertices each: 4q, 4q+1, 4q+2, 4q+2, 4q+1, 4q+3.
inline constexpr uint32_t kQuadIndexPatternQuads = 4096;
std::vector<uint32_t> quad_index_pattern();

// The lightmap inputs at construction.
LightmapInput world_default_lightmap_inputs();
