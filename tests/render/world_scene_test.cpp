// The world view on a real driver: a hand-made column (a floor, one block with a
// texture of its own on each face, water and a cutout block model) drawn from fixed
// cameras, each probed pixel compared with the colour worked out on the CPU from the
// face tables, the lightmap, the tint table and the fog. A face turned the wrong way,
// mirrored, missing or given the wrong layer, or a wrong fog colour, fails here.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh_fixture.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "render/biome_map.h"
#include "support/gl_test_context.h"

namespace {
namespace world_scene_test {

constexpr int kView = 256;

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

Colour operator*(Colour c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Colour mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1}; }

// Layers: 0 the floor, 1..6 the block's faces by direction (left and right halves in
// two colours, so a mirrored face shows), 7 cutout (upper half clear), 8 water.
struct Layer {
    Colour left;
    Colour right;
    bool upper_clear = false;
};

const Layer kLayers[] = {
    {{0.47f, 0.63f, 0.31f}, {0.47f, 0.63f, 0.31f}},
    {{1.0f, 0.2f, 0.2f}, {0.6f, 0.0f, 0.0f}},
    {{0.2f, 1.0f, 0.2f}, {0.0f, 0.5f, 0.0f}},
    {{0.2f, 0.2f, 1.0f}, {0.0f, 0.0f, 0.5f}},
    {{1.0f, 1.0f, 0.2f}, {0.5f, 0.5f, 0.0f}},
    {{1.0f, 0.2f, 1.0f}, {0.5f, 0.0f, 0.5f}},
    {{0.2f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.5f}},
    {{0.8f, 0.4f, 0.0f}, {0.8f, 0.4f, 0.0f}, true},
    {{0.16f, 0.31f, 0.86f, 0.2f}, {0.16f, 0.31f, 0.86f, 0.2f}},
};

uint8_t byte_of(float v) { return static_cast<uint8_t>(std::lround(v * 255.0f)); }

// The colour a texture holds where it is sampled, as the driver stores it (bytes).
Colour texel(int layer, float u, float v) {
    const Layer& l = kLayers[layer];
    Colour c = u - std::floor(u) < 0.5f ? l.left : l.right;
    if (l.upper_clear && v - std::floor(v) < 0.5f) c.a = 0;
    return {byte_of(c.r) / 255.0f, byte_of(c.g) / 255.0f, byte_of(c.b) / 255.0f, byte_of(c.a) / 255.0f};
}

WorldRendererData scene_data() {
    WorldRendererData data;
    for (int layer = 0; layer < int(std::size(kLayers)); ++layer) {
        for (int row = 0; row < 32; ++row) {
            for (int col = 0; col < 32; ++col) {
                Colour c = col < 16 ? kLayers[layer].left : kLayers[layer].right;
                if (kLayers[layer].upper_clear && row < 16) c.a = 0;
                data.block_layers.insert(data.block_layers.end(), {byte_of(c.r), byte_of(c.g), byte_of(c.b), byte_of(c.a)});
            }
        }
    }
    for (auto& t : data.tints.colours) t = {1, 1, 1};
    data.tints.colours[3] = {0.5f, 1.0f, 0.25f};
    return data;
}

// The test block sits at world (8, 68, 8): column (0, 0), section 4, local (8, 4, 8).
constexpr int kSection = 4;
constexpr int kBlock[3] = {8, 4, 8};

struct SceneQuad {
    ChunkQuad quad;
    int pass;
};

std::vector<SceneQuad> scene_quads() {
    std::vector<SceneQuad> quads;
    ChunkQuad floor;
    floor.width = floor.height = 16;
    floor.face = 3;
    floor.layer = 0;
    floor.tint = 1;  // grass: white until the biome map is filled
    floor.sky = {60, 60, 60, 60};
    quads.push_back({floor, 0});
    for (uint8_t face = 0; face < 6; ++face) {
        ChunkQuad q;
        q.x = kBlock[0];
        q.y = kBlock[1];
        q.z = kBlock[2];
        q.face = face;
        q.layer = uint16_t(1 + face);
        q.sky = {60, 60, 60, 60};
        if (face == 0) q.tint = 3;                  // a fixed tint
        if (face == 1) q.sky = {40, 40, 40, 40};    // sky level 10
        if (face == 4) q.occlusion = {2, 2, 2, 2};  // two occluding neighbours at every corner
        if (face == 5) q.block = {60, 60, 60, 60};  // block light 15 beside sky light 15
        quads.push_back({q, 0});
    }
    ChunkQuad water;
    water.x = 2;
    water.y = 1;
    water.z = 2;
    water.face = 3;
    water.fluid_surface = true;
    water.layer = 8;
    water.tint = 5;
    water.sky = {60, 60, 60, 60};
    quads.push_back({water, 2});
    return quads;
}

// A cutout model quad in the plane z = 12.5, x 2..3, local y 4..5, facing -Z.
std::vector<ChunkModelVertex> scene_model() {
    const float corners[4][4] = {{3, 4, 0, 128}, {2, 4, 128, 128}, {2, 5, 128, 0}, {3, 5, 0, 0}};
    std::vector<ChunkModelVertex> out;
    for (int i : {0, 1, 2, 0, 2, 3}) {
        ChunkModelVertex v;
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = 12.5f;
        v.u = uint8_t(corners[i][2]);
        v.v = uint8_t(corners[i][3]);
        v.layer = 7;
        v.shade = 204;
        v.light = 0xF0;
        out.push_back(v);
    }
    return out;
}

ChunkMesh scene_mesh() {
    ChunkMesh mesh;
    SectionDrawRanges section;
    section.section_y = kSection;
    std::vector<SceneQuad> quads = scene_quads();
    for (int range = 0; range < quad_list_count; ++range) {
        section.quad_ranges[range].start = uint32_t(mesh.quad_words.size() / 4);
        for (const SceneQuad& q : quads) {
            if (q.pass * 6 + q.quad.face != range) continue;
            const auto words = chunk_quad_pack(q.quad);
            mesh.quad_words.insert(mesh.quad_words.end(), words.begin(), words.end());
            ++section.quad_ranges[range].count;
        }
    }
    for (const ChunkModelVertex& v : scene_model()) {
        const auto words = chunk_model_vertex_pack(v);
        mesh.model_words.insert(mesh.model_words.end(), words.begin(), words.end());
    }
    section.model_a = {0, 6};
    mesh.sections.push_back(section);
    mesh.connectivity.assign(24, connectivity_all_joined);
    return mesh;
}

constexpr float kShade[6] = {0.6f, 0.6f, 0.5f, 1.0f, 0.8f, 0.8f};

struct SceneFixture {
    WorldRenderer renderer;
    std::array<uint8_t, 1024> lightmap{};

