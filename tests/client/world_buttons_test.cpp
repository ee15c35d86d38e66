// The mouse buttons on the world: the right button's rules and sounds as tables, the
// packets each button sends in the order the server must see them, and the mining,
// use and swing the tick carries on while a button is held.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "client/item_use.h"
#include "client/game_drain.h"
#include "client/tick_contexts.h"
#include "client/world_input_fixture.h"

namespace {

using namespace world_input;
using play_send_rig::to_hex;

// Index into the held_keys array of the game input; the right-press table below sets this entry
// for its sneaking rows.
constexpr uint8_t kSneakKey = 16;

// The block's own name decides whether a click on it is taken by the block: iron_trapdoor and
// trapped_chest are not in block_names and still get their answers. The list tells which held
// names are blocks, and such an item is refused here because it only places.
TEST(ItemUse, RightClickRuleDecidesWhetherTheHeldItemIsUsedToo) {
    const std::vector<std::string> block_names = {"air", "stone", "cobblestone", "chest", "oak_door", "iron_door"};
    struct Case {
        const char* block;
        std::optional<std::string_view> held;
        // Lets an ordinary item past a block that would otherwise take the click: a stick at a
        // chest goes from refused to allowed. It does not help a block item, as the cobblestone
        // row at the chest shows.
        bool sneaking_with_item;
        bool allowed;
    };
    const Case cases[] = {
        {"iron_door", std::nullopt, false, false},  // nothing in the hand
        {"iron_door", "stick", false, true},        // only redstone opens it: not interactive
        {"iron_trapdoor", "stick", false, true},
        {"oak_door", "stick", false, false},
        {"oak_door", "stick", true, true},
        {"chest", "stick", false, false},
        {"chest", "stick", true, true},
        {"trapped_chest", "bread", false, false},
        {"potted_fern", "bread", false, false},
        {"candle_cake", "bread", false, false},
        {"crafting_table", "bread", false, false},
        {"stone", "cobblestone", false, false},  // a block item only places
        {"chest", "cobblestone", true, false},
        {"stone", "bow", false, true},
    };
    for (const Case& c : cases) {
        // The held name is passed on as an optional, so an empty hand reaches the rule as nullopt
        // and not as an empty string; the "-" is only for the failure text.
        EXPECT_EQ(item_use_allowed(block_names, c.block, c.held, c.sneaking_with_item), c.allowed)
            << c.block << " " << c.held.value_or("-") << " " << c.sneaking_with_item;
    }
}

// A start is decided by item, game mode and food level together. Bread at food 19 runs 32 ticks,
// at 20 it does not start, and at 20 in game mode 1 it does; golden_apple and chorus_fruit ignore
// the full bar.
TEST(ItemUse, UseDurationsAndTheFullFoodBar) {
    struct Case {
        const char* item;
        uint8_t game_mode;
        int32_t food;
        ItemUseKind kind;
        int32_t ticks;
    };
    const Case cases[] = {
        {"bow", 0, 20, ItemUseKind::Bow, 72000},
        {"crossbow", 0, 20, ItemUseKind::Hold, 28},
        {"honey_bottle", 0, 20, ItemUseKind::Drink, 40},
        {"bread", 0, 20, ItemUseKind::None, 0},  // full: not eaten
        {"bread", 0, 19, ItemUseKind::Eat, 32},
        {"bread", 1, 20, ItemUseKind::Eat, 32},  // creative eats at any level
        {"dried_kelp", 0, 20, ItemUseKind::None, 0},
        {"dried_kelp", 0, 5, ItemUseKind::Eat, 16},
        {"golden_apple", 0, 20, ItemUseKind::Eat, 32},
        {"chorus_fruit", 0, 20, ItemUseKind::Eat, 32},
        {"stick", 0, 10, ItemUseKind::None, 0},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh hand, because a start is ignored while another use runs and the
        // first row's bow would block the rest.
        HandState hand;
        item_use_start(hand, c.item, c.game_mode, c.food);
        EXPECT_EQ(hand.use_kind, c.kind) << c.item << " " << c.food;
        // The remaining ticks are compared only where a use began; a None row promises nothing
        // about the counter.
        if (c.kind != ItemUseKind::None) {
            EXPECT_EQ(hand.use_remaining, c.ticks) << c.item;
        }
    }
    // Neither a second item nor an empty hand passed to item_use_start may replace the running
    // bow. Ending a use is the work of the release and of the tick, not of another start.
    HandState running;
    item_use_start(running, "bow", 0, 20);
    item_use_start(running, "honey_bottle", 0, 20);  // a use already runs
    EXPECT_EQ(running.use_kind, ItemUseKind::Bow);
    item_use_start(running, std::nullopt, 0, 20);
    EXPECT_EQ(running.use_kind, ItemUseKind::Bow);
}

// `open` and `powered` describe the block before the click, so the sound is the opposite of the
// state: a door with open false gives the ".open" event. A button already powered gives none, nor
// do iron doors, which a hand cannot move.
TEST(ItemUse, BlockUseSoundNames) {
    struct Case {
        const char* block;
        bool open;
        bool powered;
        std::optional<std::string> event;
    };
    const Case cases[] = {
        {"oak_door", false, false, "block.wooden_door.open"},
        {"oak_door", true, false, "block.wooden_door.close"},
        {"iron_door", false, false, std::nullopt},
        {"iron_trapdoor", false, false, std::nullopt},
        {"cherry_trapdoor", false, false, "block.cherry_wood_trapdoor.open"},
        {"copper_door", false, false, "block.copper_door.open"},
        {"crimson_fence_gate", false, false, "block.nether_wood_fence_gate.open"},
        {"bamboo_fence_gate", true, false, "block.bamboo_wood_fence_gate.close"},
        {"oak_fence_gate", false, false, "block.fence_gate.open"},
        {"stone_button", false, false, "block.stone_button.click_on"},
        {"polished_blackstone_button", false, false, "block.stone_button.click_on"},
        {"oak_button", false, false, "block.wooden_button.click_on"},
        {"stone_button", false, true, std::nullopt},
        {"chest", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<BlockUseSound> sound = block_use_sound_name(c.block, c.open, c.powered);
        // Reduces the result to its event name, so that "no sound" and a wrong name are both
        // caught by one comparison.
        EXPECT_EQ(sound ? std::optional<std::string>(sound->event) : std::nullopt, c.event) << c.block;
        if (sound) {
            // Only buttons keep a fixed pitch; doors, trapdoors and gates vary theirs, which the
            // right-press test below checks on the queued sound.
            EXPECT_EQ(sound->pitch_fixed, std::string_view(c.block).ends_with("_button")) << c.block;
        }
    }
}

// One press runs the whole chain: aim, packets, item use, swing, click record and sound. In the
// packet lists 66 uses the block, 67 uses the item and 46 swings the arm. The order counts: the
// block is tried first, the item follows only if the rule allows it, and the swing comes last.
TEST(WorldButtons, RightPressPacketsUseAndSound) {
    struct Case {
        const char* name;
        std::optional<uint16_t> block;  // none: nothing in front, the ray meets nothing
        uint32_t held;
        bool sneaking;
        int32_t food;
        // Exact packet ids in sending order; an extra, absent or swapped packet fails the row.
        std::vector<int32_t> packets;
        ItemUseKind use;
        std::optional<std::string> sound;
    };
    const Case cases[] = {
        {"oak door", OakDoor, NoItem, false, 20, {66, 46}, ItemUseKind::None, "block.wooden_door.open"},
        {"open oak door", OakDoorOpen, NoItem, false, 20, {66, 46}, ItemUseKind::None, "block.wooden_door.close"},
        {"iron door", IronDoor, NoItem, false, 20, {66, 46}, ItemUseKind::None, std::nullopt},
        {"stick at chest", Chest, Stick, false, 20, {66, 46}, ItemUseKind::None, std::nullopt},
        {"stick at chest sneaking", Chest, Stick, true, 20, {66, 67, 46}, ItemUseKind::None, std::nullopt},
        {"cobblestone at stone", Stone, CobblestoneItem, false, 20, {66, 46}, ItemUseKind::None, std::nullopt},
        {"bow at stone", Stone, Bow, false, 20, {66, 67, 46}, ItemUseKind::Bow, std::nullopt},
        {"bow into the air", std::nullopt, Bow, false, 20, {67}, ItemUseKind::Bow, std::nullopt},
        {"bread when full", std::nullopt, Bread, false, 20, {67}, ItemUseKind::None, std::nullopt},
        {"golden apple when full", std::nullopt, GoldenApple, false, 20, {67}, ItemUseKind::Eat, std::nullopt},
        {"powered button", StoneButtonPowered, NoItem, false, 20, {66, 46}, ItemUseKind::None, std::nullopt},
        {"button", StoneButton, NoItem, false, 20, {66, 46}, ItemUseKind::None, "block.stone_button.click_on"},
    };
    for (const Case& c : cases) {
        // A new world for each row, so that sequence numbers, clicks, sounds and a running use do
        // not carry over.
        WorldInput w;
        GameState& game = w.f.game;
        if (c.block) w.put(kTarget, *c.block);
        if (c.held != NoItem) w.hold(c.held);
        game.input.held_keys[kSneakKey] = c.sneaking;
        game.server_hud->food = c.food;
        // Starting from 4 shows that the counter is advanced and not reset. Each 66 or 67 takes
        // one number and the swing takes none: a bow at stone sends both and ends at 6, a bow into
        // the air ends at 5.
        game.use_sequence = 4;
        world_right_press(world_interaction_of(game), 1000);
        const std::vector<ReceivedPacket> sent = w.sent();
        EXPECT_EQ(ids(sent), c.packets) << c.name;
        EXPECT_EQ(game.hand.use_kind, c.use) << c.name;
        // The arm swings when a block was hit, whatever the item did; a bow drawn into the air
        // starts a use without a swing.
        EXPECT_EQ(game.hand.swinging, c.block.has_value()) << c.name;
        EXPECT_EQ(game.use_sequence, 4 + static_cast<int32_t>(std::count(c.packets.begin(), c.packets.end(), 66) +
                                                             std::count(c.packets.begin(), c.packets.end(), 67)))
            << c.name;
        // Set by each press in the table, also where no item use begins, as with bread on a full
        // food bar. It is therefore not the same as hand.use_kind being active.
        EXPECT_TRUE(game.input.use_started) << c.name;
        // The time given to world_right_press is kept as it is, one entry for the press.
        EXPECT_EQ(game.right_clicks, (std::deque<uint64_t>{1000})) << c.name;
        // Any block hit opens the wait for a placed block's sound, even a door or a chest; what
        // the server answers decides whether something plays.
        EXPECT_EQ(game.place_sound_pending, c.block.has_value()) << c.name;
        // Must be an ASSERT, since the lines below read sounds[0] and would run past an empty
        // list.
        ASSERT_EQ(w.sounds.size(), c.sound ? 1u : 0u) << c.name;
        if (!c.sound) continue;
        EXPECT_EQ(w.sounds[0].event, *c.sound) << c.name;
        // The sound comes from the middle of the target cell: (2, 65, 0) plus half a block on each
        // axis.
        EXPECT_EQ(w.sounds[0].position, (Vec3d{2.5, 65.5, 0.5})) << c.name;
        EXPECT_EQ(w.sounds[0].category, sound_category::kBlocks);
        // The fixed pitch of a button is exactly 1; the other sounds draw theirs from 0.9 up to,
        // but not including, 1.
        if (c.block == StoneButton) {
            EXPECT_EQ(w.sounds[0].pitch, 1.0f);
        } else {
            EXPECT_GE(w.sounds[0].pitch, 0.9f) << c.name;
            EXPECT_LT(w.sounds[0].pitch, 1.0f) << c.name;
        }
    }
}

// Reads the body of packet 66 byte by byte, as two hex digits each, because a field of the wrong
// width or place would shift everything after it.
TEST(WorldButtons, UseOnBlockCarriesPositionFaceHitPointAndSequence) {
    WorldInput w;
    w.put(kTarget, OakDoor);
    w.f.game.use_sequence = 6;
    world_right_press(world_interaction_of(w.f.game), 0);
    const std::vector<ReceivedPacket> sent = w.sent();
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{66, 46}));
    // Main hand, (2, 65, 0), west (4), hit at x 0 and the eye height's fraction, no
    // inside and no border flags, sequence 7.
    const std::string body = to_hex(sent[0].body);
    // Hand, packed position and face are 1 + 8 + 1 bytes, so 20 digits. The position holds x in
    // the top 26 bits and y in the low 12: 2 << 38 is 0x8000000000, and 65 is 0x41.
    EXPECT_EQ(body.substr(0, 20), "00" "0000008000000041" "04");
    // The next four bytes are the hit's x within the block as a float; the west face lies at 0,
    // whose bytes are all zero.
    EXPECT_EQ(body.substr(20, 8), "00000000");
    // The last three bytes are the two flags and the sequence. The counter stood at 6 and is
    // advanced before sending, hence 07.
    EXPECT_EQ(body.substr(body.size() - 6), "000007");
    EXPECT_EQ(w.f.game.use_clicked_pos, kTarget);
    // The neighbour on the clicked face: west of (2, 65, 0) is (1, 65, 0), the cell where a placed
    // block appears and where the next test reports its change.
    EXPECT_EQ(w.f.game.use_adjacent_pos, (BlockPosition{1, 65, 0}));
}

