/*
 * Turns the options file's text into GameOptions and back. Parsing starts from the defaults and
 * hands each trimmed key and value to apply_line, which limits or rejects the value, so bad input
 * never stops the load. Writing builds the whole text anew from the struct, so unknown keys and
 * malformed lines of an earlier file are not carried over. The load and save functions only add
 * the file access around these two.
 */
#include "menu/options.h"

#include <algorithm>
#include <optional>

#include "base/terminal_text.h"
#include "foundation/settings_file.h"
#include "platform/files.h"
#include "platform/file_write.h"

namespace {

// An unsigned 32-bit decimal: an optional '+', then digits only, at most 4294967295.
std::optional<uint32_t> parse_number(std::string_view value) {
    // One sign is taken off before the empty check, so a lone "+" is no number and "++5" fails at
    // its second sign.
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    // The limit is checked after each digit, so number is at most 4294967295 before it is
    // multiplied and the 64-bit sum cannot wrap, however long the input.
    uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<uint32_t>(number);
}

// Anything but exactly "true" means off, "True" and "1" included; a malformed switch does not keep
// its default.
bool parse_switch(std::string_view value) { return value == "true"; }

// Out of range goes to the nearest bound, and unparsable text keeps the current value: for fov,
// "200" gives 110 and "abc" leaves 70.
uint32_t clamp_or_keep(std::string_view value, uint32_t current, uint32_t low, uint32_t high) {
    return std::clamp(parse_number(value).value_or(current), low, high);
}

// Unlike clamp_or_keep, unparsable text resets to the fallback even after an earlier valid line:
// "volume=30" followed by "volume=x" ends at 100.
uint32_t capped_or(std::string_view value, uint32_t cap, uint32_t fallback) {
    auto number = parse_number(value);
    return number ? std::min(*number, cap) : fallback;
}

// Applies one pair over what is already set, so of repeated keys the later valid line counts.
// Unknown keys change nothing, and any language other than "nl_nl" becomes "en_us".
void apply_line(GameOptions& o, std::string_view key, std::string_view value) {
    if (key == "fov") o.fov = clamp_or_keep(value, o.fov, 30, 110);
    else if (key == "render_distance") o.render_distance = clamp_or_keep(value, o.render_distance, 2, 32);
    else if (key == "fps_limit") {
        // The limit must equal a step and is not rounded to one: 100 is ignored, 120 is taken.
        auto number = parse_number(value);
        if (number && std::find(kFpsLimitSteps.begin(), kFpsLimitSteps.end(), *number) != kFpsLimitSteps.end()) {
            o.fps_limit = *number;
        }
    } else if (key == "sensitivity") o.sensitivity = clamp_or_keep(value, o.sensitivity, 1, 200);
    else if (key == "gui_scale") o.gui_scale = static_cast<uint8_t>(capped_or(value, 6, 0));
    else if (key == "brightness") o.brightness = capped_or(value, 100, 50);
    else if (key == "volume") o.volume = capped_or(value, 100, 100);
    else if (key == "music") o.music = capped_or(value, 100, 100);
    else if (key == "vsync") o.vsync = parse_switch(value);
    else if (key == "smooth_light") o.smooth_light = parse_switch(value);
    else if (key == "fullscreen") o.fullscreen = parse_switch(value);
    else if (key == "invert_mouse") o.invert_mouse = parse_switch(value);
    else if (key == "show_stats") o.show_stats = parse_switch(value);
    else if (key == "dxgi") o.dxgi = parse_switch(value);
    else if (key == "clouds") o.clouds = parse_switch(value);
    else if (key == "bobbing") o.bobbing = parse_switch(value);
    else if (key == "auto_jump") o.auto_jump = parse_switch(value);
    else if (key == "discord") o.discord = parse_switch(value);
    else if (key == "language") o.language = (value == "nl_nl") ? "nl_nl" : "en_us";
    else if (key.starts_with("sound_")) {
        // substr(6) drops "sound_"; the index of the matching entry in kSoundOptions is also the
        // index into o.sound, so both arrays must keep the same order and size.
        for (size_t i = 0; i < kSoundOptions.size(); ++i) {
            if (key.substr(6) == kSoundOptions[i].key) o.sound[i] = capped_or(value, 100, 100);
        }
    } else if (key.starts_with("key_")) {
        // A key code the window can report (1..255); anything else keeps the binding.
        const KeyAction action = key_action_of_name(key.substr(4));
        const std::optional<uint32_t> code = parse_number(value);
        if (action != KeyAction::None && code && *code >= 1 && *code <= 255)
            o.keys.key_of[static_cast<size_t>(action)] = static_cast<uint8_t>(*code);
    }
}

}  // namespace

GameOptions game_options_default() { return {}; }

GameOptions options_parse(std::string_view text) {
    GameOptions options;
    while (!text.empty()) {
        // Without a final newline, find gives npos: substr then takes the whole rest as the last
        // line, and text becomes empty, which ends the loop.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Files with Windows line endings leave a carriage return before each newline.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The first '=' splits the line, so a value may itself contain one; a line without any is
        // skipped.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        apply_line(options, trim_white_space(line.substr(0, equals)), trim_white_space(line.substr(equals + 1)));
    }
    return options;
}

// Key names here must match those in apply_line, or a saved option is lost at the next load.
std::string options_to_text(const GameOptions& o) {
    std::string out;
    auto number = [&](const char* key, uint32_t value) { out += std::string(key) + "=" + std::to_string(value) + "\n"; };
    auto flag = [&](const char* key, bool value) { out += std::string(key) + "=" + (value ? "true" : "false") + "\n"; };
    number("fov", o.fov);
    number("render_distance", o.render_distance);
    number("fps_limit", o.fps_limit);
    flag("vsync", o.vsync);
    flag("smooth_light", o.smooth_light);
    flag("fullscreen", o.fullscreen);
    number("gui_scale", o.gui_scale);
    number("sensitivity", o.sensitivity);
    flag("invert_mouse", o.invert_mouse);
    flag("show_stats", o.show_stats);
    flag("dxgi", o.dxgi);
    number("brightness", o.brightness);
    flag("clouds", o.clouds);
    number("volume", o.volume);
    number("music", o.music);
    flag("bobbing", o.bobbing);
    flag("auto_jump", o.auto_jump);
    flag("discord", o.discord);
    out += "language=" + o.language + "\n";
    // The temporary string lives until the call ends, so its c_str() stays valid while number
    // copies it.
    for (size_t i = 0; i < kSoundOptions.size(); ++i) number(("sound_" + std::string(kSoundOptions[i].key)).c_str(), o.sound[i]);
    for (const KeyBindingDefault& d : kKeyBindingDefaults) {
        const uint8_t key = o.keys.key_of[static_cast<size_t>(d.action)];
        // A binding left out comes back as its default, because options_parse starts from
        // key_bindings_default().
        if (key != d.key) number(("key_" + std::string(d.name)).c_str(), key);
    }
    return out;
}

GameOptions options_load_from(const std::string& path) {
    // Every line that is UTF-8 counts; a file that cannot be read is kept for the player.
    return options_parse(settings_file_read(path_from_utf8(path)));
}

// Callers get no sign of a failed write; the options in memory stay as they are.
void options_save_to(const std::string& path, const GameOptions& options) {
    (void)settings_file_write(path_from_utf8(path), options_to_text(options));
}

GameOptions options_load() { return options_load_from(kOptionsFileName); }

void options_save(const GameOptions& options) { options_save_to(kOptionsFileName, options); }