    Colour light(int sky, int block) const {
        const size_t i = size_t(sky * 16 + block) * 4;
        return {lightmap[i] / 255.0f, lightmap[i + 1] / 255.0f, lightmap[i + 2] / 255.0f};
    }

    // Fog of a point relative to the camera block, as the fragment stage takes it.
    float fog(const std::array<float, 3>& eye, const std::array<double, 3>& point) const {
        const double dx = point[0] - eye[0], dy = point[1] - eye[1], dz = point[2] - eye[2];
        const double sphere = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double cylinder = std::max(std::sqrt(dx * dx + dz * dz), std::abs(dy));
        const auto& f = renderer.fog;
        return float(std::max(std::clamp((sphere - f[0]) / (f[1] - f[0]), 0.0, 1.0),
                              std::clamp((cylinder - f[2]) / (f[3] - f[2]), 0.0, 1.0)));
    }

    Colour sky() const { return {renderer.fog_colour[0], renderer.fog_colour[1], renderer.fog_colour[2]}; }
};

// Columns drawn at full strength from the first frame, and the lightmap the frame uses.
SceneFixture scene_of(WorldRenderer renderer) {
    SceneFixture scene{std::move(renderer), {}};
    scene.renderer.fade_in = false;
    scene.lightmap = lightmap_to_rgba8(scene.renderer.lightmap_colours);
    return scene;
}

struct Probe {
    std::array<double, 3> world;  // the point looked at
    Colour expect;
};

// The pixel a world point lands on in the last frame.
std::pair<int, int> pixel_of(const WorldRenderer& r, const std::array<double, 3>& world) {
    const Vec3 p{float(world[0] - double(r.camera_block[0])), float(world[1] - double(r.camera_block[1])),
                 float(world[2] - double(r.camera_block[2]))};
    const float x = mat4_transform_row(r.view_proj, p, 0), y = mat4_transform_row(r.view_proj, p, 1);
    const float w = mat4_transform_row(r.view_proj, p, 3);
    return {int(std::floor((x / w * 0.5f + 0.5f) * kView)), int(std::floor((y / w * 0.5f + 0.5f) * kView))};
}

void expect_probe(const GlFunctions& gl, const WorldRenderer& r, const Probe& probe, const std::string& what) {
    const auto [px, py] = pixel_of(r, probe.world);
    ASSERT_TRUE(px >= 0 && py >= 0 && px < kView && py < kView) << what;
    const GlPixel got = gl_read_pixel(gl, px, py);
    const int want[3] = {int(std::lround(std::clamp(probe.expect.r, 0.0f, 1.0f) * 255)),
                         int(std::lround(std::clamp(probe.expect.g, 0.0f, 1.0f) * 255)),
                         int(std::lround(std::clamp(probe.expect.b, 0.0f, 1.0f) * 255))};
    const int have[3] = {got.r, got.g, got.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(have[c], want[c], 2) << what << " channel " << c << " at pixel " << px << "," << py << ": got " << got
                                         << ", want (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
}

struct FaceView {
    int face;
    FrameCamera camera;
};

// u across the face for a point at fractions (a, b) along the face's U and V axes,
// from the face table: mirrored where MIRROR_U is set.
constexpr bool kMirrorU[6] = {false, true, false, false, true, false};

TEST(WorldScene, FacesWaterAndCutoutMatchTheColoursWorkedOutOnTheCpu) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    std::vector<std::string> told;
    auto made = world_renderer_new(gl, scene_data(), [&told](std::string_view line) { told.emplace_back(line); });
    ASSERT_TRUE(made.ok()) << made.error().message;
    SceneFixture scene = scene_of(std::move(made).value());
    WorldRenderer& r = scene.renderer;
    // A far column fills both arenas first, so the scene's geometry lands in grown
    // buffers: drawing it proves the storage binding and the model vertex array follow
    // the growth.
    ChunkMesh filler;
    filler.quad_words.assign(size_t{kArenaStartCapacity} * 4, 0);
    filler.model_words.assign(size_t{kArenaStartCapacity} * 4, 0);
    filler.sections.resize(1);
    world_renderer_upload_chunk(r, 1000, 1000, filler);
    world_renderer_upload_chunk(r, 0, 0, scene_mesh());
    ASSERT_EQ(r.chunks.size(), 2u);
    EXPECT_EQ(r.quad_arena.capacity, 2 * kArenaStartCapacity);
    EXPECT_EQ(r.model_arena.capacity, 2 * kArenaStartCapacity);

    // The clear colour: the environment's fog colour drawn toward its sky colour by the
    // render distance (12 chunks), far above the void, no sunrise at noon.
    {
        world_render_frame(r, {8.5, 68.5, 2.0, 0, 0, 70}, kView, kView);
        const EnvironmentAttributes& env = r.environment;
        ASSERT_EQ(env.sunrise_sunset_color[3], 0.0f);
        const float toward_sky = 1.0f - std::pow(0.25f + 0.75f * 12.0f / 32.0f, 0.25f);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(r.fog_colour[c], env.fog_color[c] + (env.sky_color[c] - env.fog_color[c]) * toward_sky, 1e-5f);
    }

    const double cx = 8.5, cy = 68.5, cz = 8.5;
    const FaceView views[6] = {
        {0, {cx - 2.5, cy, cz, -90, 0, 70}}, {1, {cx + 2.5, cy, cz, 90, 0, 70}},
        {2, {cx, cy - 2.5, cz, 0, -90, 70}}, {3, {cx, cy + 2.5, cz, 0, 90, 70}},
        {4, {cx, cy, cz - 2.5, 0, 0, 70}},   {5, {cx, cy, cz + 2.5, 180, 0, 70}},
    };
    const int u_axis[6] = {2, 2, 0, 0, 0, 0};
    const int v_axis[6] = {1, 1, 2, 2, 1, 1};
    for (const FaceView& view : views) {
        const WorldPassStats stats = world_render_frame(r, view.camera, kView, kView);
        EXPECT_GT(stats.draw_commands, 0u);
        const std::array<float, 3> eye{float(view.camera.x - std::floor(view.camera.x)),
                                       float(view.camera.y - std::floor(view.camera.y)),
                                       float(view.camera.z - std::floor(view.camera.z))};
        const int f = view.face;
        const ChunkQuad q = scene_quads()[size_t(1 + f)].quad;
        for (float a : {0.25f, 0.75f}) {
            std::array<double, 3> world{8.0, 68.0, 8.0};
            const int normal_axis = f / 2;
            world[normal_axis] += (f % 2 == 1) ? 1.0 : 0.0;
            world[u_axis[f]] += a;
            world[v_axis[f]] += 0.5;
            const float u = kMirrorU[f] ? 1 - a : a;
            const float v = 0.5f;  // the textures differ only across u
            const Colour t = texel(1 + f, u, v);
            const TintColour tint = f == 0 ? TintColour{0.5f, 1.0f, 0.25f} : TintColour{1, 1, 1};
            const Colour lit = scene.light(q.sky[0] / 4, q.block[0] / 4);
            const float ao = 1 - 0.2f * float(q.occlusion[0]);
            const Colour c{t.r * tint.r * lit.r, t.g * tint.g * lit.g, t.b * tint.b * lit.b};
            std::array<double, 3> rel{world[0] - double(r.camera_block[0]), world[1] - double(r.camera_block[1]),
                                      world[2] - double(r.camera_block[2])};
            const Colour expect = mix(c * (kShade[f] * ao), scene.sky(), scene.fog(eye, rel));
            expect_probe(gl, r, {world, expect}, "face " + std::to_string(f) + " at u " + std::to_string(a));
        }
        // Beside the block: the clear colour, or the floor seen from above.
        std::array<double, 3> beside{cx, cy, cz};
        beside[u_axis[f]] += f == 3 ? 3.5 : 1.0;  // past the block's silhouette
        beside[f / 2] = f / 2 == 1 ? (f == 3 ? 65.0 : 68.0) : (f % 2 == 1 ? 9.0 : 8.0);
        Colour expect = scene.sky();
        if (f == 3) {
            const Colour t = texel(0, 0.5f, 0.5f);
            const Colour lit = scene.light(15, 0);
            std::array<double, 3> rel{beside[0] - double(r.camera_block[0]), beside[1] - double(r.camera_block[1]),
                                      beside[2] - double(r.camera_block[2])};
            expect = mix({t.r * lit.r, t.g * lit.g, t.b * lit.b}, scene.sky(), scene.fog(eye, rel));
        }
        expect_probe(gl, r, {beside, expect}, "beside face " + std::to_string(f));
    }

    // Water over the floor, from above: 0.2 alpha is drawn as 0.55.
    {
        const FrameCamera camera{2.5, 72.5, 2.5, 0, 90, 70};
        world_render_frame(r, camera, kView, kView);
        const std::array<float, 3> eye{0.5f, 0.5f, 0.5f};
        const std::array<double, 3> surface{2.5, 69.0 + 1.0 - (1.0 - 0.8888889 + 0.001), 2.6};
        const std::array<double, 3> ground{2.5, 65.0, 2.6};
        const auto rel = [&r](std::array<double, 3> w) {
            return std::array<double, 3>{w[0] - double(r.camera_block[0]), w[1] - double(r.camera_block[1]),
                                         w[2] - double(r.camera_block[2])};
        };
        const Colour lit = scene.light(15, 0);
        const Colour ft = texel(0, 0.5f, 0.5f);
        const Colour floor_colour =
            mix({ft.r * lit.r, ft.g * lit.g, ft.b * lit.b}, scene.sky(), scene.fog(eye, rel(ground)));
        const Colour wt = texel(8, 0.5f, 0.5f);
        const float water_fog = scene.fog(eye, rel(surface));
        const Colour water = mix({wt.r * lit.r, wt.g * lit.g, wt.b * lit.b}, scene.sky(), water_fog);
        const float alpha = 0.55f + 0.45f * water_fog;
        expect_probe(gl, r, {surface, mix(floor_colour, water, alpha)}, "water over the floor");
    }

    // The cutout model: its upper half is clear and shows the clear colour.
    {
        const FrameCamera camera{2.5, 68.5, 10.0, 0, 0, 70};
        world_render_frame(r, camera, kView, kView);
        const std::array<float, 3> eye{0.5f, 0.5f, 0.0f};
        const std::array<double, 3> lower{2.5, 68.25, 12.5};
        const std::array<double, 3> rel{0.5, 0.25, 2.5};
        const Colour t = texel(7, 0.5f, 0.75f);
        const Colour lit = scene.light(15, 0);
        const float shade = 204.0f / 255.0f;
        const Colour c{t.r * lit.r * shade, t.g * lit.g * shade, t.b * lit.b * shade};
        expect_probe(gl, r, {lower, mix(c, scene.sky(), scene.fog(eye, rel))}, "cutout model, lower half");
        expect_probe(gl, r, {{2.5, 68.75, 12.5}, scene.sky()}, "cutout model, clear upper half");
    }
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
    EXPECT_TRUE(told.empty());
}

}  // namespace world_scene_test
}  // namespace