// The press itself makes no placing sound. It opens a window, and the server's block change in the
// clicked neighbour cell plays the sound of the block that really arrived. The window closes at
// the first such change or after ten ticks, so later changes by others stay silent.
TEST(WorldButtons, PlaceSoundWindowPlaysTheServersNewBlockOnceOrClosesAfterTenTicks) {
    // Delivers a single block change the way a server message does, in the cell west of the
    // target.
    auto changed = [](GameState& game, uint16_t state) {
        apply_game_message(game, GameMessage{GameMessage::BlocksChanged{{BlockChange{1, 65, 0, state}}}});
    };
    WorldInput w;
    w.put(kTarget, Stone);
    w.hold(CobblestoneItem);
    world_right_press(world_interaction_of(w.f.game), 0);
    changed(w.f.game, Cobblestone);  // placed on the west face
    // Stone itself takes no sound from the click, so the one entry here comes from the change.
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0], (SoundRequest{"block.stone.place", Vec3d{1.5, 65.5, 0.5}, 1.0f, 0.8f,
                                         sound_category::kBlocks}));
    EXPECT_FALSE(w.f.game.place_sound_pending);
    changed(w.f.game, Dirt);  // the window has closed
    EXPECT_EQ(w.sounds.size(), 1u);

    WorldInput late;
    late.put(kTarget, Stone);
    late.hold(CobblestoneItem);
    world_right_press(world_interaction_of(late.f.game), 0);
    // With the flag left set the ticks would treat the button as held and repeat the use, which
    // could open the window anew and spoil the count.
    late.f.game.input.use_started = false;
    // Nine ticks leave the window open and the tenth closes it, so the limit is checked from both
    // sides.
    for (int tick = 0; tick < 9; ++tick) game_tick(late.f.game);
    EXPECT_TRUE(late.f.game.place_sound_pending);
    game_tick(late.f.game);
    EXPECT_FALSE(late.f.game.place_sound_pending);
    changed(late.f.game, Cobblestone);
    EXPECT_TRUE(late.sounds.empty());
}

