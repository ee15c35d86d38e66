/*
 * Holds two separate parts. music_tick keeps at most one track going: the library remembers its
 * event and voice, and a countdown in ticks spaces the tracks, capped by the definition passed in.
 * level_event_sound is a table from event number to sound, volume, pitch and category, with the
 * random pitches drawn before the lookup.
 */
#include "audio/soundlib_music.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kNoDefinitionPause = 100;
// Put in the countdown when a track starts. The next tick with a definition lowers it to
// max_delay, so it does not cut short the pause drawn when the track ends.
constexpr int32_t kPlaying = std::numeric_limits<int32_t>::max();

// An id that is no longer in the mixer's list counts as finished, and so does any id when the lock
// is poisoned.
bool voice_is_playing(SharedMixer& shared, uint64_t id) {
    MixerLock lock(shared);
    if (lock.poisoned()) return false;
    for (const Voice& voice : lock.mixer().voices) {
        if (voice.id == id) return !voice.stopped;
    }
    return false;
}

int32_t clamp_to_i32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), kPlaying));
}

// r mod (span + 1) for a span that is at least 0.
int64_t draw_below(uint64_t& rng, int64_t span) {
    // A max_delay below min_delay gives a negative span, which is taken as 0: the result is then
    // 0, but the generator still steps.
    return static_cast<int64_t>(xorshift64_next(rng) % (static_cast<uint64_t>(std::max<int64_t>(span, 0)) + 1));
}

}  // namespace

MusicDefinition music_menu_definition() {
    return MusicDefinition{.sound = "music.menu", .min_delay = 20, .max_delay = 600, .replace_current_music = true};
}

void music_tick(SoundLibrary& library, const std::optional<MusicDefinition>& definition) {
    // Comes before the return below, so the bank is taken in even while no music is wanted.
    soundlib_receive_bank(library);
    if (!definition) {
        // A running track plays on. Raising the countdown to at least 100 makes music wait after a
        // definition returns, though a shorter max_delay still caps that wait.
        library.music_countdown = std::max(library.music_countdown, kNoDefinitionPause);
        return;
    }
    if (library.music_event) {
        // Compared by sound, so a new definition with the same track lets it play on. Another
        // track gives way after a short pause: a min_delay of 20 draws 0 to 10.
        if (definition->replace_current_music && *library.music_event != definition->sound) {
            mixer_stop_voice(*library.mixer, library.music_voice);
            library.music_event.reset();
            library.music_countdown = clamp_to_i32(draw_below(library.music_rng, definition->min_delay / 2));
        } else if (!voice_is_playing(*library.mixer, library.music_voice)) {
            library.music_event.reset();
            // For the menu this is 20 + (draw mod 581), so 20 to 600 ticks. The 64-bit sums keep
            // extreme delays from overflowing.
            const int64_t pause =
                definition->min_delay +
                draw_below(library.music_rng, int64_t{definition->max_delay} - int64_t{definition->min_delay});
            library.music_countdown = clamp_to_i32(std::min<int64_t>(pause, library.music_countdown));
        }
    }
    // Shortens a wait left by a definition with longer delays: 5000 becomes 600 under the menu's
    // definition.
    library.music_countdown = std::min(library.music_countdown, definition->max_delay);
    if (library.music_event) return;
    // A countdown of 0 or 1 starts the track in this very tick, so a pause of 0 drawn above plays
    // right away.
    if (--library.music_countdown > 0) return;
    const std::optional<uint64_t> voice = sound_play_event(library, definition->sound, std::nullopt, 1.0f, 1.0f,
                                                           static_cast<uint8_t>(SoundCategory::Music));
    if (voice) {
        library.music_voice = *voice;
        library.music_event = definition->sound;
        library.music_countdown = kPlaying;
    } else {
        // Without a voice, waiting again avoids a new attempt on every tick.
        library.music_countdown = kNoDefinitionPause;
    }
}