namespace {
namespace world_scene_test {

// The mesher's own output end to end: a stone floor meshed by the column step, drawn,
// and its top and west faces probed against the stone layers' colours.
TEST(WorldScene, AMeshedStoneFloorShowsItsTopAndSideFaces) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    WorldRendererData data;
    // Layers 10..15 are stone's faces by direction in the mesher's test table.
    const Colour stone[6] = {{0.9f, 0.3f, 0.3f}, {0.3f, 0.9f, 0.3f}, {0.3f, 0.3f, 0.9f},
                             {0.9f, 0.9f, 0.3f}, {0.9f, 0.3f, 0.9f}, {0.3f, 0.9f, 0.9f}};
    for (int layer = 0; layer < 16; ++layer) {
        const Colour c = layer >= 10 ? stone[layer - 10] : Colour{0, 0, 0};
        for (int i = 0; i < 32 * 32; ++i) data.block_layers.insert(data.block_layers.end(), {byte_of(c.r), byte_of(c.g), byte_of(c.b), 255});
    }
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    SceneFixture scene = scene_of(std::move(made).value());
    WorldRenderer& r = scene.renderer;

    const auto table = mesh_fixture::table();
    mesh_fixture::Patch patch(1, 0);
    for (int x : {-1, 8, 20})
        for (int z : {-1, 8, 20}) patch.light_entry(x, 0, z, 15, 0);
    patch.fill(0, 0, 0, 15, 3, 15, mesh_fixture::Stone);
    world_renderer_upload_chunk(r, 0, 0, mesh_fixture::mesh(patch, *table, false));
    ASSERT_EQ(r.chunks.size(), 1u);