// A release has something to tell only while an item use runs; the second release finds none and
// must send nothing.
TEST(WorldButtons, RightReleaseEndsTheUseAndTellsTheServer) {
    WorldInput w;
    w.hold(Bow);
    world_right_press(world_interaction_of(w.f.game), 0);
    ASSERT_EQ(w.f.game.hand.use_kind, ItemUseKind::Bow);
    (void)w.sent();
    world_right_release(world_interaction_of(w.f.game));
    const std::vector<ReceivedPacket> sent = w.sent();
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{41}));
    // Action 06 with position, face and sequence all zero: the packet is the same 41 that carries
    // digging, but here no block is meant. The sequence the press took is not repeated.
    EXPECT_EQ(to_hex(sent[0].body), "06" "0000000000000000" "00" "00");
    EXPECT_EQ(w.f.game.hand.use_kind, ItemUseKind::None);
    EXPECT_FALSE(w.f.game.input.use_started);
    world_right_release(world_interaction_of(w.f.game));  // a second release has no use to end
    EXPECT_TRUE(w.sent().empty());
}

// The button is never released, so the ticks alone repeat the press. The count starts at the
// press: the first repeat comes on tick 5, the next on tick 10.
TEST(WorldButtons, HoldingTheRightButtonRepeatsTheUseEveryFifthTick) {
    WorldInput w;
    w.put(kTarget, OakDoor);
    world_right_press(world_interaction_of(w.f.game), 0);
    // Reading also empties what was sent, so the press's own packet is gone before the ticks are
    // counted.
    EXPECT_EQ(ids(w.sent_only({66})), (std::vector<int32_t>{66}));
    std::vector<int> use_ticks;
    for (int tick = 1; tick <= 10; ++tick) {
        game_tick(w.f.game);
        if (!w.sent_only({66}).empty()) use_ticks.push_back(tick);
    }
    EXPECT_EQ(use_ticks, (std::vector<int>{5, 10}));
    // A running item use holds the repeat back.
    w.put(kTarget, Air);
    w.hold(Bow);
    // Ten more ticks have room for two repeats. The first starts the bow and sends 67; the second
    // finds the use running and is held back, so just one packet is expected.
    for (int tick = 0; tick < 10; ++tick) game_tick(w.f.game);
    EXPECT_EQ(w.f.game.hand.use_kind, ItemUseKind::Bow);
    EXPECT_EQ(ids(w.sent_only({67})), (std::vector<int32_t>{67}));
}

