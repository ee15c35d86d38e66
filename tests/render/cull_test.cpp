// The visibility thread's flood fill over hand-made columns: where it starts, which
// faces it passes, the turns it forbids, and how column messages change the map.
#include <gtest/gtest.h>

#include <thread>

#include "render/cull.h"

namespace {

constexpr SectionConnectivity kOpen = connectivity_all_joined;

// Bit 6 entry + exit for every pair of the faces given, both ways.
SectionConnectivity joining(std::initializer_list<int> faces) {
    SectionConnectivity c = 0;
    for (int a : faces)
        for (int b : faces) c |= SectionConnectivity{1} << (6 * a + b);
    return c;
}

CullMessage add(int32_t x, int32_t z, int32_t base, std::vector<SectionConnectivity> sections) {
    CullMessage m;
    m.kind = CullKind::Add;
    m.x = x;
    m.z = z;
    m.base_section = base;
    m.connectivity = std::move(sections);
    return m;
}

CullMessage remove(int32_t x, int32_t z) {
    CullMessage m;
    m.kind = CullKind::Remove;
    m.x = x;
    m.z = z;
    return m;
}

CullResult query(const CullColumns& columns, int32_t x, int32_t y, int32_t z, int32_t radius) {
    CullResult r;
    cull_query(columns, x, y, z, radius, r);
    return r;
}

size_t cell(const CullResult& r, int32_t x, int32_t y, int32_t z) {
    return size_t(x - r.origin_x) + size_t(r.size_x) * (size_t(z - r.origin_z) + size_t(r.size_z) * size_t(y - r.origin_y));
}

bool seen(const CullResult& r, int32_t x, int32_t y, int32_t z) { return r.visited[cell(r, x, y, z)] != 0; }

// A 3 x 3 square of columns around (0, 0), sections 0..3, all the same.
CullColumns square(SectionConnectivity every) {
    CullColumns columns;
    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t z = -1; z <= 1; ++z) columns[{x, z}] = {0, std::vector<SectionConnectivity>(4, every)};
    return columns;
}

}  // namespace

