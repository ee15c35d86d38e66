/*
 * Takes a game apart in three calls, connection, world and sound, and checks after them what has
 * been let go and what still lives. The test keeps the far end of each channel where a worker or
 * the network thread would hold it, and only weak pointers to the mixer and the sound system. A
 * released part then shows as a closed channel, a failed send or an expired pointer.
 */
#include "client/game_release.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/sound_system.h"
#include "render/cosmetics_worker.h"
#include "render/skins_worker.h"

namespace {

template <class T>
bool closed(ChannelReceiver<T>& receiver) {
    // An open channel with nothing waiting also yields ChannelEmpty, so the value has to be
    // compared as well. A waiting message would be taken out and lost, and the answer would be
    // false.
    auto taken = receiver.try_receive();
    return std::holds_alternative<ChannelEmpty>(taken) && std::get<ChannelEmpty>(taken) == ChannelEmpty::Closed;
}

// The workers are never joined: each ends when its request channel closes, so the
// release must leave no sending end behind, and the sound library and the mixer must
// outlive the world and then go with the game's last reference.
TEST(GameRelease, EveryWorkerChannelClosesInTurnAndTheSoundGoesLast) {
    auto [jobs, job_receiver] = channel_new<MeshJob>();
    GameState game = game_state_new(nullptr, std::move(jobs), "Steve");
    auto [skin_requests, skin_receiver] = channel_new<SkinRequest>();
    game.skins->requests = std::move(skin_requests);
    auto [cosmetic_requests, cosmetic_receiver] = channel_new<CosmeticsRequest>();
    game.cosmetics->requests = std::move(cosmetic_requests);
    // Here the directions are swapped: the game owns the receiver and the test sends, so the
    // release shows as a send that fails.
    auto [events, event_receiver] = channel_new<GameMessage>();
    game.game_events = std::move(event_receiver);
    game.last_server = ServerAddressPair{"h", 1};

    FrameState state;
    state.game = &game;
    std::weak_ptr<SharedMixer> mixer_left;
    std::weak_ptr<SoundSystem> sound_left;
    {
        // The block ends the test's own strong references. If they lived on, the weak pointers
        // could not expire at the end, whatever the release did.
        MixerHandle mixer = mixer_new();
        auto sound = std::make_shared<SoundSystem>();
        sound->library = soundlib_new(mixer, nullptr, std::nullopt);
        state.mixer = mixer;
        state.sound = sound;
        game_state_set_sounds(game, game_sounds_for(sound));
        mixer_left = mixer;
        sound_left = sound;
    }

    game_release_connection(state, game);
    EXPECT_FALSE(events.send(GameMessage{GameMessage::ClearTitles{}})) << "the network thread's sends must fail from here on";
    EXPECT_FALSE(game.last_server);
    EXPECT_FALSE(closed(job_receiver)) << "the world goes after the connection";

    game_release_world(game);
    EXPECT_TRUE(closed(job_receiver)) << "mesh jobs";
    EXPECT_TRUE(closed(skin_receiver)) << "skins";
    EXPECT_TRUE(closed(cosmetic_receiver)) << "cosmetics";
    EXPECT_FALSE(sound_left.expired()) << "the sound goes last";

    // Takes both state and game because each was given the sound above; one reference left in
    // either would keep it alive.
    game_release_sound(state, game);
    EXPECT_TRUE(sound_left.expired());
    EXPECT_TRUE(mixer_left.expired());
}

}  // namespace
