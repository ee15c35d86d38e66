/*
 * Replays attack presses, ticks and releases against a small fixed world and compares the digging
 * actions that come out, step by step. The mining state carries the target, progress and repeat
 * delay from one call to the next, so the order of the steps decides the result. Block hardness
 * and tool speed come from short text tables that make the progress per tick easy to work out.
 * Separate tests look at the state fields after a finish and at the progress formula for single
 * cells.
 */
#include "world/mining.h"

#include "hand_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace mining_test {

using namespace hand_world;
using Code = DiggingCode;

// Blocks and items whose progress per tick is easy to follow: the pick takes stone in
// 6 ticks, the hand never gets far, torches break at once, and the exact tool makes
// exactly 1 per tick on obsidian.
GamedataTables mining_tables() {
    GamedataTables tables;
    tables.blocks = gamedata_parse_blocks(
        "stone\t1.5\t1\tstone\t1.0\t1.0\t0.6\t1.0\t1.0\n"
        "torch\t0.0\t0\twood\t1.0\t1.0\t0.6\t1.0\t1.0\n"
        "obsidian\t1.0\t0\tstone\t1.0\t1.0\t0.6\t1.0\t1.0\n");
    // The pick has speed 1.0 in general and 8.0 for blocks tagged rock. On stone of hardness 1.5
    // that is 8 / 1.5 / 30, about 0.178 per tick: five ticks reach 0.89 and the sixth passes 1.
    // The exact tool gives 30 / 1.0 / 30 = 1 on obsidian.
    tables.items = gamedata_parse_items(
        "pick\t10\t1\tcommon\t1.0;#rock=8.0/1\n"
        "exact\t10\t1\tcommon\t30.0\n"
        "stick\t0\t64\tcommon\n");
    // Connects the #rock rule of the pick to stone; without this entry the pick would have no fast
    // blocks.
    tables.tags["rock"] = {"stone"};
    return tables;
}

constexpr BlockPosition kStone{0, 64, 0};
constexpr BlockPosition kObsidian{5, 64, 0};
// Torches stand at x 10 and up, clear of the stone at 0 and the obsidian at 5.
BlockPosition torch(int32_t i) { return {10 + i, 64, 0}; }

// One step of a sequence: a press or a tick, with the target and the held item.
struct Step {
    // Press goes to the press handler. Tick and Release both go to mining_tick, with the button
    // held or not.
    enum Kind { Press, Tick, Release } kind;
    std::optional<MiningTarget> target;
    std::optional<std::string> item;  // none: empty hand
    // The complete list of actions for this step, in order; an empty list means the step must stay
    // silent.
    std::vector<DiggingAction> expected;
};

struct Sequence {
    std::string what;
    bool creative;
    std::vector<Step> steps;
    float progress_after;  // progress once every step ran
};

uint32_t item_id(const std::optional<std::string>& item) {
    // The number has no meaning beyond telling items apart: the same name gives the same id within
    // a run, and an empty hand gives 0. The case that switches items needs pick and stick to have
    // different ids.
    return item ? static_cast<uint32_t>(std::hash<std::string>{}(*item) & 0xffff) : 0;
}

MiningTarget at(BlockPosition cell, Direction face = Direction::Up) { return {cell, face}; }
DiggingAction act(Code code, BlockPosition cell, Direction face = Direction::Up) { return {code, cell, face}; }

