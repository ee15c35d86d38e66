// The chunk geometry arena: first-fit placement, merging on free, growth that keeps
// the old contents in place, and the two ways growth is refused (past the driver's
// storage block limit, or a buffer the driver cannot give) leaving the arena whole.
#include <gtest/gtest.h>

#include <numeric>

#include "fake_gl_buffers.h"
#include "render/gpu_arena.h"

namespace {

std::vector<uint32_t> words_for(uint32_t elements, uint32_t first) {
    std::vector<uint32_t> words(size_t{elements} * 4);
    std::iota(words.begin(), words.end(), first);
    return words;
}

uint32_t word_at(const FakeGlBuffers& fake, const GpuArena& arena, size_t word) {
    uint32_t value = 0;
    std::memcpy(&value, fake.buffers.at(arena.buffer).data() + word * 4, 4);
    return value;
}

struct ArenaFixture : ::testing::Test {
    FakeGlBuffers fake;
    GlFunctions gl = fake_gl_functions(fake);

    GpuArena make(uint32_t capacity, uint32_t max_capacity) {
        auto arena = gpu_arena_new(gl, capacity, max_capacity);
        EXPECT_TRUE(arena.ok());
        return std::move(arena).value();
    }
};

TEST_F(ArenaFixture, FreeMergesWithBothNeighboursAndExactFitsRemoveTheRange) {
    GpuArena arena = make(100, 100);
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 5; ++i) {
        auto place = gpu_arena_alloc(arena, gl, nullptr, 0, 10);
        ASSERT_TRUE(place.ok());
        offsets.push_back(place->offset);
    }
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 10, 20, 30, 40}));
    gpu_arena_free(arena, 10, 10);
    gpu_arena_free(arena, 30, 10);
    EXPECT_EQ(arena.free, (std::vector<ArenaRange>{{10, 10}, {30, 10}, {50, 50}}));
    gpu_arena_free(arena, 20, 10);  // between two free neighbours: all three become one
    EXPECT_EQ(arena.free, (std::vector<ArenaRange>{{10, 30}, {50, 50}}));
    gpu_arena_free(arena, 40, 10);
    EXPECT_EQ(arena.free, (std::vector<ArenaRange>{{10, 90}}));

    // First fit takes the lowest range that holds the count; an exact fit removes it.
    auto exact = gpu_arena_alloc(arena, gl, nullptr, 0, 90);
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact->offset, 10u);
    EXPECT_TRUE(arena.free.empty());
    auto none = gpu_arena_alloc(arena, gl, nullptr, 0, 0);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->offset, 0u);
    EXPECT_FALSE(none->grew);
}

TEST_F(ArenaFixture, GrowthSizesFollowTheDoublingRule) {
    struct Case {
        uint32_t ask;
        uint32_t expect_capacity;
    };
    for (const Case c : {Case{1'100'000, 2'148'576}, Case{10, 2'097'152}}) {
        GpuArena arena = make(kArenaStartCapacity, UINT32_MAX);
        ASSERT_TRUE(gpu_arena_alloc(arena, gl, nullptr, 0, kArenaStartCapacity).ok());  // full
        auto place = gpu_arena_alloc(arena, gl, nullptr, 0, c.ask);
        ASSERT_TRUE(place.ok());
        EXPECT_TRUE(place->grew);
        EXPECT_EQ(place->offset, kArenaStartCapacity);
        EXPECT_EQ(arena.capacity, c.expect_capacity) << c.ask;
        EXPECT_EQ(fake.buffers.at(arena.buffer).size(), size_t{c.expect_capacity} * 16);
    }
}

TEST_F(ArenaFixture, GrowthKeepsContentsAtTheirOffsetsAndJoinsTheFreeTail) {
    GpuArena arena = make(8, 1000);
    const auto first = words_for(6, 1000);
    ASSERT_TRUE(gpu_arena_alloc(arena, gl, first.data(), first.size(), 6).ok());
    const GLuint old_buffer = arena.buffer;
    // Two free at the tail, five asked: the tail joins the new space.
    const auto second = words_for(5, 5000);
    auto place = gpu_arena_alloc(arena, gl, second.data(), second.size(), 5);
    ASSERT_TRUE(place.ok());
    EXPECT_TRUE(place->grew);
    EXPECT_EQ(place->offset, 6u);
    EXPECT_EQ(arena.capacity, 16u);
    EXPECT_EQ(arena.free, (std::vector<ArenaRange>{{11, 5}}));
    EXPECT_EQ(fake.buffers.count(old_buffer), 0u) << "the old buffer is deleted";
    EXPECT_EQ(word_at(fake, arena, 0), 1000u);
    EXPECT_EQ(word_at(fake, arena, 23), 1023u);
    EXPECT_EQ(word_at(fake, arena, 24), 5000u);
    EXPECT_EQ(word_at(fake, arena, 43), 5019u);
}

TEST_F(ArenaFixture, GrowthStopsAtTheLimitAndIsRefusedBeyondIt) {
    GpuArena arena = make(8, 20);
    ASSERT_TRUE(gpu_arena_alloc(arena, gl, nullptr, 0, 8).ok());
    // Doubling would give 16, the limit allows 20: 12 more fit only at the limit.
    auto at_limit = gpu_arena_alloc(arena, gl, nullptr, 0, 12);
    ASSERT_TRUE(at_limit.ok());
    EXPECT_EQ(arena.capacity, 20u);
    const GLuint buffer = arena.buffer;
    const auto free_before = arena.free;
    auto refused = gpu_arena_alloc(arena, gl, nullptr, 0, 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.starts_with("geometrie past niet")) << refused.error().message;
    EXPECT_EQ(arena.buffer, buffer);
    EXPECT_EQ(arena.capacity, 20u);
    EXPECT_EQ(arena.free, free_before);
}

TEST_F(ArenaFixture, ADriverThatRefusesTheLargerBufferLeavesTheOldArenaWhole) {
    GpuArena arena = make(8, 1000);
    const auto first = words_for(8, 7);
    ASSERT_TRUE(gpu_arena_alloc(arena, gl, first.data(), first.size(), 8).ok());
    const GLuint buffer = arena.buffer;
    fake.pending_error = 0x0502;  // an older error must not be taken for the growth's
    fake.refuse_above = 8 * 16;
    auto refused = gpu_arena_alloc(arena, gl, nullptr, 0, 4);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.starts_with("geen GPU-geheugen")) << refused.error().message;
    EXPECT_EQ(arena.buffer, buffer);
    EXPECT_EQ(arena.capacity, 8u);
    EXPECT_TRUE(arena.free.empty());
    EXPECT_EQ(fake.buffers.size(), 1u) << "the refused buffer is deleted again";
    EXPECT_EQ(word_at(fake, arena, 31), 38u);
    // Once the driver has room again the same request succeeds.
    fake.refuse_above = UINT64_MAX;
    EXPECT_TRUE(gpu_arena_alloc(arena, gl, nullptr, 0, 4).ok());
}

TEST_F(ArenaFixture, StorageLimitComesFromTheDriverInElements) {
    fake.storage_block_limit = 128 << 20;
    EXPECT_EQ(gpu_arena_storage_limit(gl, 16), 8u << 20);
    fake.storage_block_limit = 0;  // a failed query: the start size stays allowed
    EXPECT_EQ(gpu_arena_storage_limit(gl, 16), kArenaStartCapacity);
    fake.storage_block_limit = INT32_MAX;
    EXPECT_EQ(gpu_arena_storage_limit(gl, 16), uint32_t(INT32_MAX) / 16);
}

}  // namespace
