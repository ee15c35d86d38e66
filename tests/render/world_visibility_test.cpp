// The world pass's exchange with the visibility thread (when queries go out, how
// answers and their buffers swap, what a clear does to an answer still out), and on a
// real driver the culled frame of a hillside with a sealed cave against the frame with
// every section drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "mesh_fixture.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "render/world_visibility.h"
#include "support/gl_test_context.h"

namespace {
namespace world_visibility_test {

constexpr uint64_t kMs = 1'000'000;

// A renderer without GL whose visibility channels end in the test.
struct Exchange {
    WorldRenderer r;
    ChannelReceiver<CullMessage> sent;
    ChannelSender<CullResult> answers;

    Exchange() {
        auto [to_thread, messages] = channel_new<CullMessage>();
        auto [results_out, results] = channel_new<CullResult>();
        r.cull_sender = std::move(to_thread);
        r.cull_results = std::move(results);
        sent = std::move(messages);
        answers = std::move(results_out);
    }

    std::vector<CullMessage> drain() {
        std::vector<CullMessage> out;
        while (auto m = sent.poll()) out.push_back(std::move(*m));
        return out;
    }

    // The thread's answer to a query: the buffers it came with, a one-cell grid.
    void answer(CullMessage query) {
        CullResult& result = query.result;
        result.all_visible = 0;
        result.visited.assign(1, 1);
        result.clear_number = query.clear_number;
        answers.send(std::move(result));
    }
};

TEST(WorldVisibility, RadiusIsTheRenderDistanceInColumnsRoundedUpPlusTwo) {
    const std::pair<float, int32_t> cases[] = {
        {192.0f, 14}, {193.0f, 15}, {0.0f, 2}, {-40.0f, 0}, {std::nanf(""), 2},
        {1e30f, std::numeric_limits<int32_t>::max()}, {-1e30f, std::numeric_limits<int32_t>::min() + 2},
    };
    for (const auto& [distance, radius] : cases) EXPECT_EQ(cull_radius(distance), radius) << distance;
}

TEST(WorldVisibility, OneQueryIsOutAtATimeAndOnlyANewSectionOrLateChangesSendAnother) {
    Exchange e;
    e.r.visibility_dirty = false;
    world_visibility_exchange(e.r, {1, 2, 3}, 0);
    auto first = e.drain();
    ASSERT_EQ(first.size(), 1u) << "the first frame always asks";
    EXPECT_EQ(first[0].kind, CullKind::Query);
    EXPECT_EQ(first[0].x, 1);
    EXPECT_EQ(first[0].y, 2);
    EXPECT_EQ(first[0].z, 3);
    EXPECT_EQ(first[0].radius, 14);
    EXPECT_TRUE(e.r.query_pending);
    EXPECT_FALSE(e.r.spare_visibility.has_value()) << "the spare went out with the query";

    world_visibility_exchange(e.r, {9, 9, 9}, 1 * kMs);
    EXPECT_TRUE(e.drain().empty()) << "nothing more while the answer is out";

    e.answer(std::move(first[0]));
    world_visibility_exchange(e.r, {9, 9, 9}, 2 * kMs);
    EXPECT_EQ(e.r.visibility.all_visible, 0) << "the answer is drawn";
    auto second = e.drain();
    ASSERT_EQ(second.size(), 1u) << "the camera moved while the first was out";
    e.answer(std::move(second[0]));

    struct Step {
        const char* what;
        std::array<int32_t, 3> section;
        bool dirty;
        uint64_t at;
        bool sends;
    };
    // The last query went out at 2 ms from section (9, 9, 9).
    const Step steps[] = {
        {"same section, nothing changed", {9, 9, 9}, false, 500 * kMs, false},
        {"columns changed 99 ms after the last query", {9, 9, 9}, true, 101 * kMs, false},
        {"columns changed, 100 ms on", {9, 9, 9}, true, 102 * kMs, true},
        {"another section", {9, 8, 9}, false, 103 * kMs, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        world_visibility_exchange(e.r, e.r.last_query.value(), step.at);  // picks up the last answer
        e.r.visibility_dirty = step.dirty;
        world_visibility_exchange(e.r, step.section, step.at);
        auto out = e.drain();
        EXPECT_EQ(out.size(), step.sends ? 1u : 0u);
        for (CullMessage& m : out) e.answer(std::move(m));
        world_visibility_exchange(e.r, step.section, step.at);
    }
}

TEST(WorldVisibility, AnswersSwapWithTheSpareSoBuffersTravelBothWays) {
    Exchange e;
    world_visibility_exchange(e.r, {0, 0, 0}, 0);
    auto q = e.drain();
    ASSERT_EQ(q.size(), 1u);
    e.answer(std::move(q[0]));
    world_visibility_exchange(e.r, {1, 0, 0}, 0);  // takes the answer, asks again
    const uint8_t* first = e.r.visibility.visited.data();
    q = e.drain();
    ASSERT_EQ(q.size(), 1u);
    e.answer(std::move(q[0]));
    world_visibility_exchange(e.r, {2, 0, 0}, 0);
    // The first answer is now the spare's, and it went out with the third query.
    q = e.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].result.visited.data(), first);
}

TEST(WorldVisibility, AnAnswerAboutAWorldLeftSinceOnlyHandsBackItsBuffers) {
    Exchange e;
    world_visibility_exchange(e.r, {0, 4, 0}, 0);
    auto old_world = e.drain();
    ASSERT_EQ(old_world.size(), 1u);
    world_renderer_clear_chunks(e.r);
    auto cleared = e.drain();
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].kind, CullKind::Clear);

    // The old world's answer arrives after the clear: the new world stays all
    // visible (its sections would be hidden by the old grid), and a query for the
    // new world goes out at once, carrying the stale answer's buffers.
    e.answer(std::move(old_world[0]));
    world_visibility_exchange(e.r, {0, 4, 0}, 1);
    EXPECT_EQ(e.r.visibility.all_visible, 1);
    auto fresh = e.drain();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].clear_number, 1u);
    EXPECT_EQ(fresh[0].result.visited.size(), 1u) << "the stale answer's buffers went out again";
    e.answer(std::move(fresh[0]));
    world_visibility_exchange(e.r, {0, 4, 0}, 2);
    EXPECT_EQ(e.r.visibility.all_visible, 0);
}

