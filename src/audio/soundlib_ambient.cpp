/*
 * Moves the place's sounds on by one step per call: a change of loop is settled first, then fades
 * advance, then additions, mood and water are rolled. Loops are held as mixer voice ids with a
 * level that becomes a volume. One generator in the state serves all the random draws in turn, so
 * an added draw shifts those after it.
 */
#include "audio/soundlib_ambient.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kFullLevel = 40;
constexpr uint8_t kAmbient = static_cast<uint8_t>(SoundCategory::Ambient);

float level_volume(int32_t level) { return std::clamp(static_cast<float>(level) / kFullLevel, 0.0f, 1.0f); }

// Casting a double outside the int32 range is undefined, hence the clamp and the test for NaN. The
// floor sends -0.5 to block -1; a plain cast would give 0.
int32_t block_coordinate(double value) {
    const double floored = std::floor(value);
    if (std::isnan(floored)) return 0;
    return static_cast<int32_t>(std::clamp(floored, -2147483648.0, 2147483647.0));
}

void play_flat(SoundLibrary& library, const std::string& event) {
    (void)sound_play_event(library, event, std::nullopt, 1.0f, 1.0f, kAmbient);
}

void change_loop(AmbientState& state, SoundLibrary& library, const std::optional<std::string>& wanted) {
    if (wanted == state.current_loop) return;
    state.current_loop = wanted;
    for (AmbientLoop& loop : state.loops) {
        // A loop that fades in keeps counting past 40. Without this cap, one at 500 would stay at
        // full volume for 460 ticks before it began to fade.
        loop.level = std::min(loop.level, kFullLevel);
        loop.direction = -1;
    }
    if (!wanted) return;
    for (AmbientLoop& loop : state.loops) {
        if (loop.event == *wanted) {
            // A loop at -1 stays in the list until fade_loops drops it, so a quick return revives
            // the same voice instead of starting a second one.
            loop.level = std::max(loop.level, 0);
            loop.direction = 1;
            return;
        }
    }
    if (std::optional<uint64_t> voice = sound_play_looping(library, *wanted))
        state.loops.push_back(AmbientLoop{*wanted, *voice, 0, 1});
}

void fade_loops(AmbientState& state, SharedMixer& mixer) {
    std::erase_if(state.loops, [&mixer](AmbientLoop& loop) {
        // Tested before the step, so a loop that reaches -1 gets volume 0 in that tick and is
        // stopped in the next.
        if (loop.level < 0) {
            mixer_stop_voice(mixer, loop.voice);
            return true;
        }
        loop.level += loop.direction;
        mixer_set_voice_volume(mixer, loop.voice, level_volume(loop.level));
        return false;
    });
}

void mood_tick(AmbientState& state, SoundLibrary& library, const AmbientMood& mood, const AmbientPlace& place,
               const LightAt& light) {
    const int32_t extent = mood.block_search_extent;
    // An extent of 8 gives n = 17 and offsets from -8 to 8. The doubling is done in 64 bits so
    // that it cannot overflow.
    const uint64_t n = extent < 2 ? 1 : static_cast<uint64_t>(2 * static_cast<int64_t>(extent) + 1);
    auto offset = [&](uint64_t draw) { return static_cast<double>(draw % n) - extent; };
    const int32_t bx = block_coordinate(place.x + offset(xorshift64_next(state.rng)));
    const int32_t by = block_coordinate(place.camera_y + offset(xorshift64_next(state.rng)));
    const int32_t bz = block_coordinate(place.z + offset(xorshift64_next(state.rng)));
    const uint8_t packed = light ? light(bx, by, bz) : 0;
    const int sky = packed >> 4, block = packed & 15;
    if (sky > 0) {
        state.mood -= static_cast<float>(sky) / 15.0f * 0.001f;
    } else {
        const int32_t delay = mood.tick_delay >= 2 ? mood.tick_delay : 1;
        // Block light 0 adds 1/delay, 1 changes nothing and 15 takes 14/delay away. With a delay
        // of 6000, about 6000 dark ticks fill the mood.
        state.mood -= static_cast<float>(block - 1) / static_cast<float>(delay);
    }
    if (state.mood >= 1.0f) {
        const double vx = bx + 0.5 - place.x, vy = by + 0.5 - place.camera_y, vz = bz + 0.5 - place.z;
        // The sound goes on the line through the sampled block, `offset` further out: length 4 and
        // offset 2 give a reach of 1.5, so 6 away. The 0.001 floor prevents a division by zero.
        const double length = std::max(std::sqrt(vx * vx + vy * vy + vz * vz), 0.001);
        const double reach = (length + mood.offset) / length;
        (void)sound_play_event(library, mood.sound, SoundPlace{place.x + vx * reach, place.camera_y + vy * reach, place.z + vz * reach},
                               1.0f, 1.0f, kAmbient);
        state.mood = 0.0f;
    } else {
        state.mood = std::max(state.mood, 0.0f);
    }
}