// The draws come before the switch, so rng moves three steps whatever the event, even one without
// a sound.
LevelEventSound level_event_sound(int32_t event, int32_t data, uint64_t& rng) {
    const double x1 = xorshift_fraction(xorshift64_next(rng));
    const double x2 = xorshift_fraction(xorshift64_next(rng));
    (void)xorshift64_next(rng);
    // A second generator starts from the new state with its lowest bit set, because xorshift would
    // stay at 0 forever. Its draws leave rng alone.
    uint64_t second = rng | 1;
    const double y1 = xorshift_fraction(xorshift64_next(second));
    const double y2 = xorshift_fraction(xorshift64_next(second));
    const double y3 = xorshift_fraction(xorshift64_next(second));
    // A difference of two draws centres on the middle value: p1 lies between 0.8 and 1.2, p3
    // between 1.8 and 3.4, p4 between 1.2 and 2.0. p2 runs from 0.9 to 1.0, and p5 falls from 0.5
    // at y2 = 0 to about 0.33.
    const auto p1 = static_cast<float>((x1 - x2) * 0.2 + 1.0);
    const auto p2 = static_cast<float>(y1 * 0.1 + 0.9);
    const auto p3 = static_cast<float>((y2 - y3) * 0.8 + 2.6);
    const auto p4 = static_cast<float>((y2 - y3) * 0.4 + 1.6);
    const auto p5 = static_cast<float>(0.4 / (y2 * 0.4 + 0.8));
    constexpr uint8_t block = 4, hostile = 5, neutral = 6;
    // Takes the pitch before the category, while the struct has them the other way round; the rows
    // below follow this order.
    auto sound = [](const char* name, float volume, float pitch, uint8_t category) {
        return LevelEventSound{name, volume, category, pitch};
    };
    switch (event) {
        case 1000: return sound("block.dispenser.dispense", 1.0f, 1.0f, block);
        case 1001: return sound("block.dispenser.fail", 1.0f, 1.2f, block);
        case 1002: return sound("block.dispenser.launch", 1.0f, 1.2f, block);
        case 1004: return sound("entity.firework_rocket.shoot", 1.0f, 1.2f, neutral);
        // Here `data` picks the sound: 0 takes the higher pitch p3, 1 the lower p4, and other
        // values give an empty result.
        case 1009:
            if (data == 0) return sound("block.fire.extinguish", 0.5f, p3, block);
            if (data == 1) return sound("entity.generic.extinguish_fire", 0.7f, p4, block);
            return {};
        case 1015: return sound("entity.ghast.warn", 10.0f, p1, hostile);
        case 1016: return sound("entity.ghast.shoot", 10.0f, p1, hostile);
        case 1017: return sound("entity.ender_dragon.shoot", 10.0f, p1, hostile);
        case 1018: return sound("entity.blaze.shoot", 2.0f, p1, hostile);
        case 1019: return sound("entity.zombie.attack_wooden_door", 2.0f, p1, hostile);
        case 1020: return sound("entity.zombie.attack_iron_door", 2.0f, p1, hostile);
        case 1021: return sound("entity.zombie.break_wooden_door", 2.0f, p1, hostile);
        case 1022: return sound("entity.wither.break_block", 2.0f, p1, hostile);
        case 1024: return sound("entity.wither.shoot", 2.0f, p1, hostile);
        case 1025: return sound("entity.bat.takeoff", 0.05f, p1, neutral);
        case 1026: return sound("entity.zombie.infect", 2.0f, p1, hostile);
        case 1027: return sound("entity.zombie_villager.converted", 2.0f, p1, hostile);
        case 1029: return sound("block.anvil.destroy", 1.0f, p2, block);
        case 1030: return sound("block.anvil.use", 1.0f, p2, block);
        case 1031: return sound("block.anvil.land", 0.3f, p2, block);
        case 1033: return sound("block.chorus_flower.grow", 1.0f, 1.0f, block);
        case 1034: return sound("block.chorus_flower.death", 1.0f, 1.0f, block);
        case 1035: return sound("block.brewing_stand.brew", 1.0f, 1.0f, block);
        case 1039: return sound("entity.phantom.bite", 0.3f, p2, hostile);
        case 1040: return sound("entity.zombie.converted_to_drowned", 2.0f, p1, hostile);
        case 1041: return sound("entity.husk.converted_to_zombie", 2.0f, p1, hostile);
        case 1042: return sound("block.grindstone.use", 1.0f, p2, block);
        case 1043: return sound("item.book.page_turn", 1.0f, p2, block);
        case 1044: return sound("block.smithing_table.use", 1.0f, p2, block);
        case 1045: return sound("block.pointed_dripstone.land", 2.0f, p2, block);
        case 1046: return sound("block.pointed_dripstone.drip_lava_into_cauldron", 2.0f, p2, block);
        case 1047: return sound("block.pointed_dripstone.drip_water_into_cauldron", 2.0f, p2, block);
        case 1048: return sound("entity.skeleton.converted_to_stray", 2.0f, p1, hostile);
        case 1049: return sound("block.crafter.craft", 1.0f, 1.0f, block);
        case 1050: return sound("block.crafter.fail", 1.0f, 1.0f, block);
        case 1051: return sound("entity.wind_charge.throw", 0.5f, p5, block);
        case 1053:
        case 1054: return sound("entity.splash_potion.break", 1.0f, p2, neutral);
        case 1501: return sound("block.lava.extinguish", 0.5f, p3, block);
        case 1502: return sound("block.redstone_torch.burnout", 0.5f, p3, block);
        case 1503: return sound("block.end_portal_frame.fill", 1.0f, 1.0f, block);
        case 1505: return sound("item.bone_meal.use", 1.0f, 1.0f, block);
        default: return {};
    }
}
