/*
 * Drives the music, ambient and level-event code one tick at a time and reads the result from the
 * mixer's voice list and the counters in the state. Nothing renders audio here, so a voice stays
 * in the list after it is stopped, until a test removes it. Sounds supplies a bank with its cache
 * filled in advance, which lets events play without files. Random states such as music_rng are set
 * to fixed numbers, and a test that needs the next draw takes it from a copy before the tick uses
 * it up.
 */
#include "audio/soundlib_ambient.h"
#include "audio/soundlib_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace {

// A library whose bank holds one decoded sound per event, so each voice tells which
// event it plays.
struct Sounds {
    SoundLibrary library = soundlib_new(mixer_new(), nullptr, std::nullopt);
    std::map<const PcmBuffer*, std::string> names;

    explicit Sounds(std::initializer_list<const char*> events, bool with_bank = true) {
        library.music_rng = 0x5EED;
        if (!with_bank) return;
        SoundBank bank;
        for (const char* event : events) {
            // The entry's name is also the key of the cache, so the event resolves straight to the
            // buffer below. Each event needs a buffer of its own, because names tells them apart
            // by address.
            bank.events[event] = {SoundEntry{.name = event}};
            SharedPcm pcm = pcm_i16_to_f32(std::vector<int16_t>(4800, 1));
            names[pcm.get()] = event;
            bank.cache[event] = std::move(pcm);
        }
        library.bank = std::move(bank);
    }
    struct Playing {
        std::string event;
        uint64_t id;
        float volume;
        bool stopped;
        std::optional<MixerVec3> position;
    };
    // Copies the list under the lock, in the mixer's order: tests rely on an earlier started voice
    // standing at a lower index.
    std::vector<Playing> voices() {
        MixerLock lock(*library.mixer);
        std::vector<Playing> out;
        for (const Voice& v : lock.mixer().voices)
            out.push_back({names[std::get<SharedPcm>(v.source).get()], v.id, v.volume, v.stopped, v.position});
        return out;
    }
    size_t count(const std::string& event) {
        size_t n = 0;
        for (const Playing& p : voices()) n += p.event == event;
        return n;
    }
    // A voice that has played to its end leaves the mixer.
    void finish(uint64_t id) {
        MixerLock lock(*library.mixer);
        std::erase_if(lock.mixer().voices, [id](const Voice& v) { return v.id == id; });
    }
};

// Takes the state by value, so the caller's generator does not move and the next tick draws the
// same number.
uint64_t peek_draw(uint64_t state) { return xorshift64_next(state); }

TEST(MusicTick, TheFirstMenuTrackOnTick100AndAnotherTry100TicksAfterAFailure) {
    for (const bool with_bank : {true, false}) {
        Sounds sounds({"music.menu"}, with_bank);
        const std::optional<MusicDefinition> menu = music_menu_definition();
        // Ticks 1 to 99; the countdown of a new library starts at 100, so the call after the loop
        // is the one that reaches 0.
        for (int tick = 1; tick < 100; ++tick) music_tick(sounds.library, menu);
        EXPECT_TRUE(sounds.voices().empty());
        music_tick(sounds.library, menu);
        if (with_bank) {
            ASSERT_EQ(sounds.count("music.menu"), 1u);
            EXPECT_EQ(sounds.library.music_event, "music.menu");
            EXPECT_EQ(sounds.library.music_countdown, std::numeric_limits<int32_t>::max());
            music_tick(sounds.library, menu);
            EXPECT_EQ(sounds.library.music_countdown, 600);  // capped while the track plays
        } else {
            EXPECT_EQ(sounds.library.music_countdown, 100);
        }
    }
}