TEST(WorldVisibility, UploadsRemovalsAndClearsReachTheThreadInOrder) {
    Exchange e;
    ChunkMesh empty;
    empty.connectivity = {0, connectivity_all_joined};
    empty.base_section = -4;
    e.r.visibility_dirty = false;
    world_renderer_upload_chunk(e.r, 3, -2, empty);
    EXPECT_TRUE(e.r.visibility_dirty) << "a column without geometry still counts";
    EXPECT_TRUE(e.r.chunks.empty());
    e.r.visibility_dirty = false;
    world_renderer_remove_chunk(e.r, 7, 7);
    EXPECT_TRUE(e.r.visibility_dirty) << "removing an unknown column still tells the thread";
    world_renderer_clear_chunks(e.r);
    const auto sent = e.drain();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].kind, CullKind::Add);
    EXPECT_EQ(sent[0].x, 3);
    EXPECT_EQ(sent[0].z, -2);
    EXPECT_EQ(sent[0].base_section, -4);
    EXPECT_EQ(sent[0].connectivity, empty.connectivity);
    EXPECT_EQ(sent[1].kind, CullKind::Remove);
    EXPECT_EQ(sent[1].x, 7);
    EXPECT_EQ(sent[2].kind, CullKind::Clear);
    EXPECT_FALSE(e.r.last_query.has_value());
}

constexpr int kView = 256;

// A hillside of stone over five by five columns: the surface rises to the east and
// south in section 3, and under column (0, 0) a cave is sealed in section 1 by solid
// stone all round.
int surface_height(int x, int z) { return 50 + (x + z + 96) / 24; }  // 50..59 over the patches