// Follows one dig from press to broken block. The press and the ticks queue their packets and
// input_flush_queued_sends sends them, so each step is flushed before its packets are read.
TEST(WorldButtons, LeftButtonHeldOnDirtBreaksItAfterTheMiningTicks) {
    WorldInput w;
    w.put(kTarget, Dirt);
    world_left_press(w.f.game, 500);
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    std::vector<ReceivedPacket> sent = w.sent_only({41, 46});
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{46, 41}));
    // Action 00 starts the dig, with the same packed position as in a use, face 04 for west, and
    // sequence 01.
    EXPECT_EQ(to_hex(sent[1].body), "00" "0000008000000041" "04" "01");
    EXPECT_EQ(w.f.game.left_clicks, (std::deque<uint64_t>{500}));
    // One swing per tick while the dirt breaks, then the finish with the next sequence.
    const WorldBlocks world(w.f.game.world);
    // Taken from the same mining context the game builds, so the expected rate and the dig below
    // rest on the same player, tool and block.
    const float per_tick = mining_break_progress(game_mining_context(world_interaction_of(w.f.game), world), kTarget);
    ASSERT_GT(per_tick, 0.0f);
    int ticks = 0;
    for (; ticks < 100; ++ticks) {
        game_tick(w.f.game);
        input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
        sent = w.sent_only({41, 46});
        // The finish is the first tick with two packets. Leaving here skips the ++, so `ticks`
        // counts only the ticks before it.
        if (sent.size() == 2) break;
        ASSERT_EQ(ids(sent), (std::vector<int32_t>{46})) << ticks;
        // The block must stand until the finish; the client does not remove it early.
        EXPECT_EQ(w.at(kTarget), Dirt);
    }
    // Dirt by hand on the ground breaks 1/15 a tick; fifteen single-precision steps
    // sum to just below 1, so the sixteenth tick finishes.
    EXPECT_FLOAT_EQ(per_tick, 1.0f / 15.0f);
    // Fifteen ticks passed the loop in full and the one that broke out is the sixteenth. If no
    // finish came, this would read 101.
    EXPECT_EQ(ticks + 1, 16);
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{46, 41}));
    // The finish carries action 03 and the next sequence, 02, for the same cell and face.
    EXPECT_EQ(to_hex(sent[1].body), "03" "0000008000000041" "04" "02");
    EXPECT_EQ(w.at(kTarget), Air);  // before any word from the server
    // The button still held on the empty cell swings no more.
    game_tick(w.f.game);
    EXPECT_TRUE(w.sent_only({41, 46}).empty());
}