    struct View {
        FrameCamera camera;
        std::array<double, 3> point;
        int face;
    };
    const View views[] = {
        {{8.5, 8.5, 8.5, 0, 90, 70}, {8.5, 4.0, 8.5}, 3},    // the top, from above
        {{-3.0, 2.5, 8.5, -90, 0, 70}, {0.0, 2.5, 8.5}, 0},  // the west side
    };
    for (const View& view : views) {
        world_render_frame(r, view.camera, kView, kView);
        const std::array<float, 3> eye{float(view.camera.x - std::floor(view.camera.x)),
                                       float(view.camera.y - std::floor(view.camera.y)),
                                       float(view.camera.z - std::floor(view.camera.z))};
        const std::array<double, 3> rel{view.point[0] - double(r.camera_block[0]), view.point[1] - double(r.camera_block[1]),
                                        view.point[2] - double(r.camera_block[2])};
        const Colour t = stone[view.face];
        const Colour lit = scene.light(15, 0);
        const Colour c{byte_of(t.r) / 255.0f * lit.r, byte_of(t.g) / 255.0f * lit.g, byte_of(t.b) / 255.0f * lit.b};
        expect_probe(gl, r, {view.point, mix(c * kShade[view.face], scene.sky(), scene.fog(eye, rel))},
                     "meshed stone face " + std::to_string(view.face));
    }
}

// A flat grass floor across a plains-swamp border: every column shows the floor's
// texture times its own blended grass colour from the biome map, uploaded by the frame.
TEST(WorldScene, GrassAcrossABiomeBorderTakesEachColumnsBlendedColour) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    auto made = world_renderer_new(gl, scene_data(), [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    SceneFixture scene = scene_of(std::move(made).value());
    WorldRenderer& r = scene.renderer;

    BiomeEntry plains;
    plains.name = "plains";
    BiomeEntry swamp;
    swamp.name = "swamp";
    swamp.grass_colour = kSwampGrassColour;
    const std::vector<Rgba> colours = biome_palette_colours(biome_build_colour_table(std::vector{plains, swamp}, nullptr, nullptr));
    biome_map_set_palette(r.biome_map, colours);
    biome_map_clear(r.biome_map, 42);
    // Plains west of x = 0, swamp east of it; the floor is section 4's bottom layer.
    ChunkMesh floor;
    SectionDrawRanges section;
    section.section_y = kSection;
    ChunkQuad top = scene_quads()[0].quad;
    const auto words = chunk_quad_pack(top);
    floor.quad_words.assign(words.begin(), words.end());
    section.quad_ranges[3] = {0, 1};
    floor.sections.push_back(section);
    floor.connectivity.assign(24, connectivity_all_joined);
    for (int32_t cx = -2; cx <= 1; ++cx)
        for (int32_t cz = -1; cz <= 1; ++cz) {
            Chunk chunk;
            chunk.x = cx;
            chunk.z = cz;
            chunk.min_section = kSection;
            chunk.sections.push_back({SectionKind::Array, 0, std::vector<uint16_t>(kSectionCells, 0), {}});
            for (int i = 0; i < 256; ++i) chunk.sections[0].cells[size_t(i)] = 1;  // the floor layer
            BiomeCells cells;
            cells.fill(cx < 0 ? 0 : 1);
            chunk.biomes.push_back(cells);
            biome_map_update_chunk(r.biome_map, chunk);
            world_renderer_upload_chunk(r, cx, cz, floor);
        }
    const FrameCamera camera{0.0, 65.0 + 14.0, 8.5, 0, 90, 70};
    world_render_frame(r, camera, kView, kView);
    EXPECT_TRUE(r.biome_map.dirty_chunks.empty()) << "the frame uploaded the changed chunks";
    const std::array<float, 3> eye{0.0f, 0.0f, 0.5f};
    const Colour lit = scene.light(15, 0);
    const Colour t = texel(0, 0.5f, 0.5f);
    int swampish = 0;
    for (int x = -8; x < 8; ++x) {
        const uint32_t grass = r.biome_map.texels[size_t((8 << 10) | (x & 1023))];
        swampish += (grass & 0xFF) < 0x80;
        const Colour g{float(grass & 0xFF) / 255, float((grass >> 8) & 0xFF) / 255, float((grass >> 16) & 0xFF) / 255};
        const std::array<double, 3> world{x + 0.5, 65.0, 8.5};
        const std::array<double, 3> rel{world[0] - double(r.camera_block[0]), world[1] - double(r.camera_block[1]),
                                        world[2] - double(r.camera_block[2])};
        const Colour c{t.r * g.r * lit.r, t.g * g.g * lit.g, t.b * g.b * lit.b};
        expect_probe(gl, r, {world, mix(c, scene.sky(), scene.fog(eye, rel))}, "grass of column x " + std::to_string(x));
    }
    EXPECT_GT(swampish, 2) << "the border lies in view";
    EXPECT_LT(swampish, 14);
}

// A floor whose texture animates from red to blue in 10-tick frames, blended: the
// first call uploads it, a clock that shows the same image uploads nothing, and the
// face shows frame 0, the halfway blend and frame 1.
TEST(WorldScene, AnAnimatedFaceShowsItsFramesAndTheBlendBetween) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    WorldRendererData data = scene_data();
    TextureAnimation animation;
    for (const uint8_t blue : {uint8_t(0), uint8_t(255)})
        for (int i = 0; i < 32 * 32; ++i)
            animation.frame_images.insert(animation.frame_images.end(), {uint8_t(255 - blue), 0, blue, 255});
    animation.frame_count = 2;
    animation.frames = {{0, 10}, {1, 10}};
    animation.interpolate = true;
    animation.layer = 0;
    data.animations = {animation, TextureAnimation{}};
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    SceneFixture scene = scene_of(std::move(made).value());
    WorldRenderer& r = scene.renderer;
    ASSERT_EQ(r.animated_textures.size(), 1u) << "the one without images is left out";
    world_renderer_upload_chunk(r, 0, 0, scene_mesh());

    const FrameCamera camera{4.5, 65.0 + 6.0, 4.5, 0, 90, 70};
    const std::array<double, 3> point{4.5, 65.0, 4.5};
    const std::array<float, 3> eye{0.5f, 0.0f, 0.5f};
    const Colour lit = scene.light(15, 0);
    struct Step {
        uint64_t ticks;
        size_t uploads;
        float red, blue;
    };
    const Step steps[] = {{0, 1, 1, 0}, {0, 0, 1, 0}, {5, 1, 127 / 255.0f, 127 / 255.0f}, {10, 1, 0, 1}, {20, 1, 1, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ticks);
        EXPECT_EQ(animated_textures_update(gl, r.block_textures, r.animated_textures, r.animation_states, step.ticks), step.uploads);
        world_render_frame(r, camera, kView, kView);
        const std::array<double, 3> rel{point[0] - double(r.camera_block[0]), point[1] - double(r.camera_block[1]),
                                        point[2] - double(r.camera_block[2])};
        const Colour c{step.red * lit.r, 0, step.blue * lit.b};
        expect_probe(gl, r, {point, mix(c, scene.sky(), scene.fog(eye, rel))}, "animated floor");
    }
}

}  // namespace world_scene_test
}  // namespace