TEST(MusicTick, AFinishedTrackIsFollowedByARandomPauseWithinTheDefinition) {
    struct Case {
        int32_t min_delay, max_delay;
    };
    // The second case has its limits reversed: the span is max(40 - 300, 0) + 1 = 1, so the draw
    // adds 0, and min(300, 40) gives a pause of 40.
    for (const Case c : {Case{20, 600}, Case{300, 40}}) {
        Sounds sounds({"music.game"});
        const MusicDefinition definition{.sound = "music.game", .min_delay = c.min_delay, .max_delay = c.max_delay};
        sounds.library.music_countdown = 1;
        music_tick(sounds.library, definition);
        ASSERT_EQ(sounds.count("music.game"), 1u);
        sounds.finish(sounds.library.music_voice);
        // Taken before the tick that notices the end, because that tick draws the pause from the
        // same state.
        const uint64_t r = peek_draw(sounds.library.music_rng);
        const int32_t expected =
            std::min<int32_t>(c.min_delay + static_cast<int32_t>(r % (std::max(c.max_delay - c.min_delay, 0) + 1)), c.max_delay);
        music_tick(sounds.library, definition);
        EXPECT_FALSE(sounds.library.music_event);
        // That tick already counts as the first of the pause. With a pause of 40 the countdown
        // reads 39, the 38 ticks of the loop below bring it to 1, and the tick after them starts
        // the track.
        EXPECT_EQ(sounds.library.music_countdown, expected - 1) << c.min_delay;
        for (int32_t tick = 1; tick < expected - 1; ++tick) music_tick(sounds.library, definition);
        EXPECT_TRUE(sounds.voices().empty());
        music_tick(sounds.library, definition);
        EXPECT_EQ(sounds.count("music.game"), 1u);
    }
}

TEST(MusicTick, ReplacingStopsTheTrackAtOnceAndNoDefinitionLetsItPlayOn) {
    // Seeds whose pause draw is 0 or 1 (the new track starts in the same tick) and others.
    int same_tick = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Sounds sounds({"music.game", "music.menu"});
        sounds.library.music_rng = seed;
        const MusicDefinition game{.sound = "music.game", .min_delay = 20, .max_delay = 600};
        sounds.library.music_countdown = 1;
        music_tick(sounds.library, game);
        music_tick(sounds.library, std::nullopt);
        // Without a definition the countdown isn't capped to the longest delay either.
        EXPECT_EQ(sounds.library.music_countdown, std::numeric_limits<int32_t>::max());
        EXPECT_FALSE(sounds.voices()[0].stopped);

        const int32_t pause = static_cast<int32_t>(peek_draw(sounds.library.music_rng) % 11);  // r mod (20 / 2 + 1)
        music_tick(sounds.library, music_menu_definition());
        EXPECT_TRUE(sounds.voices()[0].stopped);
        // A pause of 7 leaves 6 after this tick, while 0 and 1 both run out within it.
        if (pause <= 1) {
            ++same_tick;
            EXPECT_EQ(sounds.count("music.menu"), 1u) << seed;
        } else {
            EXPECT_EQ(sounds.library.music_countdown, pause - 1) << seed;
            EXPECT_EQ(sounds.count("music.menu"), 0u) << seed;
        }
    }
    // Both outcomes must have occurred among the 40 seeds, or one branch above would have gone
    // unchecked.
    EXPECT_GT(same_tick, 0);
    EXPECT_LT(same_tick, 40);
}

TEST(AmbientTick, LeavingWaterPlaysTheExitOnceAndSilencesTheLoopAfter20Ticks) {
    Sounds sounds({"ambient.underwater.enter", "ambient.underwater.exit", "ambient.underwater.loop"});
    AmbientState state = ambient_state_new();
    state.rng = 0xA3B1;
    state.additions_delay = 1'000'000;  // no underwater additions in this test
    AmbientPlace place{1, 64, 2, 65.6, true};
    // 45 ticks are more than the level needs: it stops at 40, where the volume is full. A null
    // light function is enough because no biome sounds, and so no mood, are given.
    for (int tick = 0; tick < 45; ++tick) sound_ambient_tick(state, sounds.library, std::nullopt, place, nullptr);
    EXPECT_EQ(sounds.count("ambient.underwater.enter"), 1u);
    ASSERT_TRUE(state.underwater_loop);
    EXPECT_EQ(state.underwater_level, 40);
    EXPECT_EQ(sounds.voices().back().volume, 1.0f);
    EXPECT_EQ(sounds.voices()[0].position->y, 64.0);  // at the player, not the camera
    place.underwater = false;
    // From level 40 the volume is down to 0 after 20 ticks, two levels a tick, yet the loop is
    // still held; one further tick lets it go and marks its voice stopped.
    for (int tick = 1; tick <= 20; ++tick) {
        sound_ambient_tick(state, sounds.library, std::nullopt, place, nullptr);
        ASSERT_TRUE(state.underwater_loop) << tick;
    }
    EXPECT_EQ(sounds.voices()[1].volume, 0.0f);
    sound_ambient_tick(state, sounds.library, std::nullopt, place, nullptr);
    EXPECT_FALSE(state.underwater_loop);
    EXPECT_EQ(sounds.count("ambient.underwater.exit"), 1u);
    EXPECT_TRUE(sounds.voices()[1].stopped);
}

