// The 20 Hz tick driven by a clock the test moves: how many ticks a frame runs, and
// the serverbound reports those ticks send, read back from a real loopback socket.
// Also the mesh intake's time budget against a clock that each upload advances.
#include <gtest/gtest.h>

#include "client/game_tick.h"
#include "client/mesh_intake.h"
#include "client/game_fixture.h"
#include "net/play_send_rig.h"

namespace {

using play_send_rig::SenderRig;

constexpr uint64_t kMilli = 1'000'000;

TEST(GameTick, FrameTimeToTicks) {
    struct Case {
        bool spawned;
        uint64_t frame_nanos;
        uint32_t ticks;
        float partial;
    };
    const Case cases[] = {
        {true, 2000 * kMilli, 2, 0.0f},  // a long frame advances 0.1 s at most
        {true, 50 * kMilli, 1, 0.0f},
        {true, 75 * kMilli, 1, 0.5f},
        {false, 2000 * kMilli, 0, 0.0f},  // nothing ticks before the spawn
    };
    for (const Case& c : cases) {
        GameFixture f;
        f.game.spawned = c.spawned;
        FrameTiming timing;
        FrameStats stats = frame_stats_new();
        timing.previous_instant = 1000 * kMilli;
        EXPECT_EQ(tick_frame_step(f.game, timing, stats, 1000 * kMilli + c.frame_nanos), c.ticks);
        EXPECT_NEAR(timing.partial_tick, c.partial, 1e-4);
    }
}

std::vector<int32_t> ids(const std::vector<ReceivedPacket>& packets) {
    std::vector<int32_t> out;
    for (const ReceivedPacket& p : packets) out.push_back(p.id);
    return out;
}

struct TickRig {
    GameFixture f;
    SenderRig rig = SenderRig::make();
    TickRig() {
        f.game.play_sender = rig.handles;
        f.game.spawned = true;
        f.game.report.first_report = 2;
        f.game.player.x = 8.5, f.game.player.y = 65, f.game.player.z = 8.5;
        f.game.yaw = 90;
    }
    std::vector<int32_t> tick() {
        game_tick(f.game);
        return ids(rig.sent());
    }
};

TEST(GameTick, StandingStillReportsPositionEveryTwentyTicksAndTurningOnlyRotation) {
    TickRig t;
    const std::vector<ReceivedPacket> first = [&] {
        game_tick(t.f.game);
        return t.rig.sent();
    }();
    ASSERT_EQ(ids(first), (std::vector<int32_t>{43, 31, 13}));
    EXPECT_EQ(first[0].body, (std::vector<uint8_t>{0}));
    EXPECT_EQ(play_send_rig::to_hex(first[1].body),
              "4021000000000000" "4050400000000000" "4021000000000000" "42b40000" "00000000" "00");
    for (int tick = 2; tick <= 20; ++tick) ASSERT_EQ(t.tick(), (std::vector<int32_t>{13})) << tick;
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{30, 13}));  // 20 ticks since the last position
    t.f.game.yaw = 91;
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{32, 13}));
    t.f.game.player.on_ground = true;
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{33, 13}));  // the flags alone changed
    // Held keys change the input flags once.
    t.f.game.mouse_grabbed = true;
    t.f.game.input.held_keys[movement_key::kW] = true;
    movement_input_step(t.f.game, *t.f.game.server_rules, *t.f.game.screens);
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{43, 13}));
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{13}));
}

TEST(GameTick, WaitingServerPositionHoldsBackTheMovementButNotTheTickEnd) {
    TickRig t;
    t.rig.handles.pending_teleports->store(1);
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{43, 13}));
    t.rig.handles.pending_teleports->store(0);
    // The report state moved on as if the first report had gone out.
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{13}));
}

TEST(GameTick, SprintChangeWaitsForTheEntityId) {
    TickRig t;
    t.tick();
    t.f.game.player.sprinting = true;
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{13}));  // no id yet: nothing to send it with
    t.f.game.entities.local_player_id = 17;
    const std::vector<ReceivedPacket> sent = [&] {
        game_tick(t.f.game);
        return t.rig.sent();
    }();
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{42, 13}));
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{17, 1, 0}));
    EXPECT_EQ(t.tick(), (std::vector<int32_t>{13}));
}

TEST(GameTick, WithoutAConnectionTheTickRunsSilently) {
    GameFixture f;
    f.game.spawned = true;
    f.game.report.first_report = 2;
    f.game.hurt_time = 2;
    f.game.sky_flash_ticks = 1;
    game_tick(f.game);
    EXPECT_EQ(f.game.hurt_time, 1);
    EXPECT_EQ(f.game.sky_flash_ticks, 0);
    EXPECT_EQ(f.game.report.first_report, 0);
}

TEST(MeshIntake, TwoMillisecondBudgetCheckedAfterEachUpload) {
    struct Case {
        size_t waiting;
        uint64_t upload_nanos;
        uint32_t uploaded;
    };
    const Case cases[] = {
        {10, kMilli / 2, 5},  // the fifth upload crosses 2 ms
        {3, 5 * kMilli, 1},   // one slow upload still completes
        {0, kMilli, 0},
        {3, 0, 3},
    };
    for (const Case& c : cases) {
        uint64_t now = 0;
        std::vector<ChunkMesh> queue(c.waiting);
        for (size_t i = 0; i < queue.size(); ++i) queue[i].chunk_x = int32_t(i);
        size_t next = 0;
        MeshResultSource source = [&]() -> std::optional<ChunkMesh> {
            if (next == queue.size()) return std::nullopt;
            return std::move(queue[next++]);
        };
        RecordingSink sink;
        sink.on_upload = [&] { now += c.upload_nanos; };
        EXPECT_EQ(mesh_intake_step(source, sink, [&] { return now; }), c.uploaded);
        ASSERT_EQ(sink.uploads.size(), c.uploaded);
        for (uint32_t i = 0; i < c.uploaded; ++i) EXPECT_EQ(sink.uploads[i].first, int32_t(i));
        EXPECT_EQ(next, size_t(c.uploaded));  // the rest wait in order
    }
}

}  // namespace
