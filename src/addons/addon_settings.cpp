/*
 * Defines the addons' settings, keeps their values within bounds and stores them as key=value
 * lines. One table gives each setting its kind, key, texts and default, and a second table cuts it
 * by position into a run for each addon. Loading looks up each key, skips unknown ones and passes
 * the number through the clamp of its kind into the map. Reading a value falls back on the table's
 * default when the map has none, so an empty map is valid. Saving walks the runs and writes
 * defaults along with chosen values.
 */
#include "addons/addon_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addons/key_value_lines.h"
#include "foundation/settings_file.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "ui/own_texts.h"

namespace {

// A choice is stored as its position in this list, so changing the order changes what saved files
// mean. Value 2 is "Punt".
constexpr std::string_view kShapeOptions[] = {"Kruis", "Kruis met gat", "Punt", "Cirkel"};
constexpr std::string_view kGgOptions[] = {"gg", "GG", "gg wp"};

// The range and step are placeholders here: setting_kind_clamp reads them for sliders only.
constexpr SettingKind toggle_kind() { return {SettingKindTag::Toggle, 0, 0, 1, {}, {}}; }
constexpr SettingKind colour_kind() { return {SettingKindTag::Colour, 0, 0, 1, {}, {}}; }
// The clamp divides by step and needs min to be at most max, so step may not be 0.
constexpr SettingKind slider_kind(float min, float max, float step, std::string_view unit) {
    return {SettingKindTag::Slider, min, max, step, unit, {}};
}
// Keeps a view of the options, not a copy, so the list must live as long as the table does.
constexpr SettingKind choice_kind(std::span<const std::string_view> options) {
    return {SettingKindTag::Choice, 0, 0, 1, {}, options};
}

// A run in kSettingDefs: the addon's index, the position of its first setting and the number of
// settings.
struct SettingGroupRange {
    uint8_t addon = 0;
    uint8_t first = 0;
    uint8_t length = 0;
};

// The runs must follow the order of kSettingDefs and join up: addon 7 has 0 to 5, addon 13 starts
// at 6, and the last run covers 23 to 26. A setting inserted in the table moves the start of all
// later runs, and one outside the runs would not be saved.
constexpr SettingGroupRange kSettingGroups[] = {{7, 0, 6},   {13, 6, 5},  {14, 11, 1}, {11, 12, 4}, {16, 16, 3},
                                                {17, 19, 1}, {9, 20, 1},  {18, 21, 2}, {19, 23, 4}};

// Halves go away from zero: 2.5 becomes 3.
float round_half_away(float v) { return std::round(v); }

}  // namespace

// Each row holds kind, key, label, description and default. The key is what the settings file
// contains, so renaming it loses saved values. Defaults are returned without clamping and must
// already fit their kind; for a colour that is a palette position, for a choice a position in its
// options.
const std::array<SettingDef, kSettingCount> kSettingDefs = {{
    {choice_kind(kShapeOptions), "crosshair.shape", "Vorm", "", 0},
    {colour_kind(), "crosshair.color", "Kleur", "", 0},
    {slider_kind(50, 200, 10, "%"), "crosshair.size", "Grootte", "", 100},
    {slider_kind(1, 4, 1, " px"), "crosshair.thickness", "Dikte", "", 2},
    {toggle_kind(), "crosshair.target", "Andere kleur op een speler of mob", "Zodat je ziet dat je iets raakt", 1},
    {colour_kind(), "crosshair.target_color", "Kleur op een doel", "", 2},
    {colour_kind(), "outline.color", "Kleur van de blokrand", "", 8},
    {slider_kind(1, 5, 1, ""), "outline.thickness", "Dikte", "", 1},
    {colour_kind(), "outline.hit_color", "Kleur als je iets raakt", "De kleur waarin een mob of speler oplicht", 2},
    {slider_kind(0, 100, 10, "%"), "outline.hit_strength", "Sterkte van die kleur", "", 100},
    {slider_kind(0, 100, 10, "%"), "outline.shake", "Schudden bij schade", "Hoe hard het beeld schudt als je geraakt wordt",
     30},
    {slider_kind(10, 90, 5, "%"), "motionblur.strength", "Sterkte", "Hoe lang het vorige beeld blijft hangen", 40},
    {toggle_kind(), "chat.timestamps", "Tijden voor elk bericht", "[14:32] voor elke regel", 1},
    {toggle_kind(), "chat.merge", "Dubbele berichten samen", "Hetzelfde bericht nog eens: \"x3\" erachter", 1},
    {toggle_kind(), "chat.highlight", "Je eigen naam opvallend", "Berichten met je naam krijgen een gele rand", 1},
    {toggle_kind(), "chat.copy", "Klikken om te kopiëren", "In de chat: klik op een regel", 1},
    {toggle_kind(), "durability.warn", "Waarschuwen", "Boven de hotbar, met een geluidje", 1},
    {slider_kind(5, 30, 5, "%"), "durability.threshold", "Vanaf", "Zoveel procent duurzaamheid over", 10},
    {toggle_kind(), "durability.replace", "Vervangen uit je inventory",
     "Net voor het breekt: hetzelfde gereedschap uit je inventory erin", 0},
    {choice_kind(kGgOptions), "autogg.message", "Bericht", "Wat je zegt als een potje afgelopen is", 0},
    {toggle_kind(), "screenshots.copy", "Meteen kopiëren", "Na F2 staat het plaatje ook op het klembord", 0},
    {toggle_kind(), "hits.entities", "Mobs en spelers lichten rood op", "Als ze schade krijgen, ook door een ander", 1},
    {toggle_kind(), "hits.self", "Beeld kantelt bij eigen schade", "Zoals in Minecraft als je geraakt wordt", 1},
    {slider_kind(0, 100, 10, "%"), "dragon.shake", "Schokken", "Bij een brul, een landing en een ontploffend kristal", 60},
    {toggle_kind(), "dragon.sky", "Lucht doet mee", "Donkerder bij minder leven, een flits bij elk kristal", 1},
    {toggle_kind(), "dragon.hud", "Kristallen bij de bossbalk", "Hoeveel er nog over zijn, en schade die naloopt", 1},
    {toggle_kind(), "dragon.card", "Titel en eindkaart", "Een titel als de draak verschijnt, je tijd als hij valt", 1},
}};