#include "render/mesh_variant.h"

namespace {
namespace world_scene_test {

// One turn of a point in the unit cell: mirrored in u when bit 2 is set, then turned a
// quarter (op & 3) times.
std::array<float, 2> variant_transform(uint32_t op, std::array<float, 2> p) {
    if (op & 4) p[0] = 1 - p[0];
    for (uint32_t i = 0; i < (op & 3); ++i) p = {1 - p[1], p[0]};
    return p;
}

// The variant the fragment stage should pick: the top `bits` bits of the generator's
// first step from the block's position seed (the mesher's own seed function).
uint32_t variant_expected(int32_t x, int32_t y, int32_t z, uint32_t bits) {
    const uint64_t mask = (uint64_t{1} << 48) - 1;
    uint64_t state = (uint64_t(variant_position_seed(x, y, z)) ^ 0x5DEECE66Dull) & mask;
    state = (state * 0x5DEECE66Dull + 11) & mask;
    return uint32_t(state >> (48 - bits));
}

// A merged 16 x 16 top face of a variant family picks its turn per covered block, with
// the position random done in emulated 64-bit arithmetic, at negative coordinates.
TEST(WorldScene, AMergedFaceTurnsItsTexturePerBlockAsTheVariantRandomSays) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    WorldRendererData data;
    // One layer: the quarter at low u and low v red, the rest blue.
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col) {
            const bool marked = row < 16 && col < 16;
            data.block_layers.insert(data.block_layers.end(), {uint8_t(marked ? 255 : 0), 0, uint8_t(marked ? 0 : 255), 255});
        }
    // Family 1: four variants turning the top face 0..3 quarters, the mirror on the last.
    const uint8_t ops[4] = {0, 1, 2, 7};
    data.variant_families.resize(1);
    for (uint8_t op : ops) data.variant_families[0].push_back({0, 0, 0, op, 0, 0});
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    SceneFixture scene = scene_of(std::move(made).value());
    WorldRenderer& r = scene.renderer;

