/*
 * Maintains a caller's list of active status effects and orders a copy of it by rank. Setting and
 * removing work by effect id, so a list built through player_effects_set holds one entry per id.
 * Sorting leaves the original untouched and draws on a fixed table of names and colours, which
 * also serves lookups by id.
 */
#include "world/player_effects.h"

#include <algorithm>
#include <array>

namespace {

// The position in this table is the effect id, starting with speed at 0, so inserting or
// reordering entries would change the meaning of the ids after them.
constexpr std::array<StatusEffectInfo, 40> kEffects{{
    {"speed", true, 0x33EBFF},          {"slowness", false, 0x8BAFE0},
    {"haste", true, 0xD9C043},          {"mining_fatigue", false, 0x4A4217},
    {"strength", true, 0xFFC700},       {"instant_health", true, 0xF82423},
    {"instant_damage", false, 0xA9656A}, {"jump_boost", true, 0xFDFF84},
    {"nausea", false, 0x551D4A},        {"regeneration", true, 0xCD5CAB},
    {"resistance", true, 0x9146F0},     {"fire_resistance", true, 0xFF9900},
    {"water_breathing", true, 0x98DAC0}, {"invisibility", true, 0xF6F6F6},
    {"blindness", false, 0x1F1F23},     {"night_vision", true, 0xC2FF66},
    {"hunger", false, 0x587653},        {"weakness", false, 0x484D48},
    {"poison", false, 0x87A363},        {"wither", false, 0x736156},
    {"health_boost", true, 0xF87D23},   {"absorption", true, 0x2552A5},
    {"saturation", true, 0xF82423},     {"glowing", false, 0x94A061},
    {"levitation", false, 0xCEFFFF},    {"luck", true, 0x59C106},
    {"unluck", false, 0xC0A44D},        {"slow_falling", true, 0xF3CFB9},
    {"conduit_power", true, 0x1DC2D1},  {"dolphins_grace", true, 0x88A3BE},
    {"bad_omen", false, 0x0B6138},      {"hero_of_the_village", true, 0x44FF44},
    {"darkness", false, 0x292721},      {"trial_omen", false, 0x16A6A6},
    {"raid_omen", false, 0xDE4058},     {"wind_charged", false, 0xBDC9FF},
    {"weaving", false, 0x78695A},       {"oozing", false, 0x99FFA3},
    {"infested", false, 0x8C9B8C},      {"breath_of_the_nautilus", true, 0x00FFEE},
}};

// An id outside the table ranks as colour 0 instead of failing.
uint32_t colour_of(int32_t id) {
    const auto info = status_effect_info(id);
    return info ? info->colour : 0;
}

// -1 Less, 0 Equal, 1 Greater.
template <class T>
int order(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Ambient effects, marked by flag bit 0, rank above the others. Duration counts next, with -1
// above any other value, but it is skipped when both effects are ambient or both last longer than
// 32147. So 40000 and 50000 are told apart by colour alone.
int compare(const ActiveEffect& a, const ActiveEffect& b) {
    const bool ambient_a = a.flags & 1, ambient_b = b.flags & 1;
    int r = order(ambient_a, ambient_b);
    if ((a.duration <= 32147 || b.duration <= 32147) && !(ambient_a && ambient_b)) {
        if (r == 0) r = order(a.duration == -1, b.duration == -1);
        if (r == 0) r = order(a.duration, b.duration);
    }
    if (r == 0) r = order(colour_of(a.effect_id), colour_of(b.effect_id));
    return r;
}

}  // namespace

std::optional<StatusEffectInfo> status_effect_info(int32_t effect_id) {
    if (effect_id < 0 || effect_id >= int32_t(kEffects.size())) return std::nullopt;
    return kEffects[size_t(effect_id)];
}

// An effect already present is overwritten in place and keeps its position, which matters because
// the sort leaves ties in list order.
void player_effects_set(std::vector<ActiveEffect>& list, const ActiveEffect& effect) {
    for (ActiveEffect& e : list)
        if (e.effect_id == effect.effect_id) {
            e = effect;
            return;
        }
    list.push_back(effect);
}

void player_effects_remove(std::vector<ActiveEffect>& list, int32_t effect_id) {
    std::erase_if(list, [&](const ActiveEffect& e) { return e.effect_id == effect_id; });
}

std::vector<ActiveEffect> player_effects_sorted(const std::vector<ActiveEffect>& list) {
    std::vector<ActiveEffect> out = list;
    std::stable_sort(out.begin(), out.end(), [](const ActiveEffect& a, const ActiveEffect& b) {
        // The arguments are swapped to put the greatest first, so ambient effects lead the result.
        return compare(b, a) < 0;
    });
    return out;
}