// Aim and slowing in water follow what the last frame showed, not the player's newest state, so
// that a tick acts on the block the user saw under the crosshair.
TEST(WorldButtons, TheTickAimsFromTheEyesAndTheWaterTheLastFrameShowed) {
    WorldInput w;
    w.put(kTarget, Dirt);
    // The player has moved off since the frame (into a column not loaded, where it
    // stays); the tick still aims at what the frame showed under the crosshair.
    w.f.game.player.x = w.f.game.player.prev_x = -40.5;
    game_tick(w.f.game);
    EXPECT_TRUE(w.f.game.crosshair.block_hit);
    EXPECT_EQ(w.f.game.crosshair.cell, kTarget);
    // Stands for a new frame: from here the aim uses the moved player, and the next tick loses the
    // block.
    w.shown();
    game_tick(w.f.game);
    EXPECT_FALSE(w.f.game.crosshair.block_hit);

    // A server's placement moves the eyes at once, before a frame shows it.
    apply_game_message(w.f.game, GameMessage{GameMessage::PlayerPosition{0.5, 64, 0.5, 270, 0}});
    // Asked for directly, with neither a tick nor a frame in between. From x 0.5, yaw 270 looks
    // along +x, towards the target at x 2.
    EXPECT_EQ(game_crosshair_target(world_interaction_of(w.f.game), false).cell, kTarget);

    // Digging slows where the camera was under water, whatever the tick says of the eyes.
    const WorldBlocks world(w.f.game.world);
    w.f.game.player.on_ground = true;
    // The two flags are set against each other in both readings, so only the one that counts can
    // explain the result: the eyes in water leave the rate at 1/15, the camera in fluid cuts it to
    // a fifth, 1/75.
    w.f.game.player.eye_in_water = true;
    const float dry = mining_break_progress(game_mining_context(world_interaction_of(w.f.game), world), kTarget);
    w.f.game.camera.in_fluid = true;
    w.f.game.player.eye_in_water = false;
    const float wet = mining_break_progress(game_mining_context(world_interaction_of(w.f.game), world), kTarget);
    EXPECT_FLOAT_EQ(dry, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(wet, dry * 0.2f);
}

// In game mode 1 the press needs no mining ticks: after a single flush the stone is gone, and
// action 00 is the only dig packet, with no finish after it.
TEST(WorldButtons, LeftPressInCreativeRemovesTheBlockWithOneStart) {
    WorldInput w;
    w.f.game.game_mode = 1;
    w.put(kTarget, Stone);
    world_left_press(w.f.game, 0);
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    const std::vector<ReceivedPacket> sent = w.sent();
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{46, 41}));
    EXPECT_EQ(to_hex(sent[1].body), "00" "0000008000000041" "04" "01");
    EXPECT_EQ(w.at(kTarget), Air);
}

