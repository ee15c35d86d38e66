// Interface effects that wait for the end of the frame's input: option changes,
// leaving, quitting. Two bytes: a code and an argument that the queue does not read.
#pragma once

#include <cstdint>

struct UiAction {
    uint8_t code = 0;
    uint8_t argument = 0;

    static constexpr uint8_t kReturnToGame = 0x20;
    static constexpr uint8_t kLeave = 0x21;
    static constexpr uint8_t kQuit = 0x22;
    static constexpr uint8_t kReconnect = 0x23;
    static constexpr uint8_t kRespawn = 0x24;

    // Codes 0..31: the option with that id changed.
    static UiAction setting(uint8_t id) { return {id, 0}; }
    bool is_setting() const { return code < 32; }
    bool operator==(const UiAction&) const = default;
};

// Option ids with an effect on the running game beyond the save.
namespace setting_id {
inline constexpr uint8_t kFov = 12;
inline constexpr uint8_t kRenderDistance = 13;
inline constexpr uint8_t kFpsLimit = 14;
inline constexpr uint8_t kGuiScale = 16;
inline constexpr uint8_t kVsync = 17;
inline constexpr uint8_t kSmoothLight = 18;
inline constexpr uint8_t kFullscreen = 19;
inline constexpr uint8_t kShowStats = 21;
inline constexpr uint8_t kVolume = 25;
inline constexpr uint8_t kMusic = 26;
inline constexpr uint8_t kSoundCategory = 27;
inline constexpr uint8_t kAutoJump = 29;
inline constexpr uint8_t kLanguage = 31;
}  // namespace setting_id
