/*
 * Turns a menu action and the current GameOptions into a control's label, its handle's place from
 * 0 to 1, and the new setting when that handle moves. The slider functions form a round trip:
 * options_slider_position maps a setting to a fraction, and options_set_from_slider maps a
 * fraction back through options_slider_steps. Offsets and spans are written out in each of these
 * three, so a range must be changed in all of them together. No state is kept here; the caller
 * passes the options in.
 */
#include <algorithm>
#include <cmath>

#include "foundation/lang.h"
#include "menu/in_game_menu.h"
#include "ui/own_texts.h"

namespace {

// The arg of an Unavailable action is an index into the table of these, so a new entry goes at the
// end; anywhere else it would shift the texts that the page layouts pick by number.
struct Placeholder {
    std::string_view key, fallback;
};

// The buttons of pages the client does not have, shown disabled where the game shows them.
constexpr Placeholder kPlaceholders[] = {
    {"gui.advancements", "Vooruitgangen"},
    {"gui.stats", "Statistieken"},
    {"menu.options.world", "Wereldopties..."},
    {"options.online", "Online..."},
    {"options.skinCustomisation", "Skin aanpassen..."},
    {"options.language", "Taal..."},
    {"options.chat", "Chatinstellingen..."},
    {"options.resourcepack", "Bronpakketten..."},
    {"options.accessibility", "Toegankelijkheid..."},
    {"options.telemetry", "Telemetriegegevens..."},
    {"options.credits_and_attribution", "Credits en vermeldingen..."},
    {"options.mouse_settings", "Muisinstellingen..."},
    {"controls.keybinds", "Toetsen..."},
};
constexpr size_t kPlaceholderCount = sizeof(kPlaceholders) / sizeof(kPlaceholders[0]);

std::string number_text(uint32_t value) { return std::to_string(value); }

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. `from` must not be empty: an empty pattern matches at every position and the
// loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string switch_label(std::string_view key, std::string_view fallback, bool on) {
    return menu_label_with_value(menu_translate_owned(key, fallback),
                                 on ? menu_translate_owned("options.on", "Aan") : menu_translate_owned("options.off", "Uit"));
}

std::string slider_label(std::string_view key, std::string_view fallback, std::string_view value) {
    return menu_label_with_value(menu_translate_owned(key, fallback), value);
}

// Takes the name from own_text where switch_label uses menu_translate_owned; the on and off words
// come from the same keys in both.
std::string own_switch_label(std::string_view key, std::string_view fallback, bool on) {
    return menu_label_with_value(own_text(key, fallback),
                                 on ? menu_translate_owned("options.on", "Aan") : menu_translate_owned("options.off", "Uit"));
}

std::string fov_value(uint32_t fov) {
    if (fov == 70) return menu_translate_owned("options.fov.min", "Normaal");
    if (fov == 110) return menu_translate_owned("options.fov.max", "Quake Pro");
    return number_text(fov);
}

std::string brightness_value(uint32_t brightness) {
    if (brightness == 0) return menu_translate_owned("options.gamma.min", "Somber");
    if (brightness == 50) return menu_translate_owned("options.gamma.default", "Standaard");
    if (brightness == 100) return menu_translate_owned("options.gamma.max", "Helder");
    return "+" + number_text(brightness) + "%";
}

std::string fps_value(uint32_t limit) {
    // 0 means no limit and must be caught first, or the label would read "0 fps". Other values
    // fill the %s of the pattern: 60 gives "60 fps" with the fallback.
    if (limit == 0) return menu_translate_owned("options.framerateLimit.max", "Onbeperkt");
    return replace_all(menu_translate_owned("options.framerate", "%s fps"), "%s", number_text(limit));
}

std::string_view language_name(std::string_view code) { return code == "nl_nl" ? "Nederlands" : "English"; }

// The place of the limit in the slider's steps; a value outside them sits with unlimited.
size_t fps_step_index(uint32_t limit) {
    const auto found = std::find(kFpsLimitSteps.begin(), kFpsLimitSteps.end(), limit);
    return found == kFpsLimitSteps.end() ? kFpsLimitSteps.size() - 1 : static_cast<size_t>(found - kFpsLimitSteps.begin());
}

// round(span x p) for p clamped to 0..1 (NaN as 0), halves away from zero.
uint32_t slider_steps_at(float position, uint32_t span) {
    // NaN is caught before the clamp because comparisons with NaN are false: std::clamp would hand
    // it back unchanged, and std::lround has no specified result for it.
    const float p = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    return static_cast<uint32_t>(std::lround(static_cast<double>(p) * span));
}