TEST(Cull, NoGridWhenNoColumnOrTheCameraIsBelowEverySection) {
    struct Case {
        const char* name;
        CullColumns columns;
        int32_t camera_y;
    };
    const Case cases[] = {
        {"no column", {}, 0},
        {"camera below the lowest section", {{{0, 0}, {-4, {kOpen, kOpen}}}}, -5},
        {"columns with no sections", {{{0, 0}, {3, {}}}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CullResult r;
        r.visited = {7, 7};
        r.size_x = 99;
        r.all_visible = 0;
        cull_query(c.columns, 0, c.camera_y, 0, 2, r);
        EXPECT_EQ(r.all_visible, 1);
        // The arrays and grid come back as they went.
        EXPECT_EQ(r.visited, (std::vector<uint8_t>{7, 7}));
        EXPECT_EQ(r.size_x, 99);
    }
}

TEST(Cull, GridSpansEveryKnownHeightAndTheSquareAroundTheCamera) {
    CullColumns columns;
    columns[{0, 0}] = {-4, std::vector<SectionConnectivity>(3, kOpen)};  // -4..-2
    columns[{40, 40}] = {2, std::vector<SectionConnectivity>(5, kOpen)};  // 2..6, far outside the square
    const CullResult r = query(columns, 10, 0, -7, 3);
    EXPECT_EQ(r.all_visible, 0);
    EXPECT_EQ(r.origin_x, 7);
    EXPECT_EQ(r.origin_z, -10);
    EXPECT_EQ(r.origin_y, -4);
    EXPECT_EQ(r.size_x, 7);
    EXPECT_EQ(r.size_z, 7);
    EXPECT_EQ(r.size_y, 11);
    EXPECT_EQ(r.visited.size(), size_t(7 * 7 * 11));
    // No column inside the square: everything is open, so everything is reached.
    EXPECT_EQ(r.queue.size(), r.visited.size());
}

TEST(Cull, AboveEveryColumnTheFloodStartsAtTheTopLayerAndNeverRises) {
    // Sealed sections (connectivity 0) at the bottom of a column of open ones: the
    // flood from above reaches the top of the sealed part and stops.
    CullColumns columns;
    for (int32_t x = -2; x <= 2; ++x)
        for (int32_t z = -2; z <= 2; ++z) columns[{x, z}] = {0, {0, 0, kOpen, kOpen}};
    const CullResult r = query(columns, 0, 9, 0, 2);
    ASSERT_EQ(r.all_visible, 0);
    // The whole top layer starts, z outer, x inner.
    for (size_t i = 0; i < 25; ++i) {
        const size_t top = cell(r, r.origin_x + int32_t(i % 5), 3, r.origin_z + int32_t(i / 5));
        EXPECT_EQ(r.queue[i], top);
        EXPECT_EQ(r.entry_face[top], 3);
        EXPECT_EQ(r.directions[top], 4);
    }
    for (int32_t x = -2; x <= 2; ++x)
        for (int32_t z = -2; z <= 2; ++z) {
            EXPECT_TRUE(seen(r, x, 2, z));
            EXPECT_TRUE(seen(r, x, 1, z)) << "a sealed section next to an open one shows its faces";
            EXPECT_FALSE(seen(r, x, 0, z)) << "nothing passes a sealed section";
        }
    for (uint32_t p : r.queue) EXPECT_EQ(r.directions[p] & (1 << 3), 0) << "no path moves up";
}

TEST(Cull, SealedSectionsAreSeenButNotPassedExceptTheCamerasOwn) {
    // The camera sits in a sealed section of a sealed world: it still looks out of
    // every face, and every neighbour is seen, but nothing beyond them.
    const CullColumns sealed = square(0);
    const CullResult r = query(sealed, 0, 1, 0, 1);
    EXPECT_TRUE(seen(r, 0, 1, 0));
    const int32_t neighbours[6][3] = {{-1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 2, 0}, {0, 1, -1}, {0, 1, 1}};
    for (const auto& n : neighbours) EXPECT_TRUE(seen(r, n[0], n[1], n[2]));
    EXPECT_EQ(r.queue.size(), 7u);
    // Queue order: the camera, then its neighbours in face order -X, +X, -Y, +Y, -Z, +Z.
    for (size_t f = 0; f < 6; ++f) EXPECT_EQ(r.queue[f + 1], cell(r, neighbours[f][0], neighbours[f][1], neighbours[f][2]));
    EXPECT_EQ(r.entry_face[cell(r, 1, 1, 0)], 0) << "entered +X through its -X face";
    EXPECT_EQ(r.directions[cell(r, 0, 3 - 1, 0)], 1 << 3);
}

TEST(Cull, MissingColumnsAndHeightsOutsideAColumnAreOpen) {
    // Column (1, 0) is missing and column (2, 0) holds only section 3; the flood
    // travels along +X through the gaps to the far side.
    CullColumns columns = square(joining({}));
    columns.erase({1, 0});
    columns[{2, 0}] = {3, {0}};
    const CullResult r = query(columns, 0, 0, 0, 3);
    for (int32_t y = 0; y < 3; ++y) EXPECT_TRUE(seen(r, 3, y, 0)) << y;
    EXPECT_EQ(r.connectivity[cell(r, 1, 0, 0)], kOpen);
    EXPECT_EQ(r.connectivity[cell(r, 2, 0, 0)], kOpen);
    EXPECT_EQ(r.connectivity[cell(r, 2, 3, 0)], 0u);
}

TEST(Cull, APathNeverReversesAnAxisItHasMovedAlong) {
    // A U-shaped tunnel in sealed rock: from the camera +X, -Z, -Z, then -X would come
    // back to (0, -2), which no other path reaches (the camera's own neighbours are
    // sealed). The turn -X after +X is forbidden, so (0, -2) stays unseen.
    CullColumns columns;
    for (int32_t x = -1; x <= 2; ++x)
        for (int32_t z = -3; z <= 1; ++z) columns[{x, z}] = {0, {0}};
    columns[{1, 0}] = {0, {joining({0, 4})}};   // in from -X, out to -Z
    columns[{1, -1}] = {0, {joining({5, 4})}};  // on along -Z
    columns[{1, -2}] = {0, {joining({5, 0})}};  // in from +Z, out to -X
    columns[{0, -2}] = {0, {kOpen}};
    const CullResult r = query(columns, 0, 0, 0, 2);
    EXPECT_TRUE(seen(r, 1, 0, -2));
    EXPECT_EQ(r.directions[cell(r, 1, 0, -2)], (1 << 1) | (1 << 4));
    EXPECT_TRUE(seen(r, 0, 0, -1)) << "the camera's sealed neighbour is seen";
    EXPECT_FALSE(seen(r, 0, 0, -2));
    // Without the +X step the same tunnel is open: a camera at (2, -2) looking -X
    // through (1, -2) reaches (0, -2).
    columns[{1, -2}] = {0, {joining({1, 0})}};
    EXPECT_TRUE(seen(query(columns, 2, 0, -2, 2), 0, 0, -2));
}

TEST(Cull, ColumnMessagesReplaceForgetAndClear) {
    CullColumns columns;
    EXPECT_FALSE(cull_handle(columns, add(0, 0, 0, {kOpen, kOpen})).has_value());
    cull_handle(columns, add(0, 0, 5, {0}));
    ASSERT_EQ(columns.size(), 1u);
    const CullColumn& stored = columns.at(ChunkKey{0, 0});
    EXPECT_EQ(stored.base_section, 5);
    EXPECT_EQ(stored.connectivity, std::vector<SectionConnectivity>(1, 0));
    cull_handle(columns, remove(9, 9));
    EXPECT_EQ(columns.size(), 1u);
    cull_handle(columns, remove(0, 0));
    EXPECT_TRUE(columns.empty());
    cull_handle(columns, add(1, 1, 0, {kOpen}));
    cull_handle(columns, add(2, 1, 0, {kOpen}));
    cull_handle(columns, CullMessage{});
    EXPECT_TRUE(columns.empty());
}

TEST(Cull, ARepeatedQueryGivesTheSameAnswerInTheSameBuffers) {
    CullColumns columns = square(joining({0, 1, 2}));
    columns[{0, 1}] = {0, {0, joining({4, 5}), 0, kOpen}};
    CullMessage q;
    q.kind = CullKind::Query;
    q.y = 1;
    q.radius = 4;
    q.clear_number = 3;
    CullResult first = *cull_handle(columns, q);
    EXPECT_EQ(first.clear_number, 3u);
    const std::vector<uint8_t> visited = first.visited;
    const uint8_t* storage = first.visited.data();
    q.result = std::move(first);
    const CullResult second = *cull_handle(columns, std::move(q));
    EXPECT_EQ(second.visited, visited);
    EXPECT_EQ(second.visited.data(), storage) << "the buffers are refilled, not made anew";
}

TEST(Cull, HugeRadiiAndHeightsAreAnsweredWithoutAGrid) {
    CullColumns columns = square(kOpen);
    EXPECT_EQ(query(columns, 0, 0, 0, std::numeric_limits<int32_t>::max()).size_x, 2 * kCullMaxRadius + 1);
    EXPECT_EQ(query(columns, 0, 0, 0, -5).size_x, 1);
    columns[{5, 5}] = {std::numeric_limits<int32_t>::min(), {kOpen}};
    columns[{6, 6}] = {std::numeric_limits<int32_t>::max(), {kOpen}};
    EXPECT_EQ(query(columns, 0, 0, 0, 4).all_visible, 1);
    // Column keys at the far edge of the world do not wrap the grid.
    const CullColumns edge{{{1'875'000, -1'875'000}, {0, {kOpen}}}};
    const CullResult r = query(edge, 1'875'000, 0, -1'875'000, 34);
    EXPECT_EQ(r.all_visible, 0);
    EXPECT_EQ(r.origin_x, 1'875'000 - 34);
    EXPECT_EQ(query(edge, std::numeric_limits<int32_t>::max(), 0, 0, 34).all_visible, 1);
}

TEST(CullThread, AnswersEveryQueryInOrderAndEndsWhenTheRendererGoes) {
    auto [to_thread, messages] = channel_new<CullMessage>();
    auto [results_out, results] = channel_new<CullResult>();
    std::thread thread(cull_thread_main, std::move(messages), std::move(results_out));
    to_thread.send(add(0, 0, 0, {kOpen, kOpen}));
    for (uint64_t n = 1; n <= 3; ++n) {
        CullMessage q;
        q.kind = CullKind::Query;
        q.radius = 1;
        q.clear_number = n;
        to_thread.send(std::move(q));
        if (n == 2) to_thread.send(CullMessage{});
    }
    to_thread.reset();
    thread.join();  // the loop ends once the last sender is gone
    std::vector<uint64_t> numbers;
    std::vector<uint8_t> all_visible;
    while (auto answer = results.poll()) {
        numbers.push_back(answer->clear_number);
        all_visible.push_back(answer->all_visible);
    }
    EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 2, 3}));
    // The clear between the second and third query empties the map.
    EXPECT_EQ(all_visible, (std::vector<uint8_t>{0, 0, 1}));
}