ChunkMesh hillside_column(int cx, int cz, const BlockStateTable& table) {
    mesh_fixture::Patch patch(4, 0);
    for (int x = -16; x < 32; ++x)
        for (int z = -16; z < 32; ++z) {
            const int wx = x + 16 * cx, wz = z + 16 * cz;
            for (int y = 0; y <= surface_height(wx, wz); ++y) patch.set(x, y, z, mesh_fixture::Stone);
            const bool cave = wx >= 3 && wx <= 12 && wz >= 3 && wz <= 12;
            if (cave)
                for (int y = 19; y <= 28; ++y) patch.set(x, y, z, 0);
            patch.light_entry(x, 63, z, 15, 0);
        }
    return mesh_fixture::mesh(patch, table, false);
}

std::vector<uint8_t> read_frame(const GlFunctions& gl) {
    std::vector<uint8_t> pixels(size_t(kView) * kView * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, kView, kView, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool draws_section(const WorldRenderer& r, int32_t cx, int32_t sy, int32_t cz) {
    for (const auto& origins : r.pass_origins)
        for (size_t i = 0; i + 3 < origins.size(); i += 4)
            if (origins[i] == float(16 * cx - r.camera_block[0]) && origins[i + 1] == float(16 * sy - r.camera_block[1]) &&
                origins[i + 2] == float(16 * cz - r.camera_block[2]))
                return true;
    return false;
}

TEST(WorldVisibilityScene, CullingLeavesTheSealedCaveOutAndTheFrameUnchanged) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kView, kView);
    const GlFunctions& gl = context.gl;
    WorldRendererData data;
    for (int layer = 0; layer < 16; ++layer) {
        const uint8_t shade = uint8_t(40 + layer * 12);
        for (int i = 0; i < 32 * 32; ++i) data.block_layers.insert(data.block_layers.end(), {shade, uint8_t(255 - shade), 90, 255});
    }
    auto made = world_renderer_new(gl, data, [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer r = std::move(made).value();
    r.fade_in = false;
    const auto table = mesh_fixture::table();
    for (int cx = -2; cx <= 2; ++cx)
        for (int cz = -2; cz <= 2; ++cz) world_renderer_upload_chunk(r, cx, cz, hillside_column(cx, cz, *table));
    const bool cave_has_geometry = [&] {
        for (const SectionDrawRanges& s : r.chunks.at({0, 0}).sections)
            if (s.section_y == 1) return true;
        return false;
    }();
    ASSERT_TRUE(cave_has_geometry) << "the cave's walls are meshed";

    // Above the hill, looking down on the cave's column and its slope.
    const FrameCamera camera{8.5, 90.0, -6.0, 0.0f, 60.0f, 70.0f};
    world_render_frame(r, camera, kView, kView);
    // The answer comes from the thread; frames go on with the old one until it is in.
    for (int i = 0; i < 10000 && r.query_pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world_render_frame(r, camera, kView, kView);
    }
    ASSERT_FALSE(r.query_pending) << "the visibility thread answered";
    ASSERT_EQ(r.visibility.all_visible, 0);
    const WorldPassStats culled = world_render_frame(r, camera, kView, kView);
    const std::vector<uint8_t> culled_frame = read_frame(gl);
    EXPECT_FALSE(draws_section(r, 0, 1, 0)) << "the sealed cave is left out";
    EXPECT_TRUE(draws_section(r, 0, 3, 0)) << "the surface is drawn";

    CullResult answer = std::move(r.visibility);
    r.visibility = CullResult{};  // everything visible
    const WorldPassStats everything = world_render_frame(r, camera, kView, kView);
    EXPECT_FALSE(r.query_pending) << "nothing changed, so no query went out";
    EXPECT_TRUE(draws_section(r, 0, 1, 0));
    EXPECT_LT(culled.sections_drawn, everything.sections_drawn);
    const std::vector<uint8_t> full_frame = read_frame(gl);
    size_t differing = 0;
    for (size_t i = 0; i < full_frame.size(); ++i) differing += full_frame[i] != culled_frame[i];
    EXPECT_EQ(differing, 0u) << "culling changed what is seen";
    size_t stone = 0;
    for (size_t i = 0; i < full_frame.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(full_frame[i + size_t(c)]) - int(std::lround(r.fog_colour[size_t(c)] * 255))) > 3) {
                ++stone;
                break;
            }
    EXPECT_GT(stone, full_frame.size() / 16) << "the hillside fills a good part of the view";
    r.visibility = std::move(answer);
}

}  // namespace world_visibility_test
}  // namespace
