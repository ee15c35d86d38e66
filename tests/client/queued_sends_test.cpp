// The digging actions a frame queued, as they reach the server and the local world:
// sequence numbers, the hit and break sounds, the break prediction and its settling
// by the server's acknowledgement.
#include <gtest/gtest.h>

#include "client/block_sound.h"
#include "client/tick_contexts.h"
#include "client/world_input_fixture.h"

namespace {
namespace queued_sends_test {

using namespace world_input;
using play_send_rig::to_hex;

constexpr const char* kTargetPacked = "0000008000000041";  // (2, 65, 0)

std::string event_of(uint16_t state, BlockSoundKind kind) {
    return block_sound(&gamedata(), *block_table(), state, kind).value().event;
}

GameMessage ack(int32_t sequence) { return GameMessage{GameMessage::BlockChangeAck{sequence}}; }

void feed_session(WorldInput& w, GameMessage message) { apply_game_message(w.f.game, std::move(message)); }

// Instant breaking in survival: the start and the finish of the target's dirt in
// the same frame.
void break_dirt_in_one_batch(WorldInput& w) {
    w.put(kTarget, Dirt);
    w.f.game.digging_actions = {{DiggingCode::Start, kTarget, Direction::West},
                                {DiggingCode::Finish, kTarget, Direction::West}};
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
}

TEST(QueuedSends, StartAndFinishInOneBatchSendConsecutiveSequencesAndOnlyTheBreakSound) {
    WorldInput w;
    break_dirt_in_one_batch(w);
    const std::vector<ReceivedPacket> sent = w.sent();
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{41, 41}));
    EXPECT_EQ(to_hex(sent[0].body), std::string("00") + kTargetPacked + "04" + "01");
    EXPECT_EQ(to_hex(sent[1].body), std::string("03") + kTargetPacked + "04" + "02");
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].event, event_of(Dirt, BlockSoundKind::Break));
    EXPECT_EQ(w.sounds[0].position, (Vec3d{2.5, 65.5, 0.5}));
    EXPECT_EQ(w.sounds[0].category, sound_category::kBlocks);
    // Gone locally before the server says anything; the server's answer is awaited.
    EXPECT_EQ(w.at(kTarget), Air);
    ASSERT_EQ(w.f.game.block_predictions.count(kTarget), 1u);
    EXPECT_EQ(w.f.game.block_predictions[kTarget].sequence, 2u);
    EXPECT_EQ(w.f.game.block_predictions[kTarget].previous_state, Dirt);
    EXPECT_TRUE(w.f.game.digging_actions.empty());
}

TEST(QueuedSends, SurvivalStartAloneOnlyKnocksAndAbortAndFaceChangeCarryNoSequence) {
    WorldInput w;
    w.put(kTarget, Dirt);
    w.f.game.digging_actions = {{DiggingCode::Start, kTarget, Direction::West},
                                {DiggingCode::FaceChange, kTarget, Direction::Up},
                                {DiggingCode::Abort, kTarget, Direction::Up}};
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    const std::vector<ReceivedPacket> sent = w.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(to_hex(sent[1].body), std::string("01") + kTargetPacked + "01" + "00");
    EXPECT_EQ(to_hex(sent[2].body), std::string("02") + kTargetPacked + "01" + "00");
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].event, event_of(Dirt, BlockSoundKind::Hit));
    EXPECT_EQ(w.at(kTarget), Dirt);
    EXPECT_TRUE(w.f.game.block_predictions.empty());
    EXPECT_EQ(w.f.game.use_sequence, 1);
}

TEST(QueuedSends, CreativeStartPredictsAndASecondPredictionKeepsTheFirstPreviousState) {
    WorldInput w;
    w.f.game.game_mode = 1;
    w.put(kTarget, Dirt);
    w.f.game.digging_actions = {{DiggingCode::Start, kTarget, Direction::West}};
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    EXPECT_EQ(ids(w.sent()), (std::vector<int32_t>{41}));
    EXPECT_EQ(w.at(kTarget), Air);
    w.put(kTarget, Stone);  // something stands there again before the answer
    w.f.game.digging_actions = {{DiggingCode::Start, kTarget, Direction::West}};
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    EXPECT_EQ(w.at(kTarget), Air);
    EXPECT_EQ(w.f.game.block_predictions[kTarget].sequence, 2u);
    EXPECT_EQ(w.f.game.block_predictions[kTarget].previous_state, Dirt);
}

