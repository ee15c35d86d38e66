/*
 * Checks how block entity messages, ticks and assets reach the game's state, without a window or
 * GL. Two tests put messages in a channel whose receiving end becomes the game's event queue;
 * nothing changes until drain_game_events takes them out, and a lid then moves with game_tick. The
 * others call the step's functions directly on hand-built entities, textures and assets. Composed
 * images wait in the state's pending list until a drain gives each a texture layer or records its
 * name as refused.
 */
#include <gtest/gtest.h>

#include "client/block_entity_step.h"
#include "client/world_input_fixture.h"
#include "render/block_entity_state.h"

namespace {

using world_input::kTarget;
using world_input::WorldInput;

TEST(BlockEntityStep, BlockEventOpensTheChestTheWorldShows) {
    WorldInput w;
    w.put(kTarget, world_input::Chest);
    auto [sender, receiver] = channel_new<GameMessage>();
    w.f.game.game_events = std::move(receiver);
    ASSERT_TRUE(sender.send(GameMessage{GameMessage::BlockEvent{kTarget, 1, 1}}));
    // At a stone block and in a column that is not loaded nothing starts.
    ASSERT_TRUE(sender.send(GameMessage{GameMessage::BlockEvent{BlockPosition{0, 10, 0}, 1, 1}}));
    ASSERT_TRUE(sender.send(GameMessage{GameMessage::BlockEvent{BlockPosition{9000, 65, 9000}, 1, 1}}));
    drain_game_events(w.f.game);
    ASSERT_EQ(w.f.game.block_entities->lids.size(), 1u);
    EXPECT_TRUE(w.f.game.block_entities->lids.at(kTarget).open);

    game_tick(w.f.game);
    // An opened lid does not jump to its end: one tick brings it to 0.1 and the block entity clock
    // to 1.0.
    EXPECT_FLOAT_EQ(w.f.game.block_entities->lids.at(kTarget).progress, 0.1f) << "the tick moves the lid";
    EXPECT_EQ(w.f.game.block_entities->time, 1.0);
}

TEST(BlockEntityStep, BlockEntityDataReplacesTheWorldsRecord) {
    WorldInput w;
    auto [sender, receiver] = channel_new<GameMessage>();
    w.f.game.game_events = std::move(receiver);
    ASSERT_TRUE(sender.send(GameMessage{GameMessage::BlockEntityData{kTarget, JsonValue("eerst")}}));
    ASSERT_TRUE(sender.send(GameMessage{GameMessage::BlockEntityData{kTarget, JsonValue("later")}}));
    // Both messages are handled in this one drain in the order sent, so the second value
    // overwrites the first under the same position.
    drain_game_events(w.f.game);
    EXPECT_EQ(w.f.game.world.block_entities.at(kTarget), JsonValue("later"));
}

TEST(BlockEntityStep, PlayersAreOthersFirstThenTheLocalPlayer) {
    WorldInput w;
    Entity other;
    other.type_name = "player";
    other.pos = Vec3d{7, 8, 9};
    Entity cow;
    cow.type_name = "cow";
    // The cow shares the entity map with the other player, so only its type name keeps it out of
    // the result.
    w.f.game.entities.entities.emplace(5, other);
    w.f.game.entities.entities.emplace(6, cow);
    const std::vector<Vec3d> players = player_entity_positions(w.f.game);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0], (Vec3d{7, 8, 9}));
    EXPECT_EQ(players[1], (Vec3d{w.f.game.player.x, w.f.game.player.y, w.f.game.player.z}));
}

TEST(BlockEntityStep, ComposedBannersGetLayersAndARefusalIsRemembered) {
    BlockEntityState state;
    EntityTextures textures = entity_textures_new();
    // Room for exactly one more layer: "red", first in the list, takes it and "blue" finds the
    // array full.
    textures.max_layers = textures.layers.size() + 1;
    state.pending_textures.push_back(PendingTexture{"red", std::vector<uint8_t>(20 * 40 * 4, 9), 20, 40});
    state.pending_textures.push_back(PendingTexture{"blue", std::vector<uint8_t>(20 * 40 * 4, 9), 20, 40});
    // The result is true because "red" gained a layer, even though "blue" was refused in the same
    // call; the later drain, which adds none, returns false.
    EXPECT_TRUE(block_entity_textures_drain(state, textures));
    EXPECT_TRUE(state.pending_textures.empty());
    ASSERT_TRUE(state.composed_textures.count("red"));
    EXPECT_FLOAT_EQ(state.composed_textures.at("red").extent[0], 20.0f / 256);
    EXPECT_FALSE(state.composed_textures.count("blue")) << "the array is full";
    EXPECT_TRUE(state.refused_textures.count("blue"));

    state.pending_textures.push_back(PendingTexture{"huge", std::vector<uint8_t>(300 * 4, 1), 300, 1});
    EXPECT_FALSE(block_entity_textures_drain(state, textures));
    EXPECT_TRUE(state.refused_textures.count("huge"));
}

TEST(BlockEntityStep, AssetsBecomeTheStatesTextures) {
    BlockEntityAssets assets;
    assets.texture_layers["entity/bell/bell_body"] = BlockEntityLayer{7, 0.125f, 0.25f};
    assets.banner_patterns["banner_base"] = PngImage{std::vector<uint8_t>(4, 1), 1, 1};
    // Xorshift only shifts and xors its own state, so from 0 it would yield 0 forever; a zero seed
    // has to be replaced when the assets are taken.
    assets.random_state = 0;
    BlockEntityState state;
    block_entity_state_take_assets(state, std::move(assets));
    EXPECT_FLOAT_EQ(state.textures.at("entity/bell/bell_body").layer, 7.0f);
    EXPECT_FLOAT_EQ(state.textures.at("entity/bell/bell_body").extent[1], 0.25f);
    EXPECT_TRUE(state.banner_images.count("banner_base"));
    EXPECT_NE(state.random_state, 0u) << "xorshift never starts at 0";
}

}  // namespace