// The click that takes the mouse back must not also hit the world. attack_held has to stay false
// too, or the following ticks would start digging.
TEST(WorldButtons, LeftPressWithTheMouseReleasedOnlyGrabsIt) {
    WorldInput w;
    w.put(kTarget, Dirt);
    bool grabbed = false;
    w.f.game.mouse_grabbed = false;
    w.f.game.grab_mouse = [&grabbed](bool grab) { grabbed = grab; };
    world_left_press(w.f.game, 0);
    input_flush_queued_sends(w.f.game, w.f.game, block_effects_of(w.f.game));
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(w.sent().empty());
    EXPECT_FALSE(w.f.game.input.attack_held);
}

// The pick looks for the item in the hotbar first and selects its slot; only when it is absent
// does it fill an empty one. The server then hears of the new selection in packet 54, after 57.
TEST(WorldButtons, MiddleClickInCreativePicksTheBlockIntoTheHotbar) {
    WorldInput w;
    GameState& game = w.f.game;
    game.game_mode = 1;
    w.put(kTarget, Dirt);
    game.server_hud->inventory[kHotbarFirstSlot + 0] = item_stack_of(Stick, 1);
    game.server_hud->inventory[kHotbarFirstSlot + 3] = item_stack_of(DirtItem, 64);
    world_middle_press(world_interaction_of(game));
    std::vector<ReceivedPacket> sent = w.sent();
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{57, 54}));
    // The stack in slot 3 is selected where it lies, and the stick in slot 0 is left alone.
    EXPECT_EQ(game.server_hud->selected_slot, 3);
    EXPECT_EQ(game.server_hud->inventory[kHotbarFirstSlot + 3].count, 1);  // a full stack becomes one item
    EXPECT_EQ(to_hex(sent[1].body), "0003");
    // Not in the hotbar: the first empty slot takes it.
    game.server_hud->inventory[kHotbarFirstSlot + 3] = ItemStack{};
    game.server_hud->selected_slot = 0;
    world_middle_press(world_interaction_of(game));
    // Slot 0 still holds the stick, so slot 1 is the first empty one.
    EXPECT_EQ(game.server_hud->selected_slot, 1);
    EXPECT_EQ(game.server_hud->inventory[kHotbarFirstSlot + 1].item_id, DirtItem);
    (void)w.sent();
    // Survival picks nothing.
    game.game_mode = 0;
    world_middle_press(world_interaction_of(game));
    EXPECT_TRUE(w.sent().empty());
}

// One notch up from slot 0 wraps to 8, and one down from 8 wraps back to 0. Packet 54 carries the
// slot in two bytes.
TEST(WorldButtons, WheelMovesTheHotbarSelectionRoundTheNineSlots) {
    WorldInput w;
    world_wheel(w.f.game, 1.0f);
    EXPECT_EQ(w.f.game.server_hud->selected_slot, 8);
    std::vector<ReceivedPacket> sent = w.sent();
    ASSERT_EQ(ids(sent), (std::vector<int32_t>{54}));
    EXPECT_EQ(to_hex(sent[0].body), "0008");
    world_wheel(w.f.game, -1.0f);
    EXPECT_EQ(w.f.game.server_hud->selected_slot, 0);

    // Zoomed in with C held, the wheel changes the zoom instead, within 1.5..50.
    w.f.game.zoom_current = 4.0f;
    // The held key turns the wheel over to the zoom, so from here the selection and the sent
    // packets must stay as they are.
    w.f.game.input.held_keys[67] = true;
    (void)w.sent();
    world_wheel(w.f.game, 1.0f);
    EXPECT_FLOAT_EQ(w.f.game.zoom_target, 5.0f);
    // Many more notches than the range needs, so the target has to stop at the lower bound and not
    // pass it.
    for (int i = 0; i < 40; ++i) world_wheel(w.f.game, -1.0f);
    EXPECT_FLOAT_EQ(w.f.game.zoom_target, 1.5f);
    EXPECT_EQ(w.f.game.server_hud->selected_slot, 0);
    EXPECT_TRUE(w.sent().empty());
}