TEST(QueuedSends, WithoutAConnectionEverythingQueuedIsDroppedAndTheSequenceStays) {
    WorldInput w(false);
    w.put(kTarget, Dirt);
    w.f.game.digging_actions = {{DiggingCode::Start, kTarget, Direction::West},
                                {DiggingCode::Finish, kTarget, Direction::West}};
    w.f.game.creative_sends.push_back(CreativeSlotSend{36, item_stack_of(Stick, 1)});
    w.f.game.container_clicks.push_back(ContainerClick{});
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    EXPECT_EQ(w.f.game.use_sequence, 0);
    EXPECT_EQ(w.at(kTarget), Dirt);
    EXPECT_TRUE(w.sounds.empty());
    EXPECT_TRUE(w.f.game.creative_sends.empty());
    EXPECT_TRUE(w.f.game.container_clicks.empty());
}

TEST(QueuedSends, AcknowledgementSettlesPredictionsUpToItsSequence) {
    struct Case {
        int32_t ack;
        std::vector<uint32_t> kept;  // sequences still predicted
    };
    const Case cases[] = {
        {7, {8}},
        {6, {7, 8}},
        {2147483647, {}},
        {-1, {6, 7, 8}},
    };
    const BlockPosition seven{3, 65, 0}, eight{4, 65, 0}, unchanged{5, 65, 0};
    for (const Case& c : cases) {
        WorldInput w;
        // Both predicted cells show air; the server had stone at seven and dirt at
        // eight. The third prediction's stored state is what the world already shows.
        w.f.game.block_predictions[seven] = BlockPrediction{7, Stone};
        w.f.game.block_predictions[eight] = BlockPrediction{8, Dirt};
        w.f.game.block_predictions[unchanged] = BlockPrediction{6, Air};
        feed_session(w, ack(c.ack));
        std::vector<uint32_t> kept;
        for (const auto& [cell, prediction] : w.f.game.block_predictions) kept.push_back(prediction.sequence);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept) << c.ack;
        EXPECT_EQ(w.at(seven), c.ack >= 7 ? Stone : Air) << c.ack;
        EXPECT_EQ(w.at(eight), c.ack >= 8 ? Dirt : Air) << c.ack;
        EXPECT_EQ(w.at(unchanged), Air) << c.ack;
    }
}

TEST(QueuedSends, ServerChangeAtAPredictedCellWaitsForTheAcknowledgement) {
    WorldInput w;
    break_dirt_in_one_batch(w);
    // The server refuses: it sends the dirt back, then acknowledges.
    apply_game_message(w.f.game, GameMessage{GameMessage::BlocksChanged{{BlockChange{2, 65, 0, Dirt}}}});
    EXPECT_EQ(w.at(kTarget), Air);
    feed_session(w, ack(2));
    EXPECT_EQ(w.at(kTarget), Dirt);
    EXPECT_TRUE(w.f.game.block_predictions.empty());
}

// A dig at a cell whose column is not loaded predicts nothing: had it recorded air as
// the state to put back, the acknowledgement arriving after the column would erase the
// server's block.
TEST(QueuedSends, DigInAnUnloadedColumnLeavesTheServersBlockWhenTheColumnArrivesFirst) {
    WorldInput w;
    w.f.game.game_mode = 1;
    const BlockPosition far{40, 65, 40};  // column (2, 2), not loaded
    w.f.game.digging_actions = {{DiggingCode::Start, far, Direction::West}};
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    EXPECT_EQ(ids(w.sent()), (std::vector<int32_t>{41}));  // still sent
    EXPECT_TRUE(w.f.game.block_predictions.empty());
    EXPECT_TRUE(w.sounds.empty());
    Chunk chunk = world_fixture::chunk_of(2, 2, -4, 24);
    world_fixture::set_cell(chunk, far.x & 15, far.y, far.z & 15, Stone);
    apply_game_message(w.f.game, GameMessage{GameMessage::ChunkLoaded{std::move(chunk)}});
    feed_session(w, ack(1));
    EXPECT_EQ(w.at(far), Stone);
}

}  // namespace queued_sends_test
}  // namespace