    ChunkQuad top;
    top.width = top.height = 16;
    top.face = 3;
    top.family = 1;
    top.sky = {60, 60, 60, 60};
    ChunkMesh mesh;
    const auto words = chunk_quad_pack(top);
    mesh.quad_words.assign(words.begin(), words.end());
    SectionDrawRanges section;
    section.section_y = 4;
    section.quad_ranges[3] = {0, 1};
    mesh.sections.push_back(section);
    world_renderer_upload_chunk(r, -1, -1, mesh);

    const FrameCamera camera{-7.5, 77.5, -7.5, 0, 90, 70};
    world_render_frame(r, camera, kView, kView);
    const std::array<float, 3> eye{0.5f, 0.5f, 0.5f};
    const Colour lit = scene.light(15, 0);
    int turned = 0;
    for (int32_t bz = -16; bz < 0; ++bz) {
        for (int32_t bx = -16; bx < 0; ++bx) {
            const uint32_t variant = variant_expected(bx, 64, bz, 2);
            turned += variant != 0;
            const auto p = variant_transform(ops[variant], {0.25f, 0.25f});
            const bool marked = p[0] < 0.5f && p[1] < 0.5f;
            const std::array<double, 3> world{bx + 0.25, 65.0, bz + 0.25};
            const std::array<double, 3> rel{world[0] - double(r.camera_block[0]), world[1] - double(r.camera_block[1]),
                                            world[2] - double(r.camera_block[2])};
            const Colour c{marked ? lit.r : 0.0f, 0.0f, marked ? 0.0f : lit.b};
            expect_probe(gl, r, {world, mix(c, scene.sky(), scene.fog(eye, rel))},
                         "block " + std::to_string(bx) + "," + std::to_string(bz) + " variant " + std::to_string(variant));
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(turned, 100) << "most blocks are turned";
}

}  // namespace world_scene_test
}  // namespace