// Colour settings store a position in this list, so reordering it changes the colours users have
// saved. The outline's default of 8 is the black at the end.
const std::array<UiColor, kPaletteSize> kSettingPalette = {{
    {0.933f, 0.941f, 0.953f, 1},
    {0.776f, 0.953f, 0.369f, 1},
    {1.0f, 0.42f, 0.42f, 1},
    {0.949f, 0.6f, 0.29f, 1},
    {0.949f, 0.757f, 0.306f, 1},
    {0.369f, 0.784f, 0.953f, 1},
    {0.42f, 0.55f, 1.0f, 1},
    {0.753f, 0.55f, 1.0f, 1},
    {0, 0, 0, 1},
}};

size_t addon_palette_index(float value) {
    // Written as a negation so that a value that is not a number also gives 0, together with zero
    // and negatives.
    if (!(value > 0)) return 0;
    // Positions past the end wrap around: with nine colours, 10 gives 1.
    return static_cast<size_t>(std::fmod(std::round(value), static_cast<float>(kPaletteSize)));
}

// Returns a view into the fixed table, or an empty one for an addon without settings, which
// open_requested_page uses to decide whether there is a page to open.
std::span<const SettingDef> setting_group_of_addon(uint8_t addon_index) {
    for (const SettingGroupRange& group : kSettingGroups)
        if (group.addon == addon_index) return std::span<const SettingDef>(kSettingDefs).subspan(group.first, group.length);
    return {};
}

// Returns null for an unknown key. Otherwise the pointer stays valid, since the table is not
// changed.
const SettingDef* setting_def_of_key(std::string_view key) {
    for (const SettingDef& def : kSettingDefs)
        if (def.key == key) return &def;
    return nullptr;
}

float setting_kind_clamp(const SettingKind& kind, float value) {
    // A value that is not a number would pass every comparison below; it becomes the lowest.
    if (std::isnan(value)) value = kind.tag == SettingKindTag::Slider ? kind.min : 0.0f;
    switch (kind.tag) {
        case SettingKindTag::Toggle: return value >= 0.5f ? 1.0f : 0.0f;
        case SettingKindTag::Slider: {
            const float limited = std::clamp(value, kind.min, kind.max);
            // Snaps to steps counted from min, not from zero. For min 10 and step 5, 43 is 6.6
            // steps, rounded to 7, which gives 45.
            const float snapped = round_half_away((limited - kind.min) / kind.step) * kind.step + kind.min;
            // If the range is not a whole number of steps, snapping can pass the end: with 0 to 10
            // in steps of 4, 10 would become 12.
            return std::clamp(snapped, kind.min, kind.max);
        }
        case SettingKindTag::Choice: {
            // The check for an empty list keeps size() - 1 from wrapping around. Four options give
            // 3 as the last position.
            const float last = kind.options.empty() ? 0.0f : static_cast<float>(kind.options.size() - 1);
            return std::clamp(round_half_away(value), 0.0f, last);
        }
        // The 8 is the last position in kSettingPalette and has to change along with its length.
        case SettingKindTag::Colour: return std::clamp(round_half_away(value), 0.0f, 8.0f);
    }
    return 0.0f;
}

