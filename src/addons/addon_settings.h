// The addons' numeric settings: 27 constant definitions in nine groups (one group per
// addon that has settings), and the map of the values the player changed. Every value
// is a float (toggles 0 or 1, choices and colours an index); a key absent from the map
// reads as its definition's default. Every value stored passes setting_kind_clamp, so
// readers never see one outside its definition.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "ui/draw_list.h"

enum class SettingKindTag : uint8_t { Toggle = 0, Slider = 1, Choice = 2, Colour = 3 };

struct SettingKind {
    SettingKindTag tag = SettingKindTag::Toggle;
    // Slider only.
    float min = 0, max = 0, step = 1;
    std::string_view unit;
    // Choice only: the Dutch option texts.
    std::span<const std::string_view> options;
};

struct SettingDef {
    SettingKind kind;
    std::string_view key;
    std::string_view label;
    std::string_view description;  // empty: none
    float default_value = 0;
};

inline constexpr size_t kSettingCount = 27;
extern const std::array<SettingDef, kSettingCount> kSettingDefs;

// The nine colours of colour settings (white, lime, red, orange, yellow, light blue,
// blue, purple, black).
inline constexpr size_t kPaletteSize = 9;
extern const std::array<UiColor, kPaletteSize> kSettingPalette;
// The palette entry of a colour setting: rounded half away from 0, modulo 9; a value
// below 0 or not a number is the first.
size_t addon_palette_index(float value);

// The definitions of an addon's group, in group order; empty for an addon without one.
std::span<const SettingDef> setting_group_of_addon(uint8_t addon_index);
const SettingDef* setting_def_of_key(std::string_view key);

using AddonSettings = std::unordered_map<std::string, float>;

// The value a setting of this kind stores for the given one (halves round away from zero).
float setting_kind_clamp(const SettingKind& kind, float value);

// The stored value, else the definition's default, else 0 for an unknown key.
float addon_setting_get(const AddonSettings& settings, std::string_view key);
// Clamps and stores; an unknown key changes nothing.
void addon_setting_set(AddonSettings& settings, std::string_view key, float value);

std::string_view addon_setting_label(const SettingDef& def);
// The translated description; empty for a definition without one.
std::string_view addon_setting_description(const SettingDef& def);
std::vector<std::string_view> addon_setting_choice_labels(const SettingDef& def);

// The shortest plain decimal text that reads back as the same float: no exponent,
// no fraction for whole numbers ("100", "0.5").
std::string setting_value_text(float value);
// One "key=value\n" line per definition of the group.
void addon_settings_write_group(std::string& out, const AddonSettings& settings, std::span<const SettingDef> group);

inline constexpr std::string_view kAddonSettingsFileName = "zarn-instellingen.txt";

// The map a file's text gives: "key=value" lines for known keys with decimal values,
// clamped; everything else skipped line by line.
AddonSettings addon_settings_parse_text(std::string_view text);
// All 27 lines in definition order.
std::string addon_settings_file_text(const AddonSettings& settings);
// Never fails: a missing or unreadable file gives the empty map (every default).
AddonSettings addon_settings_load(const std::string& path = std::string(kAddonSettingsFileName));
// Replaces the file whole through a temporary file; a failure leaves the old file.
Result<void> addon_settings_save(const AddonSettings& settings,
                                 const std::string& path = std::string(kAddonSettingsFileName));