std::vector<Step> ticks(int n, std::optional<MiningTarget> target, std::optional<std::string> item) {
    // These ticks expect no actions, so a finish that comes a tick early fails at that step.
    return std::vector<Step>(static_cast<size_t>(n), Step{Step::Tick, target, item, {}});
}

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    // Joins the parts in order, so single steps and runs of quiet ticks can be mixed in one
    // sequence.
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(Mining, ActionSequences) {
    const GamedataTables tables = mining_tables();
    const BlockStateTable blocks = table();
    HandWorld world;
    // Nothing in this test removes a block, so the stone is still there after a Finish. That is
    // how the first sequence can start on the same cell again.
    world.set(kStone.x, kStone.y, kStone.z, Stone);
    world.set(kObsidian.x, kObsidian.y, kObsidian.z, Obsidian);
    for (int i = 0; i < 3; ++i) world.set(torch(i).x, torch(i).y, torch(i).z, Torch);
    const std::string pick = "pick";

    // A press sends Start without adding progress, unless a single tick's worth is already enough
    // to break the block; then Finish follows in the same call. In the face change case the three
    // ticks after the press all count, including the one that reports the new face, so the
    // progress ends at 3 x 0.178 = 0.533. A press also ignores a running repeat delay, which the
    // torch and creative cases show.
    const std::vector<Sequence> sequences = {
        {"start, five ticks, finish on the sixth", false,
         join({{{Step::Press, at(kStone), pick, {act(Code::Start, kStone)}}},
               ticks(5, at(kStone), pick),
               {{Step::Tick, at(kStone), pick, {act(Code::Finish, kStone)}}},
               // the repeat delay: five quiet ticks before the same cell starts again
               ticks(5, at(kStone), pick),
               {{Step::Tick, at(kStone), pick, {act(Code::Start, kStone)}}}}),
         0.0f},
        {"release aborts the block in progress", false,
         join({{{Step::Press, at(kStone), std::nullopt, {act(Code::Start, kStone)}}},
               ticks(3, at(kStone), std::nullopt),
               {{Step::Release, at(kStone), std::nullopt, {act(Code::Abort, kStone)}}},
               {{Step::Release, at(kStone), std::nullopt, {}}}}),
         0.0f},
        {"looking away aborts", false,
         {{Step::Press, at(kStone), pick, {act(Code::Start, kStone)}},
          {Step::Tick, std::nullopt, pick, {act(Code::Abort, kStone)}},
          {Step::Tick, std::nullopt, pick, {}}},
         0.0f},
        {"another face of the same block keeps the progress", false,
         {{Step::Press, at(kStone), pick, {act(Code::Start, kStone)}},
          {Step::Tick, at(kStone), pick, {}},
          {Step::Tick, at(kStone, Direction::North), pick, {act(Code::FaceChange, kStone, Direction::North)}},
          {Step::Tick, at(kStone, Direction::North), pick, {}}},
         3 * (8.0f / 1.5f / 30)},
        {"another block aborts and starts there", false,
         {{Step::Press, at(kStone), std::nullopt, {act(Code::Start, kStone)}},
          {Step::Tick, at(kObsidian), std::nullopt, {act(Code::Abort, kStone), act(Code::Start, kObsidian)}}},
         0.0f},
        {"switching the held item starts over", false,
         {{Step::Press, at(kStone), pick, {act(Code::Start, kStone)}},
          {Step::Tick, at(kStone), pick, {}},
          {Step::Tick, at(kStone), std::string("stick"), {act(Code::Abort, kStone), act(Code::Start, kStone)}}},
         0.0f},
        {"a row of torches: one every 6 ticks, a press breaks the next at once", false,
         join({{{Step::Press, at(torch(0)), std::nullopt, {act(Code::Start, torch(0)), act(Code::Finish, torch(0))}}},
               ticks(5, at(torch(1)), std::nullopt),
               {{Step::Tick, at(torch(1)), std::nullopt, {act(Code::Start, torch(1)), act(Code::Finish, torch(1))}}},
               ticks(2, at(torch(2)), std::nullopt),
               {{Step::Press, at(torch(2)), std::nullopt, {act(Code::Start, torch(2)), act(Code::Finish, torch(2))}}}}),
         0.0f},
        {"progress of exactly 1 finishes on the start", false,
         {{Step::Press, at(kObsidian), std::string("exact"), {act(Code::Start, kObsidian), act(Code::Finish, kObsidian)}}},
         0.0f},
        {"creative: a start per block, 5 ticks apart", true,
         join({{{Step::Press, at(kStone), std::nullopt, {act(Code::Start, kStone)}}},
               ticks(5, at(kObsidian), std::nullopt),
               {{Step::Tick, at(kObsidian), std::nullopt, {act(Code::Start, kObsidian)}}},
               {{Step::Press, at(kStone), std::nullopt, {act(Code::Start, kStone)}}}}),
         0.0f},
    };

    for (const Sequence& sequence : sequences) {
        // A fresh state per sequence, so that progress or delay left by one cannot leak into the
        // next.
        MiningState state;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            MiningContext context{&world, &blocks, &tables, std::nullopt, true, false, {}};
            // The held item goes in twice: by name in the context, and as a presence flag with an
            // id in HeldItem. Both come from the same step, so they change together.
            if (step.item) context.held_item = *step.item;
            const HeldItem held{step.item.has_value(), item_id(step.item)};
            std::vector<DiggingAction> actions;
            if (step.kind == Step::Press)
                mining_on_attack_press(state, step.target, held, sequence.creative, context, actions);
            else
                mining_tick(state, step.kind == Step::Tick, step.target, held, sequence.creative, context, actions);
            EXPECT_EQ(actions, step.expected) << sequence.what << ", step " << i;
        }
        // Progress is back at 0 after a finish or an abort, and a new Start begins at 0 as well.
        EXPECT_NEAR(state.progress, sequence.progress_after, 1e-6f) << sequence.what;
    }
}