// Without a connection the item use still starts and runs, which lets the tick's countdown, swing
// and hand height be followed with no server.
TEST(WorldButtons, UseCountdownArmSwingAndHandEquipInTheTick) {
    WorldInput w(false);
    GameState& game = w.f.game;
    game.server_hud->food = 10;
    w.hold(Bread);
    game_tick(game);  // the first tick shows the held item at once
    EXPECT_TRUE(game.hand.initialised);
    world_right_press(world_interaction_of(game), 0);
    ASSERT_EQ(game.hand.use_kind, ItemUseKind::Eat);
    EXPECT_FALSE(game.hand.swinging);  // no connection: nothing sent, no swing
    // Lets the bread run out once; with the button counted as held, the tick could begin another
    // bite when the first ends.
    game.input.use_started = false;
    int eat_sounds = 0;
    for (int tick = 0; tick < 32; ++tick) {
        game_tick(game);
        // Counts over the whole list each time, so the result replaces the old total and is not
        // added to it.
        eat_sounds = static_cast<int>(std::count_if(w.sounds.begin(), w.sounds.end(), [](const SoundRequest& s) {
            return s.event == "entity.generic.eat";
        }));
    }
    EXPECT_EQ(game.hand.use_kind, ItemUseKind::None);
    EXPECT_EQ(eat_sounds, 7);  // at 24, 20, 16, 12, 8 and 4 left, and the last bite
    // A swing runs through six ticks.
    arm_swing_start(game.hand);
    std::vector<float> animation;
    for (int tick = 0; tick < 7; ++tick) {
        game_tick(game);
        // Scaled by the six steps, so the progress reads as whole numbers: the first tick shows 0,
        // the sixth 5, and the seventh is back at rest.
        animation.push_back(game.hand.attack_animation * 6);
    }
    EXPECT_EQ(animation, (std::vector<float>{0, 1, 2, 3, 4, 5, 0}));
    // Another item in the hand ends the use and lowers the hand.
    game.server_hud->food = 10;
    world_right_press(world_interaction_of(game), 0);
    ASSERT_EQ(game.hand.use_kind, ItemUseKind::Eat);
    w.hold(Stick);
    // The tick notices that the held item is no longer the one in use. No release is needed to end
    // the use.
    game_tick(game);
    EXPECT_EQ(game.hand.use_kind, ItemUseKind::None);
    EXPECT_FLOAT_EQ(game.hand.equip_height, 0.6f);
}

// Window 0 is the player's own inventory, with slots 0 to 45. Content, single-slot and held-slot
// messages all write to it, and indices outside the range must leave it unharmed.
TEST(SessionApply, InventoryEventsFillTheWindowSlots) {
    WorldInput w(false);
    GameState& game = w.f.game;
    auto apply = [&game](GameMessage message) { apply_game_message(game, std::move(message)); };
    std::vector<ItemStack> sixty(60, item_stack_of(Stick, 1));
    apply(GameMessage{GameMessage::ContainerContent{0, 5, sixty, ItemStack{}}});
    // Sixty stacks arrive and 46 fit; the surplus is dropped.
    EXPECT_EQ(std::count_if(game.server_hud->inventory.begin(), game.server_hud->inventory.end(), [](const ItemStack& s) { return !s.empty; }),
              46);
    // A shorter list replaces the whole content: slots 0 to 4 take the bows, and those after them
    // are emptied and do not keep their sticks.
    apply(GameMessage{GameMessage::ContainerContent{0, 6, std::vector<ItemStack>(5, item_stack_of(Bow, 1)), {}}});
    EXPECT_EQ(game.server_hud->inventory[4].item_id, Bow);
    EXPECT_TRUE(game.server_hud->inventory[5].empty);
    EXPECT_TRUE(game.server_hud->inventory[45].empty);
    EXPECT_EQ(game.server_hud->inventory_state_id, 6);
    apply(GameMessage{GameMessage::ContainerContent{3, 9, sixty, {}}});  // another window
    EXPECT_EQ(game.server_hud->inventory_state_id, 6);
    // Slot 46 is one past the end, so no item is stored, but the state id is still taken over.
    apply(GameMessage{GameMessage::ContainerSlot{0, 7, 46, item_stack_of(Bread, 1)}});
    EXPECT_EQ(game.server_hud->inventory_state_id, 7);
    apply(GameMessage{GameMessage::ContainerSlot{0, 8, 36, item_stack_of(Bread, 2)}});
    EXPECT_EQ(game.server_hud->inventory[36].count, 2);
    // Pairs of player inventory index and window slot. The hotbar 0..8 moves to 36..44, 9 stays,
    // the armour runs backwards as 44 - index (36 to 8, 39 to 5), and 40 goes to 45.
    const std::pair<int32_t, int32_t> inventory_slots[] = {{0, 36}, {8, 44}, {9, 9}, {36, 8}, {38, 6}, {39, 5}, {40, 45}};
    for (auto [index, slot] : inventory_slots) {
        apply(GameMessage{GameMessage::InventorySlot{index, item_stack_of(GoldenApple, index + 1)}});
        // The count index + 1 differs for each pair, so an item landing in the wrong slot shows.
        EXPECT_EQ(game.server_hud->inventory[static_cast<size_t>(slot)].count, index + 1) << index;
    }
    const auto before = game.server_hud->inventory;
    // One past the last index and one below the first: both are ignored, and the comparison with
    // the copy proves that no slot changed.
    apply(GameMessage{GameMessage::InventorySlot{41, item_stack_of(Stick, 1)}});
    apply(GameMessage{GameMessage::InventorySlot{-1, item_stack_of(Stick, 1)}});
    for (size_t i = 0; i < kInventorySlots; ++i) EXPECT_EQ(game.server_hud->inventory[i].count, before[i].count) << i;
    // 12 is held down to the last slot, 8; after it, -1 must leave a valid selection, again 8.
    for (auto [sent, selected] : {std::pair{3, 3}, {12, 8}, {-1, 8}}) {
        apply(GameMessage{GameMessage::HeldSlot{sent}});
        EXPECT_EQ(game.server_hud->selected_slot, selected) << sent;
    }
    apply(GameMessage{GameMessage::Health{15.0f, 20, 3.0f}});
    EXPECT_EQ(game.server_hud->food, 20);
}

