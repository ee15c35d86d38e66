/*
 * Builds the label, value and colours of the HUD's list rows, one row per input and in the input's
 * order. Effect rows resolve an id to a name, translate it, add the level and format the time
 * left; item rows take their text as it comes and only choose a colour. Nothing is kept between
 * calls.
 */
#include "addons/hud_rows.h"

#include <cstdio>
#include <optional>

#include "foundation/lang.h"

namespace {

constexpr UiColor kRowBeneficial{0.659f, 0.949f, 0.706f, 1};
constexpr UiColor kRowNeutral{0.933f, 0.941f, 0.953f, 1};
constexpr UiColor kRowHarmful{1.0f, 0.604f, 0.604f, 1};
constexpr UiColor kRowTimeLeft{0.639f, 0.663f, 0.706f, 1};
constexpr UiColor kRowAmber{0.949f, 0.757f, 0.306f, 1};
constexpr int32_t kTicksPerHour = 72000, kTicksPerMinute = 1200, kTicksPerSecond = 20;

// Takes the untranslated name, and matters only for effects not already marked beneficial.
bool neutral_effect(std::string_view name) {
    return name == "glowing" || name == "bad_omen" || name == "raid_omen" || name == "trial_omen";
}

std::string effect_label(const ActiveEffect& effect, std::string_view name) {
    std::string label;
    if (std::optional<std::string> text = lang_lookup("effect.minecraft." + std::string(name))) {
        label = std::move(*text);
    } else {
        label = std::string(name);
        for (char& c : label)
            if (c == '_') c = ' ';
    }
    // The amplifier counts from zero, so the level shown is one more; widening first keeps the
    // addition from overflowing 32 bits.
    const int64_t level = static_cast<int64_t>(effect.amplifier) + 1;
    // Amplifier 0 shows no level. Amplifiers 1 to 9 are levels 2 to 10, looked up as translated
    // numerals with plain digits as the fallback; from level 11 on digits are used directly.
    if (effect.amplifier >= 1 && effect.amplifier <= 9) {
        const std::string number = std::to_string(level);
        std::optional<std::string> roman = lang_lookup("enchantment.level." + number);
        label += ' ';
        label += roman ? *roman : number;
    } else if (effect.amplifier >= 10) {
        label += ' ';
        label += std::to_string(level);
    }
    return label;
}

}  // namespace

std::string hud_effect_time_text(int32_t duration_ticks) {
    if (duration_ticks == -1) return "\xE2\x88\x9E";
    // Has to follow the test for -1, which would otherwise show as no time left; other negative
    // durations read as 0:00.
    const int32_t ticks = duration_ticks < 0 ? 0 : duration_ticks;
    char text[48];
    // Partial seconds are dropped: 3700 ticks give 3:05, 71999 give 59:59 and 72000 switch to
    // 1:00:00.
    if (ticks < kTicksPerHour) {
        std::snprintf(text, sizeof text, "%d:%02d", ticks / kTicksPerMinute, ticks / kTicksPerSecond % 60);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", ticks / kTicksPerHour, ticks / kTicksPerMinute % 60,
                      ticks / kTicksPerSecond % 60);
    }
    return text;
}

std::vector<HudRow> hud_effect_rows(std::span<const ActiveEffect> effects) {
    std::vector<HudRow> rows;
    rows.reserve(effects.size());
    for (const ActiveEffect& effect : effects) {
        const std::optional<StatusEffectInfo> info = status_effect_info(effect.effect_id);
        // An id the game does not know reads as speed, in the harmful colour.
        const std::string_view name = info ? info->name : std::string_view("speed");
        HudRow row;
        row.label = effect_label(effect, name);
        row.value = hud_effect_time_text(effect.duration);
        row.label_colour = info && info->beneficial ? kRowBeneficial : neutral_effect(name) ? kRowNeutral : kRowHarmful;
        // The last 200 ticks, ten seconds, turn the time to the warning colour. The endless
        // duration -1 is excluded by hand because it is also below 200.
        row.value_colour = effect.duration != -1 && effect.duration <= 200 ? kRowHarmful : kRowTimeLeft;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<HudRow> hud_item_rows(std::span<const ItemStatus> statuses) {
    std::vector<HudRow> rows;
    rows.reserve(statuses.size());
    for (const ItemStatus& status : statuses) {
        HudRow row{status.label, status.value, kRowNeutral, kRowNeutral};
        // Both limits belong to the lower band: exactly half left is amber, and exactly 0.2 is the
        // harmful colour. A status without a fraction stays neutral.
        if (status.has_fraction)
            row.value_colour = status.fraction > 0.5f ? kRowBeneficial : status.fraction > 0.2f ? kRowAmber : kRowHarmful;
        rows.push_back(std::move(row));
    }
    return rows;
}
