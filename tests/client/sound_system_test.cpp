#include "client/sound_system.h"

#include <gtest/gtest.h>

#include "client/connection.h"
#include "client/game_fixture.h"

namespace {

// A library whose bank already holds one decoded sound, so nothing is read from disk.
std::shared_ptr<SoundSystem> sound_with_stone_break() {
    auto sound = std::make_shared<SoundSystem>();
    sound->library = soundlib_new(mixer_new(), pcm_i16_to_f32(std::vector<int16_t>(64, 100)), std::nullopt);
    SoundBank bank;
    bank.events["block.stone.break"] = {SoundEntry{.name = "dig/stone1", .volume = 0.8f}};
    bank.cache["dig/stone1"] = pcm_i16_to_f32(std::vector<int16_t>(32, -100));
    sound->library.bank = std::move(bank);
    return sound;
}

TEST(GameSoundSystem, TheGamesRequestsPlayThroughTheLibraryAndLeavingSilencesThem) {
    GameFixture fixture;
    const std::shared_ptr<SoundSystem> sound = sound_with_stone_break();
    fixture.game.sounds = game_sounds_for(sound);
    sound_play_event(fixture.game.sounds, SoundRequest{"minecraft:block.stone.break", Vec3d{1, 2, 3}, 0.5f, 1.25f,
                                                       sound_category::kBlocks});
    sound_play_event(fixture.game.sounds, SoundRequest{"no.such.event", std::nullopt, 1.0f, 1.0f, sound_category::kMaster});
    sound_play_click(fixture.game.sounds);  // no "ui.button.click" in the table: the built-in click
    {
        MixerLock lock(*sound->library.mixer);
        const std::vector<Voice>& voices = lock.mixer().voices;
        ASSERT_EQ(voices.size(), 2u);
        EXPECT_FLOAT_EQ(voices[0].volume, 0.4f);
        EXPECT_EQ(voices[0].position->z, 3.0);
        EXPECT_FLOAT_EQ(voices[0].attenuation, 16.0f);
        EXPECT_EQ(voices[0].category, SoundCategory::Block);
        EXPECT_EQ(std::get<SharedPcm>(voices[1].source), sound->library.fallback_click);
        EXPECT_EQ(voices[1].category, SoundCategory::Ui);
        EXPECT_FALSE(voices[0].stopped || voices[1].stopped);
    }
    clear_connection_state(fixture.game);
    MixerLock lock(*sound->library.mixer);
    for (const Voice& voice : lock.mixer().voices) EXPECT_TRUE(voice.stopped);
}

}  // namespace