// The inverse of adding an offset to a step count: an fov of 70 with offset 30 and span 80 gives
// 0.5. Subtracting in double lets a value below the offset come out negative instead of wrapping
// round as unsigned; the result is not clamped.
float fraction(uint32_t value, uint32_t offset, uint32_t span) {
    return static_cast<float>(static_cast<double>(value) - offset) / static_cast<float>(span);
}

}  // namespace

std::string menu_translate_owned(std::string_view key, std::string_view fallback) {
    if (std::optional<std::string> text = lang_lookup(key)) return std::move(*text);
    return std::string(fallback);
}

std::string menu_label_with_value(std::string_view label, std::string_view value) {
    std::string out(label);
    out += ": ";
    out += value;
    return out;
}

std::string menu_volume_label(std::string_view label, uint32_t volume) {
    if (volume == 0) return menu_label_with_value(label, menu_translate_owned("options.off", "Uit"));
    return menu_label_with_value(label, number_text(volume) + "%");
}

std::string menu_widget_label(MenuAction action, uint8_t arg, const GameOptions& o) {
    using A = MenuAction;
    switch (action) {
        case A::ReturnToGame: return menu_translate_owned("menu.returnToGame", "Terug naar het spel");
        case A::OpenOptions: return menu_translate_owned("menu.options", "Opties...");
        case A::LeaveWorld:
            // build_game_menu passes 1 for a local world, which picks the text about saving, and 0
            // for the disconnect text.
            return arg != 0 ? menu_translate_owned("menu.returnToMenu", "Opslaan en naar hoofdmenu")
                       : menu_translate_owned("menu.disconnect", "Verbinding verbreken");
        case A::Done: return menu_translate_owned("gui.done", "Klaar");
        case A::Respawn: return menu_translate_owned("deathScreen.respawn", "Respawnen");
        case A::TitleScreen: return menu_translate_owned("deathScreen.titleScreen", "Hoofdmenu");
        case A::OpenVideo: return menu_translate_owned("options.video", "Grafische instellingen...");
        case A::OpenSound: return menu_translate_owned("options.sounds", "Muziek en geluid...");
        case A::OpenControls: return menu_translate_owned("options.controls", "Besturing...");
        case A::Unavailable: {
            // The modulo keeps any arg inside the table: with 13 entries, 13 reads entry 0 again.
            const Placeholder& p = kPlaceholders[arg % kPlaceholderCount];
            return menu_translate_owned(p.key, p.fallback);
        }
        case A::Fov: return slider_label("options.fov", "Gezichtsveld", fov_value(o.fov));
        case A::RenderDistance:
            return slider_label("options.renderDistance", "Zichtafstand",
                                replace_all(menu_translate_owned("options.chunks", "%s chunks"), "%s",
                                            number_text(o.render_distance)));
        case A::FpsLimit: return slider_label("options.framerateLimit", "Max. framerate", fps_value(o.fps_limit));
        case A::Sensitivity:
            return slider_label("options.sensitivity", "Gevoeligheid", number_text(o.sensitivity) + "%");
        case A::GuiScale:
            return slider_label("options.guiScale", "GUI-schaal",
                                o.gui_scale == 0 ? menu_translate_owned("options.guiScale.auto", "Auto")
                                                 : number_text(o.gui_scale));
        case A::Vsync: return switch_label("options.vsync", "VSync", o.vsync);
        case A::SmoothLight: return switch_label("options.ao", "Zachte belichting", o.smooth_light);
        case A::Fullscreen: return switch_label("options.fullscreen", "Volledig scherm", o.fullscreen);
        case A::InvertMouse: return switch_label("options.invertMouse", "Muis omkeren", o.invert_mouse);
        case A::ShowStats: return own_switch_label("zarn.option.fps_counter", "FPS-teller (F3)", o.show_stats);
        case A::Dxgi: return own_switch_label("zarn.option.dxgi", "Snelle weergave (DXGI)", o.dxgi);
        case A::Brightness: return slider_label("options.gamma", "Helderheid", brightness_value(o.brightness));
        // Uses slider_label only to format its text; menu_is_slider leaves clouds out, so the
        // widget gets no slider position.
        case A::Clouds:
            return slider_label("options.renderClouds", "Wolken",
                                o.clouds ? menu_translate_owned("options.clouds.fancy", "Mooi")
                                         : menu_translate_owned("options.off", "Uit"));
        case A::MasterVolume:
            return menu_volume_label(menu_translate_owned("soundCategory.master", "Totaalvolume"), o.volume);
        case A::MusicVolume: return menu_volume_label(menu_translate_owned("soundCategory.music", "Muziek"), o.music);
        case A::CategoryVolume: {
            // The arg wraps at the end of kSoundOptions, and the same n reads o.sound, so both
            // must keep the same order and o.sound must be at least as long.
            const size_t n = arg % kSoundOptions.size();
            return menu_volume_label(
                menu_translate_owned(std::string("soundCategory.") + kSoundOptions[n].key, kSoundOptions[n].label),
                o.sound[n]);
        }
        case A::ViewBobbing: return switch_label("options.viewBobbing", "Beeldschommeling", o.bobbing);
        case A::AutoJump: return switch_label("options.autoJump", "Automatisch springen", o.auto_jump);
        case A::Discord: return own_switch_label("zarn.option.discord", "Status in Discord", o.discord);
        case A::Language:
            return menu_label_with_value(own_text("zarn.option.language", "Taal"), language_name(o.language));
    }
    return {};
}