TEST(AmbientTick, ALoopRunsOnAcrossBiomesThatShareItAndFadesOutOtherwise) {
    Sounds sounds({"ambient.cave", "ambient.basalt"});
    AmbientState state = ambient_state_new();
    state.rng = 0xA3B1;
    AmbientSounds plains, forest, deltas;
    plains.loop = forest.loop = "ambient.cave";
    deltas.loop = "ambient.basalt";
    const AmbientPlace place;
    for (int tick = 0; tick < 30; ++tick) sound_ambient_tick(state, sounds.library, plains, place, nullptr);
    // 30 ticks in each of two biomes with the same loop add up to level 60, so the change neither
    // restarted nor doubled the voice. The level rises past 40 while the volume stays at 1.
    for (int tick = 0; tick < 30; ++tick) sound_ambient_tick(state, sounds.library, forest, place, nullptr);
    ASSERT_EQ(sounds.voices().size(), 1u);
    EXPECT_EQ(state.loops[0].level, 60);
    EXPECT_EQ(sounds.voices()[0].volume, 1.0f);
    // Leaving: the level first drops to 40, then one step a tick; removed once below 0.
    for (int tick = 1; tick <= 41; ++tick) sound_ambient_tick(state, sounds.library, deltas, place, nullptr);
    // After the first tick the level is 39, after 41 ticks it is 40 - 41 = -1. The faded loop is
    // still listed and goes with the following tick; the second entry is the basalt loop, which
    // fades in meanwhile.
    ASSERT_EQ(state.loops.size(), 2u);
    EXPECT_EQ(state.loops[0].level, -1);
    sound_ambient_tick(state, sounds.library, deltas, place, nullptr);
    ASSERT_EQ(state.loops.size(), 1u);
    EXPECT_EQ(state.loops[0].event, "ambient.basalt");
    EXPECT_TRUE(sounds.voices()[0].stopped);
    sound_stop_ambient_loops(state, *sounds.library.mixer);
    EXPECT_TRUE(sounds.voices()[1].stopped);
    EXPECT_TRUE(state.loops.empty());
    EXPECT_FALSE(state.current_loop);
}

TEST(AmbientTick, MoodWithExtentZeroSamplesTheCameraBlockAndPlaysBeyondIt) {
    Sounds sounds({"ambient.cave", "ambient.addition"});
    AmbientState state = ambient_state_new();
    state.rng = 0xA3B1;
    AmbientSounds cave;
    cave.additions = {{"ambient.addition", 1.0}, {"ambient.addition", 0.0}};
    cave.mood = AmbientMood{"ambient.cave", 2, 0, 2.0};
    const AmbientPlace place{10.5, 64, -3.25, 65.62, false};
    std::vector<std::array<int32_t, 3>> sampled;
    // The byte holds sky light in its upper four bits and block light in the lower, so 0 is full
    // darkness and the 0xF0 used further down is sky light alone.
    const LightAt dark = [&sampled](int32_t x, int32_t y, int32_t z) {
        sampled.push_back({x, y, z});
        return uint8_t{0};
    };
    sound_ambient_tick(state, sounds.library, cave, place, dark);
    EXPECT_FLOAT_EQ(state.mood, 0.5f);  // block light 0: 1 / tick_delay a tick
    EXPECT_EQ(sounds.count("ambient.cave"), 0u);
    // The second tick brings the mood from 0.5 to 1, which plays the sound and sets the mood back
    // to 0.
    sound_ambient_tick(state, sounds.library, cave, place, dark);
    EXPECT_EQ(state.mood, 0.0f);
    // Coordinates are rounded down, not toward zero: -3.25 gives -4. The height is the camera's
    // 65.62, not the player's 64.
    EXPECT_EQ(sampled, (std::vector<std::array<int32_t, 3>>{{10, 65, -4}, {10, 65, -4}}));
    EXPECT_EQ(sounds.count("ambient.addition"), 2u);  // chance 1 every tick, chance 0 never
    const auto voices = sounds.voices();
    const auto mood = std::find_if(voices.begin(), voices.end(), [](const auto& v) { return v.event == "ambient.cave"; });
    ASSERT_NE(mood, voices.end());
    // From the camera through the block's centre, 2 blocks beyond it.
    const double vx = 0.0, vy = 65.5 - 65.62, vz = -3.5 + 3.25;
    // The length is about 0.277, so the direction is stretched by 2.277 / 0.277, about 8.21: y is
    // near 65.62 - 0.99 = 64.63 and z near -3.25 - 2.05 = -5.30.
    const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
    EXPECT_NEAR(mood->position->y, 65.62 + vy / length * (length + 2.0), 1e-9);
    EXPECT_NEAR(mood->position->z, -3.25 + vz / length * (length + 2.0), 1e-9);
    // Sky light lowers it again, never below 0.
    sound_ambient_tick(state, sounds.library, cave, place, [](int32_t, int32_t, int32_t) { return uint8_t{0xF0}; });
    EXPECT_EQ(state.mood, 0.0f);
}