TEST(Mining, StateAfterFinishAbortAndRelease) {
    const GamedataTables tables = mining_tables();
    const BlockStateTable blocks = table();
    HandWorld world;
    world.set(kStone.x, kStone.y, kStone.z, Stone);
    const MiningContext pick{&world, &blocks, &tables, "pick", true, false, {}};
    MiningState state;
    std::vector<DiggingAction> actions;
    mining_on_attack_press(state, at(kStone), {true, 1}, false, pick, actions);
    EXPECT_TRUE(state.active);
    // Six ticks at 0.178 pass 1 on the last one, so the loop ends exactly on the finish, with the
    // delay just set and not yet counted down.
    for (int i = 0; i < 6; ++i) mining_tick(state, true, at(kStone), {true, 1}, false, pick, actions);
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.delay, kMiningRepeatDelay);
    // The button is still held but there is no target, so the delay does not count down on this
    // tick.
    mining_tick(state, true, std::nullopt, {true, 1}, false, pick, actions);
    EXPECT_EQ(state.delay, kMiningRepeatDelay);  // no target keeps the delay
    mining_tick(state, false, at(kStone), {true, 1}, false, pick, actions);
    EXPECT_EQ(state.delay, 0);  // releasing clears it
}

TEST(Mining, BreakProgressOfACell) {
    const GamedataTables tables = mining_tables();
    const BlockStateTable blocks = table();
    HandWorld world;
    world.set(kStone.x, kStone.y, kStone.z, Stone);
    world.set(1, 64, 0, Torch);
    world.unloaded.insert({2, 64, 0});
    // Same pick and stone as before, but with both flags reversed and a factor of 0.2. Together
    // they bring 0.178 per tick down to 1/25 of that, about 0.0071.
    MiningContext context{&world, &blocks, &tables, "pick", false, true, {0, 1, 0.2f}};
    EXPECT_NEAR(mining_break_progress(context, kStone), 8.0f * 0.2f / 5 / 1.5f / 30, 1e-7f);
    // Hardness 0 gives a full 1.0 at once, even under these slowing conditions.
    EXPECT_EQ(mining_break_progress(context, {1, 64, 0}), 1.0f);
    EXPECT_EQ(mining_break_progress(context, {2, 64, 0}), 0.0f);  // unloaded: air, not in the table
    // The null check has to come before the block lookup: even the torch, which broke at once
    // above, gives 0 without tables.
    context.tables = nullptr;  // tables not installed: nothing breaks
    EXPECT_EQ(mining_break_progress(context, kStone), 0.0f);
    EXPECT_EQ(mining_break_progress(context, {1, 64, 0}), 0.0f);
}

}  // namespace mining_test
}  // namespace
