#include "client/sound_system.h"

#include "audio/soundlib_loader.h"
#include "client/startup_sounds.h"

std::shared_ptr<SoundSystem> sound_system_start(MixerHandle mixer) {
    ChannelReceiver<SoundBank> bank = soundlib_start_loader();
    auto sound = std::make_shared<SoundSystem>();
    sound->library = soundlib_new(std::move(mixer), startup_click_sound(), std::move(bank));
    return sound;
}

GameSounds game_sounds_for(std::shared_ptr<SoundSystem> sound) {
    GameSounds sounds;
    sounds.play_event = [sound](const SoundRequest& request) {
        std::optional<SoundPlace> place;
        if (request.position) place = SoundPlace{request.position->x, request.position->y, request.position->z};
        (void)sound_play_event(sound->library, request.event, place, request.volume, request.pitch, request.category);
    };
    sounds.play_click = [sound] { (void)sound_play_click(sound->library); };
    sounds.stop_all = [sound] { mixer_stop_category(*sound->library.mixer, kEveryCategory); };
    return sounds;
}