TEST(LevelEventSound, TheTableAndItsPitches) {
    struct Case {
        int32_t event, data;
        const char* sound;
        float volume;
        uint8_t category;
    };
    // For 1009 the data picks the sound: 0 and 1 have one each, 2 has none. No sound shows as an
    // empty event together with kNoLevelSound.
    const std::vector<Case> cases = {
        {1000, 0, "block.dispenser.dispense", 1.0f, 4},
        {1009, 0, "block.fire.extinguish", 0.5f, 4},
        {1009, 1, "entity.generic.extinguish_fire", 0.7f, 4},
        {1009, 2, "", 1.0f, kNoLevelSound},
        {1015, 0, "entity.ghast.warn", 10.0f, 5},
        {1025, 0, "entity.bat.takeoff", 0.05f, 6},
        {1053, 0, "entity.splash_potion.break", 1.0f, 6},
        {1054, 0, "entity.splash_potion.break", 1.0f, 6},
        {2001, 0, "", 1.0f, kNoLevelSound},
        {-1, 0, "", 1.0f, kNoLevelSound},
    };
    for (const Case& c : cases) {
        uint64_t rng = 99;
        const LevelEventSound sound = level_event_sound(c.event, c.data, rng);
        EXPECT_EQ(sound.event, c.sound) << c.event;
        EXPECT_EQ(sound.volume, c.volume) << c.event;
        EXPECT_EQ(sound.category, c.category) << c.event;
        // Three draws are used up for each event, even one without a sound, so the state
        // afterwards doesn't depend on which event came.
        uint64_t three = 99;
        for (int i = 0; i < 3; ++i) (void)xorshift64_next(three);
        EXPECT_EQ(rng, three) << c.event;
    }
    // The pitches stay within their formulas' ranges over many states.
    for (uint64_t seed = 1; seed < 2000; ++seed) {
        // Multiplying by an odd number modulo 2^64 maps different seeds to different states and
        // none of these to 0, a state a xorshift generator cannot leave.
        uint64_t rng = seed * 0x9E3779B97F4A7C15ull;
        const float p1 = level_event_sound(1016, 0, rng).pitch;
        const float p2 = level_event_sound(1030, 0, rng).pitch;
        const float p3 = level_event_sound(1501, 0, rng).pitch;
        const float p5 = level_event_sound(1051, 0, rng).pitch;
        EXPECT_TRUE(p1 > 0.8f && p1 < 1.2f) << p1;
        EXPECT_TRUE(p2 >= 0.9f && p2 < 1.0f) << p2;
        EXPECT_TRUE(p3 > 1.8f && p3 < 3.4f) << p3;
        // 0.4 divided by a number from 0.8 up to but not including 1.2 lies in this range: 0.4 /
        // 0.8 = 0.5 can occur, 0.4 / 1.2 cannot.
        EXPECT_TRUE(p5 > 0.4f / 1.2f && p5 <= 0.5f) << p5;
    }
    uint64_t a = 5, b = 5;
    EXPECT_EQ(level_event_sound(1001, 0, a).pitch, 1.2f);
    // The call above moved a on, so it is set back to 5 here: equal states must give equal
    // pitches.
    EXPECT_EQ(level_event_sound(1029, 0, b).pitch, level_event_sound(1029, 0, a = 5).pitch);
}

}  // namespace
