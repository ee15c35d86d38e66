/*
 * Feeds hand-built light packets to a world of 3 by 3 chunks and checks three things: which
 * sections change, which mesh jobs are queued, and what a broken packet leaves behind. The steps
 * share one world and one job queue, so each drain also empties the queue for the check after it.
 */
#include <gtest/gtest.h>

#include "chunk_body_writer.h"
#include "world/light_update.h"
#include "world_fixture.h"

namespace {
namespace light_update_test {

using namespace world_fixture;
using chunk_writer::Bytes;

// The column position comes first as two varints, then the light data.
Bytes light_update_body(int32_t x, int32_t z, const chunk_writer::LightSpec& spec) {
    Bytes body;
    chunk_writer::varint(body, x);
    chunk_writer::varint(body, z);
    chunk_writer::write_light(body, spec);
    return body;
}

TEST(LightUpdate, ReplacesOnlyTheMarkedSectionAndQueuesTheColumn) {
    TestWorld t = test_world();
    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t z = -1; z <= 1; ++z) {
            Chunk chunk = chunk_of(x, z, -4, 24);
            chunk.light.resize(24);
            // Two light levels share a byte, so 0x88 means level 8 in both halves.
            for (SectionLight& light : chunk.light) light.sky.assign(kLightBytes, 0x88);
            world_insert_chunk(t.world, std::move(chunk));
        }
    // The last insert already queued the centre: that job holds the column.
    std::vector<MeshJob> held = drain(t.jobs);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(held[0].x, 0);

    chunk_writer::LightSpec spec;
    spec.sky_mask = {0b1000};  // bit 3: section index 2
    spec.sky = {Bytes(kLightBytes, 0xff)};
    ASSERT_TRUE(world_apply_light_update(t.world, light_update_body(0, 0, spec)).ok());
    // Sky light is the high half of the result. The column starts at y -64, so section index 2
    // covers -32 to -17; the reads at -48 and -16 check its neighbours.
    EXPECT_EQ(world_get_light(t.world, 0, -32, 0), 0xF0);
    EXPECT_EQ(world_get_light(t.world, 0, -48, 0), 0x80);
    EXPECT_EQ(world_get_light(t.world, 0, -16, 0), 0x80);
    // The job's copy keeps the old light.
    EXPECT_EQ(held[0].centre->light[2].sky, Bytes(kLightBytes, 0x88));
    std::vector<MeshJob> jobs = drain(t.jobs);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].x, 0);
    EXPECT_EQ(jobs[0].z, 0);

    // Not loaded: ignored, success, nothing queued.
    EXPECT_TRUE(world_apply_light_update(t.world, light_update_body(7, 7, spec)).ok());
    EXPECT_TRUE(drain(t.jobs).empty());

    // An error after the sky arrays keeps them and queues nothing.
    spec.sky_mask = {0b10};
    spec.sky = {Bytes(kLightBytes, 0x11)};
    Bytes cut = light_update_body(0, 0, spec);
    // Dropping the last byte cuts the body after the sky arrays.
    cut.pop_back();
    const auto failed = world_apply_light_update(t.world, cut);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "pakket is korter dan verwacht");
    EXPECT_EQ(world_get_light(t.world, 0, -64, 0), 0x10);
    EXPECT_TRUE(drain(t.jobs).empty());

    // The byte 0x80 announces another varint byte that does not follow, so even x cannot be read.
    const auto no_position = world_apply_light_update(t.world, Bytes{0x80});
    ASSERT_FALSE(no_position.ok());
    EXPECT_EQ(no_position.error().message, "pakket is korter dan verwacht");
}

}  // namespace light_update_test
}  // namespace
