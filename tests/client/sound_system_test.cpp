/*
 * Game-side sound requests go through a real sound library into its mixer, and the tests read back
 * the resulting voices. Requests pass from the game's GameSounds through the bank, which turns an
 * event name into decoded samples, to a voice with its own volume, category and stopped flag.
 * Music and ambience take another path: each frame call is given the world's state and a camera,
 * and chooses what belongs there. The voices belong to the mixer, so the tests hold a MixerLock
 * while reading them. The level event test needs no library, since it replaces the play callback
 * with a recorder.
 */
#include "client/sound_system.h"

#include <gtest/gtest.h>

#include "client/connection.h"
#include "client/game_drain.h"
#include "client/game_fixture.h"
#include "client/screen_contexts.h"

namespace {

// A library whose bank already holds one decoded sound, so nothing is read from disk.
std::shared_ptr<SoundSystem> sound_with_stone_break() {
    auto sound = std::make_shared<SoundSystem>();
    sound->library = soundlib_new(mixer_new(), pcm_i16_to_f32(std::vector<int16_t>(64, 100)), std::nullopt);
    SoundBank bank;
    bank.events["block.stone.break"] = {SoundEntry{.name = "dig/stone1", .volume = 0.8f}};
    // The cache key must equal the entry's name above, because that name leads from the event to
    // its samples.
    bank.cache["dig/stone1"] = pcm_i16_to_f32(std::vector<int16_t>(32, -100));
    sound->library.bank = std::move(bank);
    return sound;
}

TEST(GameSoundSystem, TheGamesRequestsPlayThroughTheLibraryAndLeavingSilencesThem) {
    GameFixture fixture;
    const std::shared_ptr<SoundSystem> sound = sound_with_stone_break();
    game_state_set_sounds(fixture.game, game_sounds_for(sound));
    // The request carries the "minecraft:" prefix while the bank's key has none, so this also
    // covers matching across the two spellings.
    sound_play_event(fixture.game.sounds, SoundRequest{"minecraft:block.stone.break", Vec3d{1, 2, 3}, 0.5f, 1.25f,
                                                       sound_category::kBlocks});
    // An event missing from the table adds no voice, which is why two voices, not three, are
    // expected below.
    sound_play_event(fixture.game.sounds, SoundRequest{"no.such.event", std::nullopt, 1.0f, 1.0f, sound_category::kMaster});
    sound_play_click(fixture.game.sounds);  // no "ui.button.click" in the table: the built-in click
    {
        // The inner block ends the lock, and the reference to the voices, before
        // clear_connection_state goes on to stop voices in the same mixer.
        MixerLock lock(*sound->library.mixer);
        const std::vector<Voice>& voices = lock.mixer().voices;
        ASSERT_EQ(voices.size(), 2u);
        // The entry's volume times the request's: 0.8 x 0.5 = 0.4.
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

TEST(GameSoundSystem, ANewWorldSilencesTheOldWorldsSoundsButNotTheMenusOrTheMusic) {
    GameFixture fixture;
    const std::shared_ptr<SoundSystem> sound = sound_with_stone_break();
    game_state_set_sounds(fixture.game, game_sounds_for(sound));
    // One event is played under three categories, so a difference in the outcome can come only
    // from the category, not from the sound's name.
    for (uint8_t category : {sound_category::kBlocks, sound_category::kWeather, sound_category::kHostile})
        sound_play_event(fixture.game.sounds, SoundRequest{"block.stone.break", Vec3d{1, 2, 3}, 1, 1, category});
    sound_play_event(fixture.game.sounds, SoundRequest{"block.stone.break", std::nullopt, 1, 1, 1});  // music
    sound_play_click(fixture.game.sounds);
    apply_game_message(fixture.game, GameMessage{GameMessage::WorldJoined{}});
    MixerLock lock(*sound->library.mixer);
    const std::vector<Voice>& voices = lock.mixer().voices;
    // Three world sounds, the music and the click. Silenced voices are still in the list here,
    // marked as stopped, so the count stays at five.
    ASSERT_EQ(voices.size(), 5u);
    for (const Voice& voice : voices) {
        const bool kept = voice.category == SoundCategory::Music || voice.category == SoundCategory::Ui;
        EXPECT_EQ(voice.stopped, !kept) << static_cast<int>(voice.category);
    }
}

TEST(GameSoundSystem, TheMenuMusicStartsOnTheHundredthSoundTick) {
    auto sound = std::make_shared<SoundSystem>();
    sound->library = soundlib_new(mixer_new(), nullptr, std::nullopt);
    SoundBank bank;
    // With the samples already in the cache, the music can start in the very frame that chooses
    // it.
    bank.events["music.menu"] = {SoundEntry{.name = "music/menu/m1"}};
    bank.cache["music/menu/m1"] = pcm_i16_to_f32(std::vector<int16_t>(32, 7));
    sound->library.bank = std::move(bank);
    // 0.1 s frames: two sound ticks each; a frame of no time adds none.
    for (int frame = 0; frame < 49; ++frame) sound_system_frame(*sound, 0.1f, std::nullopt, {});
    // The 49 frames before this made 98 ticks. A frame of no time leaves the count there, so the
    // music must still be unset.
    sound_system_frame(*sound, 0.0f, std::nullopt, {});
    EXPECT_FALSE(sound->library.music_event);
    // This frame brings ticks 99 and 100, and the music starts on the second of them.
    sound_system_frame(*sound, 0.1f, std::nullopt, {});
    EXPECT_EQ(sound->library.music_event, "music.menu");
    MixerLock lock(*sound->library.mixer);
    ASSERT_EQ(lock.mixer().voices.size(), 1u);
    EXPECT_EQ(lock.mixer().voices[0].category, SoundCategory::Music);
}

TEST(GameSoundSystem, TheMusicDefinitionFollowsThePlaceAndTheGameMode) {
    GameFixture fixture;
    GameState& game = fixture.game;
    // The chunk at 0, 0 covers x and z from 0 up to 16. The camera at 0.5, 0.5 is inside it, while
    // z = 40.5 falls in chunk 2, which is never inserted.
    world_insert_chunk(game.world, stone_floor_chunk(0, 0));
    BiomeEntry biome;
    biome.background_music = BackgroundMusic{MusicDefinition{.sound = "music.overworld"},
                                             MusicDefinition{.sound = "music.creative"},
                                             MusicDefinition{.sound = "music.under_water"}};
    game.biomes = {biome};
    // With the dimension's own music cleared, a missing biome shows up as no music at all instead
    // of being hidden by the fallback.
    game.environment.background_music.reset();
    const SoundView camera{0.5, 70, 0.5};
    struct Case {
        bool in_game, spawned, eye_in_water;
        uint8_t game_mode;
        std::optional<std::string> music;
    };
    // The rows go from the general to the specific: no world gives the menu's music, creative mode
    // replaces the default piece, and water wins over creative mode.
    const std::vector<Case> cases = {
        {false, false, false, 0, "music.menu"},
        {true, false, false, 0, std::nullopt},  // joined, not placed yet
        {true, true, false, 0, "music.overworld"},
        {true, true, false, 1, "music.creative"},
        {true, true, true, 1, "music.under_water"},
    };
    for (const Case& c : cases) {
        game.in_game = c.in_game;
        game.spawned = c.spawned;
        // Water at the camera counts, not at the eyes: third person looks from above it.
        game.camera.in_fluid = c.eye_in_water;
        // The eyes are set to the opposite of the camera, so a lookup that used the wrong flag
        // would fail in the placed rows.
        game.player.eye_in_water = !c.eye_in_water;
        game.game_mode = c.game_mode;
        const std::optional<MusicDefinition> music = sound_music_definition(sound_world_of(game), camera);
        EXPECT_EQ(music ? std::optional<std::string>(music->sound) : std::nullopt, c.music) << c.in_game << c.spawned;
    }
    // No chunk: no biome, and this dimension has no music of its own.
    EXPECT_EQ(sound_music_definition(sound_world_of(game), SoundView{0.5, 70, 40.5}), std::nullopt);
    // The last row left the game in creative mode with the camera in water. Only the water is
    // undone, so the lookup asks for creative music, finds none and falls back to the default
    // piece.
    game.camera.in_fluid = false;
    game.biomes[0].background_music->creative.reset();
    EXPECT_EQ(sound_music_definition(sound_world_of(game), camera)->sound, "music.overworld");

    // Without the biome's music (or without a biome at all) the dimension's plays.
    game.environment.background_music = BackgroundMusic{MusicDefinition{.sound = "music.end"}, std::nullopt, std::nullopt};
    EXPECT_EQ(sound_music_definition(sound_world_of(game), SoundView{0.5, 70, 40.5})->sound, "music.end");
    game.biomes[0].background_music.reset();
    EXPECT_EQ(sound_music_definition(sound_world_of(game), camera)->sound, "music.end");
}

// The place's ambience: the biome's sounds, else the dimension's; under water when the
// camera is, whatever the player's eyes are in.
TEST(GameSoundSystem, TheAmbienceFallsBackToTheDimensionsAndFollowsTheCamerasWater) {
    GameFixture fixture;
    GameState& game = fixture.game;
    game.in_game = game.spawned = true;
    world_insert_chunk(game.world, stone_floor_chunk(0, 0));
    BiomeEntry biome;
    biome.ambient_sounds = AmbientSounds{{}, "ambient.crimson_forest.loop", std::nullopt};
    game.biomes = {biome};
    game.environment.ambient_sounds = AmbientSounds{{}, "ambient.basalt_deltas.loop", std::nullopt};
    // One sound system serves all the frames below, so the loop has to change from one frame to
    // the next, not just be chosen once at the start.
    const std::shared_ptr<SoundSystem> sound = sound_with_stone_break();
    struct Case {
        const char* what;
        SoundView camera;
        bool biome_sounds;
        std::optional<std::string> loop;
    };
    for (const Case& c : {Case{"the biome's", {0.5, 70, 0.5}, true, "ambient.crimson_forest.loop"},
                          Case{"a biome without sounds", {0.5, 70, 0.5}, false, "ambient.basalt_deltas.loop"},
                          Case{"no biome", {0.5, 70, 40.5}, true, "ambient.basalt_deltas.loop"}}) {
        // The local biome keeps the original sounds, so the third case gets them back after the
        // second removed them. Its fallback is then due to the missing chunk alone.
        game.biomes[0].ambient_sounds = c.biome_sounds ? biome.ambient_sounds : std::nullopt;
        sound_system_frame(*sound, 0.05f, sound_world_of(game), c.camera);
        EXPECT_EQ(sound->ambient.current_loop, c.loop) << c.what;
    }
    // Camera and eyes disagree in both frames, first one way and then the other, so the flag can
    // only match if it follows the camera.
    game.camera.in_fluid = true;
    game.player.eye_in_water = false;
    sound_system_frame(*sound, 0.05f, sound_world_of(game), SoundView{0.5, 70, 0.5});
    EXPECT_TRUE(sound->ambient.was_underwater);
    game.camera.in_fluid = false;
    game.player.eye_in_water = true;
    sound_system_frame(*sound, 0.05f, sound_world_of(game), SoundView{0.5, 70, 0.5});
    EXPECT_FALSE(sound->ambient.was_underwater);
}

TEST(GameSoundSystem, LevelEventsPlayAtTheBlockCentreExceptThoseLeftToOthers) {
    std::vector<SoundRequest> played;
    GameSounds sounds;
    sounds.play_event = [&played](const SoundRequest& request) { played.push_back(request); };
    // Of all the events sent in this test, this is the only one that may reach the recorder. The
    // four in the loop, and 1009 with data 2, must play nothing.
    play_level_event_sound(sounds, 1054, BlockPosition{3, -2, 7}, 0);
    for (int32_t event : {2001, 2019, 2020, 1500}) play_level_event_sound(sounds, event, BlockPosition{}, 0);
    play_level_event_sound(sounds, 1009, BlockPosition{}, 2);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].event, "entity.splash_potion.break");
    // Half a block is added to each coordinate, also below zero: 3, -2, 7 becomes 3.5, -1.5, 7.5.
    EXPECT_EQ(played[0].position, (Vec3d{3.5, -1.5, 7.5}));
    EXPECT_EQ(played[0].category, 6);
    EXPECT_GE(played[0].pitch, 0.9f);
}

}  // namespace