// Looks without adding to the map. A stored value is returned as it is, then comes the table's
// default, and an unknown key gives 0.
float addon_setting_get(const AddonSettings& settings, std::string_view key) {
    if (auto found = settings.find(std::string(key)); found != settings.end()) return found->second;
    const SettingDef* def = setting_def_of_key(key);
    return def ? def->default_value : 0.0f;
}

// Ignores unknown keys and clamps before storing, so values that enter the map this way fit their
// kind.
void addon_setting_set(AddonSettings& settings, std::string_view key, float value) {
    const SettingDef* def = setting_def_of_key(key);
    if (!def) return;
    settings[std::string(def->key)] = setting_kind_clamp(def->kind, value);
}

namespace {

// Builds the key for own_text, such as "setting.chat.merge.desc" for a description.
std::string setting_key_text(const SettingDef& def, std::string_view suffix) {
    std::string key = "setting.";
    key += def.key;
    key += suffix;
    return key;
}

}  // namespace

std::string_view addon_setting_label(const SettingDef& def) { return own_text(setting_key_text(def, ""), def.label); }

std::string_view addon_setting_description(const SettingDef& def) {
    // Without a description there is no lookup, and the caller gets an empty view.
    if (def.description.empty()) return {};
    return own_text(setting_key_text(def, ".desc"), def.description);
}

// The labels keep the order of the options, so the stored value is also the position in this list.
// The first option of autogg.message is looked up as "setting.autogg.message.0".
std::vector<std::string_view> addon_setting_choice_labels(const SettingDef& def) {
    std::vector<std::string_view> labels;
    for (size_t i = 0; i < def.kind.options.size(); ++i)
        labels.push_back(own_text(setting_key_text(def, "." + std::to_string(i)), def.kind.options[i]));
    return labels;
}

// Writes a number that reads back as the same float: 40 becomes "40" and 0.1f becomes "0.1".
// Infinite values and values that are not a number become "0".
std::string setting_value_text(float value) {
    if (!std::isfinite(value)) return "0";
    char buffer[64];
    // Fixed notation with the fewest decimals that give the same float back.
    for (int decimals = 0; decimals <= 45; ++decimals) {
        const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
        // Stops when formatting fails or the text does not fit the buffer, as more decimals only
        // make it longer.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) break;
        if (std::strtof(buffer, nullptr) == value) {
            std::string text(buffer, static_cast<size_t>(n));
            // Negative zero compares equal to its own text, so its sign is removed here.
            return text == "-0" ? "0" : text;
        }
    }
    // Reached when no attempt gave the same float back; the value is then written without
    // decimals.
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
    return buffer;
}

// Appends one line per setting, with the default for those missing from the map.
void addon_settings_write_group(std::string& out, const AddonSettings& settings, std::span<const SettingDef> group) {
    for (const SettingDef& def : group) {
        out += def.key;
        out += '=';
        out += setting_value_text(addon_setting_get(settings, def.key));
        out += '\n';
    }
}

AddonSettings addon_settings_parse_text(std::string_view text) {
    AddonSettings settings;
    for (const auto& [key, text_value] : key_value_lines(text)) {
        const SettingDef* def = setting_def_of_key(key);
        if (!def) continue;
        // Text that is not a number leaves the setting unset, so its default applies. A later
        // entry for the same key replaces an earlier one.
        if (const std::optional<float> value = key_value_number(text_value)) addon_setting_set(settings, def->key, *value);
    }
    return settings;
}

// Writes known settings only, so an unknown key in a loaded file is gone after the next save.
std::string addon_settings_file_text(const AddonSettings& settings) {
    std::string text;
    for (const SettingGroupRange& group : kSettingGroups)
        addon_settings_write_group(text, settings, std::span<const SettingDef>(kSettingDefs).subspan(group.first, group.length));
    return text;
}

AddonSettings addon_settings_load(const std::string& path) {
    return addon_settings_parse_text(settings_file_read(path_from_utf8(path)));
}

// Replaces the settings as a whole, not just the changed one, and leaves a failure to the caller.
Result<void> addon_settings_save(const AddonSettings& settings, const std::string& path) {
    return settings_file_write(path_from_utf8(path), addon_settings_file_text(settings));
}