void water_tick(AmbientState& state, SoundLibrary& library, const AmbientPlace& place) {
    if (place.underwater != state.was_underwater) {
        (void)sound_play_event(library, place.underwater ? "ambient.underwater.enter" : "ambient.underwater.exit",
                               SoundPlace{place.x, place.y, place.z}, 1.0f, 1.0f, kAmbient);
        // Diving again during the fade-out keeps the old voice, whose level climbs from where it
        // was.
        if (place.underwater && !state.underwater_loop) {
            if (std::optional<uint64_t> voice = sound_play_looping(library, "ambient.underwater.loop")) {
                state.underwater_loop = *voice;
                state.underwater_level = 0;
            }
        }
        state.was_underwater = place.underwater;
    }
    if (state.underwater_loop) {
        // Fades in over 40 ticks and out about twice as fast: from 40, the 21st tick above water
        // gives -2 and stops the voice.
        if (place.underwater) state.underwater_level = std::min(state.underwater_level + 1, kFullLevel);
        else state.underwater_level -= 2;
        if (state.underwater_level < 0) {
            mixer_stop_voice(*library.mixer, *state.underwater_loop);
            state.underwater_loop.reset();
        } else {
            mixer_set_voice_volume(*library.mixer, *state.underwater_loop,
                                   std::min(static_cast<float>(state.underwater_level) / kFullLevel, 1.0f));
        }
    }
    --state.additions_delay;
    if (!place.underwater || state.additions_delay > 0) return;
    // One draw picks at most one sound, rarest limit first: 0.0005 is past 0.0001 but under 0.001,
    // so it is the rare one. About 99 draws in 100 play nothing.
    const double r = xorshift_fraction(xorshift64_next(state.rng));
    const char* event = r < 0.0001 ? "ambient.underwater.loop.additions.ultra_rare"
                        : r < 0.001 ? "ambient.underwater.loop.additions.rare"
                        : r < 0.01  ? "ambient.underwater.loop.additions"
                                    : nullptr;
    if (!event) return;
    state.additions_delay = 0;
    play_flat(library, event);
}

}  // namespace

AmbientState ambient_state_new() {
    AmbientState state;
    state.rng = sound_clock_seed();
    return state;
}

void sound_ambient_tick(AmbientState& state, SoundLibrary& library, const std::optional<AmbientSounds>& sounds,
                        const AmbientPlace& place, const LightAt& light) {
    change_loop(state, library, sounds ? sounds->loop : std::nullopt);
    fade_loops(state, *library.mixer);
    if (sounds) {
        for (const AmbientAddition& addition : sounds->additions) {
            // The fraction lies in [0, 1), so a chance of 0 never plays and a chance of 1 always
            // does.
            if (addition.tick_chance > xorshift_fraction(xorshift64_next(state.rng))) play_flat(library, addition.sound);
        }
        if (sounds->mood) mood_tick(state, library, *sounds->mood, place, light);
    }
    water_tick(state, library, place);
}

void sound_stop_ambient_loops(AmbientState& state, SharedMixer& mixer) {
    for (const AmbientLoop& loop : state.loops) mixer_stop_voice(mixer, loop.voice);
    state.loops.clear();
    if (state.underwater_loop) mixer_stop_voice(mixer, *state.underwater_loop);
    state.underwater_loop.reset();
    // Forgetting the loop lets change_loop start the same one again; otherwise it would see no
    // change and return early.
    state.current_loop.reset();
    state.mood = 0.0f;
    state.was_underwater = false;
}
