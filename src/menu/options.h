// The game's own options and their file "zarn-settings.txt": one key=value a line,
// read at start-up, written whole after every change. The launcher edits the same
// file with the same functions, so a parse never fails, a missing key keeps its
// default and the written text always holds every key in one fixed order. The key
// bindings follow as "key_<name>=<code>" lines, only those the player changed, so a
// file with the default keys is the 28 option lines alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "menu/key_bindings.h"

inline constexpr const char* kOptionsFileName = "zarn-settings.txt";

// The sound categories of the per-category volumes: the key after "sound_" and the
// label shown when Minecraft has no translation for it. The mixer's category number
// is the index plus 2.
struct SoundOption {
    const char* key;
    const char* label;
};
inline constexpr std::array<SoundOption, 9> kSoundOptions = {{
    {"record", "Platenspelers/nootblokken"},
    {"weather", "Weer"},
    {"block", "Blokken"},
    {"hostile", "Vijandige wezens"},
    {"neutral", "Vriendelijke wezens"},
    {"player", "Spelers"},
    {"ambient", "Omgeving"},
    {"voice", "Stem/spraak"},
    {"ui", "Interface"},
}};

// The frame-rate limits in slider order; 0 (unlimited) is the last step. The only
// values fps_limit ever holds.
inline constexpr std::array<uint32_t, 12> kFpsLimitSteps = {30, 60, 75, 90, 120, 144, 165, 240, 360, 500, 1000, 0};

struct GameOptions {
    uint32_t fov = 70;               // 30..110 degrees
    uint32_t render_distance = 12;   // 2..32 chunks
    uint32_t fps_limit = 0;          // a value of kFpsLimitSteps; 0 = unlimited
    bool vsync = false;
    bool smooth_light = false;
    bool fullscreen = false;
    uint8_t gui_scale = 0;           // 1..6; 0 = automatic
    uint32_t sensitivity = 100;      // 1..200 percent
    bool invert_mouse = false;
    bool show_stats = false;
    bool dxgi = false;
    uint32_t brightness = 50;        // 0..100 percent
    bool clouds = true;
    uint32_t volume = 100;           // master, 0..100 percent
    uint32_t music = 100;
    bool bobbing = true;
    bool auto_jump = false;
    bool discord = true;
    std::string language = "en_us";  // "en_us" or "nl_nl"
    std::array<uint32_t, 9> sound = {100, 100, 100, 100, 100, 100, 100, 100, 100};  // by kSoundOptions
    KeyBindings keys = key_bindings_default();

    bool operator==(const GameOptions&) const = default;
};

GameOptions game_options_default();

// The defaults with each line of the text applied in order; never fails.
GameOptions options_parse(std::string_view text);

// The file text: 28 lines in the fixed order, each "key=value\n".
std::string options_to_text(const GameOptions& options);

// "zarn-settings.txt" of the working folder parsed; the defaults when it is missing,
// unreadable or not UTF-8.
GameOptions options_load();

// Writes the file through a temporary file and a rename, so the launcher never reads
// half a file; a failure is dropped.
void options_save(const GameOptions& options);

// The same two with the file named, for tests and the launcher's client folders.
GameOptions options_load_from(const std::string& path);
void options_save_to(const std::string& path, const GameOptions& options);
