// The first-person hand of a frame from the game state: when it shows, the pose the
// tick's values give at the frame's fraction, the trailing angles the tick keeps, the
// camera's bobbing, and what the hand holds, wears as skin and is lit by.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/first_person_hand.h"
#include "client/game_contexts.h"
#include "client/hand_motion.h"
#include "client/local_player_step.h"
#include "render/entity_textures.h"

namespace {

// The exact matrix expected where no bobbing applies. The tests compare it with plain equality, so
// a result that is only nearly the identity fails.
constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A game whose hand is shown from the start: both flags are set, so a test changes only what it is
// about. The block table is empty and the player holds nothing.
struct HandGame {
    GameState game = game_state_new(std::make_shared<BlockStateTable>(), ChannelSender<MeshJob>(), "tester");
    HandGame() {
        game.spawned = true;
        game.in_game = true;
    }
};

TEST(FirstPersonHand, ShowsOnlyInFirstPersonForASpawnedPlayerAwakeAndNotSpectating) {
    struct Case {
        const char* name;
        void (*change)(GameState&);
        bool shown;
    };
    // Each case departs from the shown state in at most one thing, so a failure names the
    // condition that broke. Modes 2 and 3 stand side by side to show that the mode hides the hand
    // only for the spectator.
    const Case cases[] = {
        {"first person", [](GameState&) {}, true},
        {"not spawned", [](GameState& g) { g.spawned = false; }, false},
        {"third person", [](GameState& g) { g.camera.third_person_view = true; }, false},
        {"spectator", [](GameState& g) { g.game_mode = 3; }, false},
        {"adventure", [](GameState& g) { g.game_mode = 2; }, true},
        {"asleep", [](GameState& g) { g.sleep.sleeping = true; }, false},
    };
    for (const Case& c : cases) {
        // A new game for each case, so that one case's change can't hide the hand in the next.
        HandGame h;
        c.change(h.game);
        EXPECT_EQ(first_person_hand_shown(hand_sources_of(h.game)), c.shown) << c.name;
    }
}

TEST(FirstPersonHand, ThePoseInterpolatesTheTicksValuesAndARestartedSwingRunsOn) {
    HandGame h;
    HandState& hand = h.game.hand;
    // A swing value that falls between ticks means a wrap, so the end counts as 1.0: halfway from
    // 0.8 is 0.9. Plain interpolation would give 0.4 and jerk the arm backwards.
    hand.previous_attack_animation = 0.8f;
    hand.attack_animation = 0.0f;  // the swing ended and started again
    hand.previous_equip_height = 0.4f;
    hand.equip_height = 0.8f;
    hand.use_kind = ItemUseKind::Eat;
    hand.use_duration = 32;
    hand.use_remaining = 10;
    WalkAnimation& walk = h.game.walk;
    walk.previous_walk_distance = 2, walk.walk_distance = 3;
    walk.previous_bob = 0.1f, walk.bob = 0.05f;
    walk.previous_sway_pitch = 10, walk.sway_pitch = 20;
    walk.previous_sway_yaw = -30, walk.sway_yaw = -10;

    const HandPose pose = hand_pose_at(h.game.hand, h.game.walk, 0.5f, true);
    EXPECT_FLOAT_EQ(pose.swing, 0.9f);
    EXPECT_FLOAT_EQ(pose.hand_height, 0.6f);
    EXPECT_EQ(pose.use_animation, 0);
    EXPECT_EQ(pose.use_duration, 32);
    // The half tick comes on top of the 10 ticks remaining.
    EXPECT_FLOAT_EQ(pose.use_time_left, 10.5f);
    // The walk distance runs on past the last tick instead of lying between the two: 3 + (3 - 2) *
    // 0.5 = 3.5, then negated. The bob amount below does lie between its two values, 0.1 and 0.05.
    EXPECT_FLOAT_EQ(pose.bob_phase, -3.5f);
    EXPECT_FLOAT_EQ(pose.bob_amount, 0.075f);
    EXPECT_FLOAT_EQ(pose.trail_pitch, 15);
    EXPECT_FLOAT_EQ(pose.trail_yaw, -20);

    EXPECT_EQ(hand_pose_at(h.game.hand, h.game.walk, 0.5f, false).bob_amount, 0.0f) << "bobbing switched off";
    hand.use_kind = ItemUseKind::None;
    EXPECT_EQ(hand_pose_at(h.game.hand, h.game.walk, 0.5f, true).use_animation, kHandNotUsing);
    // A fraction that is no number counts as the tick itself.
    EXPECT_FLOAT_EQ(hand_pose_at(h.game.hand, h.game.walk, std::numeric_limits<float>::quiet_NaN(), true).hand_height, 0.4f);
}

TEST(FirstPersonHand, TheCameraBobsWithTheWalkOnlyInAWorldWithBobbingOn) {
    HandGame h;
    // Previous and current values are equal, so the expected phase is simply the negated distance,
    // -1.3.
    h.game.walk.previous_walk_distance = h.game.walk.walk_distance = 1.3f;
    h.game.walk.previous_bob = h.game.walk.bob = 0.1f;
    EXPECT_EQ(view_base_matrix(h.game.in_game, true, view_bobbing_at(h.game.walk, 0)), view_bobbing_matrix(-1.3f, 0.1f));
    EXPECT_NE(view_base_matrix(h.game.in_game, true, view_bobbing_at(h.game.walk, 0)), kIdentity);
    EXPECT_EQ(view_base_matrix(h.game.in_game, false, view_bobbing_at(h.game.walk, 0)), kIdentity);
    // The walk values and the option stay as they were; leaving the world is enough to stop the
    // bobbing.
    h.game.in_game = false;
    EXPECT_EQ(view_base_matrix(h.game.in_game, true, view_bobbing_at(h.game.walk, 0)), kIdentity);
    h.game.in_game = true;
    // Only the current distance is infinite, so the step between the ticks is too. A sine of that
    // would be NaN and spoil the whole view matrix.
    h.game.walk.walk_distance = std::numeric_limits<float>::infinity();
    for (float v : view_base_matrix(h.game.in_game, true, view_bobbing_at(h.game.walk, 0.5f))) EXPECT_TRUE(std::isfinite(v)) << "a walk without end";
}

TEST(FirstPersonHand, TheHandTrailsHalfWayToTheCameraEachStepTheShortWayRound) {
    HandGame h;
    h.game.pitch = 40, h.game.yaw = 170;
    walk_step(walk_context_of(h.game), h.game.player.x, h.game.player.z);
    // Before the hand's first tick the trail starts at the camera, with no swing in.
    EXPECT_EQ(h.game.walk.sway_pitch, 40);
    EXPECT_EQ(h.game.walk.previous_sway_yaw, 170);

    // From here the trail moves by halves instead of being set to the camera: pitch 40 towards 0
    // gives 20. Yaw -170 is the same direction as 190, so half of the 20 degrees from 170 gives
    // 180; halving the raw difference of -340 would give 0.
    h.game.hand.initialised = true;
    h.game.pitch = 0, h.game.yaw = -170;
    walk_step(walk_context_of(h.game), h.game.player.x, h.game.player.z);
    EXPECT_FLOAT_EQ(h.game.walk.previous_sway_pitch, 40);
    EXPECT_FLOAT_EQ(h.game.walk.sway_pitch, 20);
    EXPECT_FLOAT_EQ(h.game.walk.sway_yaw, 180) << "20 degrees across the back, not 340 around";
}

TEST(FirstPersonHand, TheFrameCarriesTheSkinTheHeldItemAndTheLightAtTheCamera) {
    HandGame h;
    EntityTextures& textures = *h.game.entity_textures;
    textures.skin_models.resize(2);
    // The reference names model 1 and layer 7. With a single default skin there is no other to
    // choose, and model 1 of two tells a followed index from a fixed first entry.
    textures.default_skins = {SkinRef{1, 7}};
    WorldRenderer renderer;
    renderer.lightmap_colours.cells[0xF0] = {0.25f, 0.5f, 0.75f};  // full sky where no chunk is loaded
    // Set on the camera's view and not on the game's own pitch and yaw, since the frame must take
    // its angles from the view.
    h.game.camera.view.pitch = -12, h.game.camera.view.yaw = 33;

    HandFrame frame = first_person_hand_frame(hand_sources_of(h.game), renderer, 0, true, 320, 200);
    EXPECT_EQ(frame.item.kind, -1) << "nothing held";
    EXPECT_EQ(frame.player, &textures.skin_models[1]);
    EXPECT_EQ(frame.skin_layer, 7);
    EXPECT_EQ(frame.light, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(frame.pitch, -12);
    EXPECT_EQ(frame.yaw, 33);
    EXPECT_EQ(frame.width, 320u);

    // A flat item in the hand: its first-person placement, not the one on the ground.
    auto items = std::make_shared<ItemTable>();
    items->entries.resize(3);
    // Entry 2 points at the first model, added below. Entry 1 keeps its default, which is the item
    // without a model used at the end.
    items->entries[2].model = 0;
    ItemModelEntry entry;
    entry.layers = {ItemLayer{4, {1, 1, 1}}};
    entry.transforms[size_t(DisplayContext::FirstPersonRightHand)].translation = {1, 2, 3};
    // A decoy: had the frame taken the ground placement, the translation would read 9, 9, 9.
    entry.transforms[size_t(DisplayContext::Ground)].translation = {9, 9, 9};
    items->models.entries.push_back(entry);
    h.game.items = items;
    h.game.hand.shown_present = true;
    h.game.hand.shown_item = 2;
    frame = first_person_hand_frame(hand_sources_of(h.game), renderer, 0, true, 320, 200);
    EXPECT_EQ(frame.item.kind, 0);
    EXPECT_EQ(frame.item.transform.translation, (std::array<float, 3>{1, 2, 3}));
    ASSERT_EQ(frame.item.layers.size(), 1u);
    EXPECT_EQ(frame.item.layers[0].texture, 4u);

    // An id beyond the table, or an item without a model, leaves the hand empty.
    for (uint32_t id : {1u, 99u}) {
        // The hand still counts as holding something, so the empty result must come from the
        // lookup: 1 is within the three entries but has no model, and 99 must be caught before the
        // table is indexed.
        h.game.hand.shown_item = id;
        EXPECT_EQ(first_person_hand_frame(hand_sources_of(h.game), renderer, 0, true, 320, 200).item.kind, -1) << id;
    }
}

}  // namespace
