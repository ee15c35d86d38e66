/*
 * Ties the game's sound requests, the music and the ambience to the sound library and its mixer.
 * sound_system_start builds the shared system, and game_sounds_for wraps it in the callbacks the
 * game plays and stops sounds with. sound_system_frame turns uneven frame times into fixed ticks,
 * each of which picks the music and, once the player has spawned, runs the ambience. For both,
 * what the camera's biome defines goes before what the dimension defines.
 */
#include "client/sound_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/soundlib_loader.h"
#include "net/biome.h"
#include "world/player_tick.h"
#include "client/startup_sounds.h"
#include "world/float_cast.h"
#include "world/world.h"

namespace {

constexpr float kSoundTick = 0.05f;
// Record, weather, blocks, hostile, neutral, player, ambient and voice: the categories
// of sounds that belong to a world.
constexpr uint8_t kFirstWorldCategory = static_cast<uint8_t>(SoundCategory::Record),
                  kLastWorldCategory = static_cast<uint8_t>(SoundCategory::Voice);


// Coordinates are floored, so a camera at -0.5 is in block -1. Gives null when the world has no
// biome there or the id lies outside the list, and callers then fall back on the dimension. The
// pointer leads into shown.biomes and lasts no longer than that list.
const BiomeEntry* biome_at(const SoundWorld& shown, const SoundView& camera) {
    const std::optional<uint8_t> id = world_get_biome(shown.world, floor_to_i32_saturating(camera.x),
                                                      floor_to_i32_saturating(camera.y),
                                                      floor_to_i32_saturating(camera.z));
    if (!id || *id >= shown.biomes.size()) return nullptr;
    return &shown.biomes[*id];
}

bool in_world(const std::optional<SoundWorld>& shown) { return shown && shown->spawned; }

}  // namespace

std::shared_ptr<SoundSystem> sound_system_start(MixerHandle mixer) {
    ChannelReceiver<SoundBank> bank = soundlib_start_loader();
    auto sound = std::make_shared<SoundSystem>();
    sound->library = soundlib_new(std::move(mixer), startup_click_sound(), std::move(bank));
    return sound;
}

// Each callback holds its own share of the system, so the library and the mixer handle live at
// least as long as any callback does.
GameSounds game_sounds_for(std::shared_ptr<SoundSystem> sound) {
    GameSounds sounds;
    sounds.play_event = [sound](const SoundRequest& request) {
        std::optional<SoundPlace> place;
        // A request without a position is passed on without a place.
        if (request.position) place = SoundPlace{request.position->x, request.position->y, request.position->z};
        (void)sound_play_event(sound->library, request.event, place, request.volume, request.pitch, request.category);
    };
    sounds.play_click = [sound] { (void)sound_play_click(sound->library); };
    sounds.stop_all = [sound] {
        mixer_stop_category(*sound->library.mixer, kEveryCategory);
        // The ambient loops have a state of their own next to the mixer's voices, so they are
        // stopped through it as well.
        sound_stop_ambient_loops(sound->ambient, *sound->library.mixer);
    };
    sounds.stop_world = [sound] {
        // Music, the menu's sounds and voices not placed by the world play on; what the
        // world left behind would sound at the same numbers in the next one.
        for (uint8_t category = kFirstWorldCategory; category <= kLastWorldCategory; ++category)
            mixer_stop_category(*sound->library.mixer, category);
        sound_stop_ambient_loops(sound->ambient, *sound->library.mixer);
    };
    sounds.stop_category = [sound](uint8_t category) { mixer_stop_category(*sound->library.mixer, category); };
    return sounds;
}

std::optional<MusicDefinition> sound_music_definition(const std::optional<SoundWorld>& shown,
                                                      const SoundView& camera) {
    // No world and a world not yet spawned differ: the first asks for the menu's music, the second
    // for none.
    if (!shown) return music_menu_definition();
    if (!shown->spawned) return std::nullopt;
    // The biome's music, else the dimension's.
    const BiomeEntry* biome = biome_at(*shown, camera);
    const std::optional<BackgroundMusic>& chosen =
        biome && biome->background_music ? biome->background_music : shown->environment.background_music;
    if (!chosen) return std::nullopt;
    const BackgroundMusic& music = *chosen;
    // Fluid goes before creative mode. A creative player under water hears the underwater music if
    // there is any, else the creative music, else the default.
    if (shown->camera_in_fluid && music.underwater) return music.underwater;
    if (shown->game_mode == 1 && music.creative) return music.creative;
    return music.default_music;
}

void sound_system_frame(SoundSystem& sound, float frame_seconds, const std::optional<SoundWorld>& shown,
                        const SoundView& camera) {
    // Written as a negation so that NaN is turned away too. Once added, it would stay in the
    // accumulator and no tick would ever run again.
    if (!(frame_seconds > 0)) return;
    sound.tick_accumulator += frame_seconds;
    // The remainder carries over to the next frame: 0.12 s from an empty accumulator runs two
    // ticks and leaves about 0.02 s. All the ticks of a long frame see the same world and camera.
    while (sound.tick_accumulator >= kSoundTick) {
        sound.tick_accumulator -= kSoundTick;
        music_tick(sound.library, sound_music_definition(shown, camera));
        // Goes on with the loop rather than leaving it, so the music still gets its remaining
        // ticks outside a world.
        if (!in_world(shown)) continue;
        const BiomeEntry* biome = biome_at(*shown, camera);
        const std::optional<AmbientSounds>& ambient =
            biome && biome->ambient_sounds ? biome->ambient_sounds : shown->environment.ambient_sounds;
        const PlayerState& player = shown->player;
        const AmbientPlace place{player.x, player.y, player.z, camera.y, shown->camera_in_fluid};
        const World& world = shown->world;
        sound_ambient_tick(sound.ambient, sound.library, ambient, place,
                           [&world](int32_t x, int32_t y, int32_t z) { return world_get_light(world, x, y, z); });
    }
}

void play_level_event_sound(const GameSounds& sounds, int32_t event, const BlockPosition& position, int32_t data) {
    if (event == 2001 || event == 2019 || event == 2020) return;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    // Setting the lowest bit makes neighbouring milliseconds share a state: 1000 and 1001 both
    // give 1001. The generator lives for this one call, so events within the same pair start from
    // the same number.
    uint64_t rng = static_cast<uint64_t>(millis) | 1;  // xorshift needs a state other than 0
    const LevelEventSound sound = level_event_sound(event, data, rng);
    if (sound.category == kNoLevelSound) return;
    // Half a block on each axis leads from the block's corner to its centre: block -1 plays at
    // -0.5.
    sound_play_event(sounds, SoundRequest{sound.event, Vec3d{position.x + 0.5, position.y + 0.5, position.z + 0.5},
                                          sound.volume, sound.pitch, sound.category});
}