// A server may send any double. Converting NaN or a value beyond int32 with a plain cast is
// undefined in C++, so armour becomes 0 for NaN, the nearest limit for too large values, and
// otherwise drops the fraction: 7.9 gives 7.
TEST(SessionApply, AttributesHoldBrokenValuesInRangeAndMiningStaysDefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t armour;
    };
    const Case cases[] = {{nan, 0}, {inf, INT32_MAX}, {-inf, INT32_MIN}, {1e300, INT32_MAX}, {-1e300, INT32_MIN},
                          {7.9, 7}};
    for (const Case& c : cases) {
        WorldInput w(false);
        GameState& game = w.f.game;
        apply_game_message(game, GameMessage{GameMessage::Attributes{{{1, c.value}, {7, c.value}, {23, c.value},
                                                                       {24, c.value}, {34, c.value}, {99, c.value}}}});
        EXPECT_EQ(game.server_hud->armor, c.armour) << c.value;
        // 1e300 does not fit a float, so the cast in the comparison is kept to values that do; of
        // these rows that is 7.9.
        if (std::isfinite(c.value) && std::fabs(c.value) < 1e30) {
            EXPECT_FLOAT_EQ(game.mining_attributes.block_break_speed, static_cast<float>(c.value));
        }
        // Digging with those factors, also with the eyes in water and off the ground.
        game.player.eye_in_water = true;
        game.player.on_ground = false;
        w.put(kTarget, Dirt);
        // Runs the mining progress with each row's factors, NaN and infinity among them; the ticks
        // and the flush only have to complete.
        world_left_press(game, 0);
        for (int tick = 0; tick < 5; ++tick) game_tick(game);
        input_flush_queued_sends(game, game, block_effects_of(game));
    }
    WorldInput w(false);
    // A different value for each id, and not in rising order, shows which field each one feeds: 24
    // efficiency, 7 break speed, 34 speed under water, 23 maximum health.
    apply_game_message(w.f.game, GameMessage{GameMessage::Attributes{{{24, 2.0}, {7, 0.5}, {34, 1.0}, {23, 40.0}}}});
    EXPECT_EQ(w.f.game.mining_attributes.efficiency, 2.0f);
    EXPECT_EQ(w.f.game.mining_attributes.block_break_speed, 0.5f);
    EXPECT_EQ(w.f.game.mining_attributes.submerged_mining_speed, 1.0f);
    EXPECT_EQ(w.f.game.server_hud->max_health, 40.0f);
}

TEST(WorldButtons, TargetsInAnUnloadedColumnReadAsAir) {
    WorldInput w;
    const BlockPosition far{100, 65, 100};
    // The cell answers as air would: nothing there takes the click, so the bow may be used, while
    // a held block is still refused by the rule for block items.
    EXPECT_TRUE(item_use_allowed_at(w.f.game.world, *w.f.game.blocks, far, "bow", false, true));
    EXPECT_FALSE(item_use_allowed_at(w.f.game.world, *w.f.game.blocks, far, "stone", false, true));
    play_block_use_sound(w.f.game.sounds, w.f.game.world, *w.f.game.blocks, far, false, 0);
    EXPECT_TRUE(w.sounds.empty());
    // Looking out of the loaded column: nothing is hit, only the item is used.
    w.f.game.player.x = 15.5;
    w.hold(Bow);
    world_right_press(world_interaction_of(w.f.game), 0);
    // Neither 66 nor the swing 46 is sent, the same result as a bow aimed into the air.
    EXPECT_EQ(ids(w.sent()), (std::vector<int32_t>{67}));
}

}  // namespace