// Decides whether menu_make_widget fills in a slider position. A new slider action needs a place
// here and in options_slider_steps, options_slider_position and options_set_from_slider.
bool menu_is_slider(MenuAction action) {
    using A = MenuAction;
    switch (action) {
        case A::Fov: case A::RenderDistance: case A::FpsLimit: case A::Sensitivity: case A::GuiScale:
        case A::Brightness: case A::MasterVolume: case A::MusicVolume: case A::CategoryVolume:
            return true;
        default:
            return false;
    }
}

// For Unavailable and CategoryVolume the arg tells controls apart, so category 1 and category 2
// differ; for other actions it is ignored. build_list_page uses this to leave out a right cell
// that repeats the left one.
bool menu_same_control(MenuAction a, uint8_t a_arg, MenuAction b, uint8_t b_arg) {
    if (a != b) return false;
    return (a != MenuAction::Unavailable && a != MenuAction::CategoryVolume) || a_arg == b_arg;
}

// Counts the intervals between the lowest and highest value, not the values: an fov from 30 to 110
// has 80 steps and 81 values. options_slider_position must divide by the same number, or a handle
// would jump after being set.
uint32_t options_slider_steps(MenuAction action) {
    using A = MenuAction;
    switch (action) {
        case A::Fov: return 80;
        case A::RenderDistance: return 30;
        // Steps 0 to 11 are used as indexes into kFpsLimitSteps, so that table needs 12 entries
        // for its last one to sit at the slider's end.
        case A::FpsLimit: return 11;
        case A::Sensitivity: return 199;
        case A::GuiScale: return 6;
        case A::Brightness: case A::MasterVolume: case A::MusicVolume: case A::CategoryVolume: return 100;
        default: return 1;
    }
}

float options_slider_position(MenuAction action, uint8_t arg, const GameOptions& o) {
    using A = MenuAction;
    switch (action) {
        case A::Fov: return fraction(o.fov, 30, 80);
        case A::RenderDistance: return fraction(o.render_distance, 2, 30);
        // Placed by index in the table, not by the limit itself, so the entries lie evenly along
        // the slider whatever their values.
        case A::FpsLimit: return static_cast<float>(fps_step_index(o.fps_limit)) / 11.0f;
        case A::Sensitivity: return fraction(o.sensitivity, 1, 199);
        case A::GuiScale: return fraction(o.gui_scale, 0, 6);
        case A::Brightness: return fraction(o.brightness, 0, 100);
        case A::MasterVolume: return fraction(o.volume, 0, 100);
        case A::MusicVolume: return fraction(o.music, 0, 100);
        case A::CategoryVolume: return arg < o.sound.size() ? fraction(o.sound[arg], 0, 100) : 0.0f;
        default: return 0.0f;
    }
}

// Writes the setting nearest to the handle and returns true only when the options changed, so a
// move within the same step gives false. Sensitivity at position 0.5 shows the rounding: 0.5 x 199
// is 99.5, which goes up to 100 steps, and the setting becomes 101.
bool options_set_from_slider(MenuAction action, uint8_t arg, GameOptions& o, float position) {
    using A = MenuAction;
    const GameOptions before = o;
    const uint32_t steps = slider_steps_at(position, options_slider_steps(action));
    switch (action) {
        case A::Fov: o.fov = 30 + steps; break;
        case A::RenderDistance: o.render_distance = 2 + steps; break;
        case A::FpsLimit: o.fps_limit = kFpsLimitSteps[steps]; break;
        case A::Sensitivity: o.sensitivity = 1 + steps; break;
        case A::GuiScale: o.gui_scale = static_cast<uint8_t>(steps); break;
        case A::Brightness: o.brightness = steps; break;
        case A::MasterVolume: o.volume = steps; break;
        case A::MusicVolume: o.music = steps; break;
        case A::CategoryVolume:
            // Returns before anything is written, so an arg out of range leaves the options as
            // they were.
            if (arg >= o.sound.size()) return false;
            o.sound[arg] = steps;
            break;
        default: return false;
    }
    return !(o == before);
}
