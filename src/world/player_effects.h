// The status effects the server reports for the local player, kept in the order they
// came, and copied in the order the interface shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct ActiveEffect {
    int32_t effect_id = 0;
    int32_t amplifier = 0;
    int32_t duration = 0;  // ticks; -1 is infinite
    uint8_t flags = 0;     // bit 0: ambient

    friend bool operator==(const ActiveEffect&, const ActiveEffect&) = default;
};

struct StatusEffectInfo {
    std::string_view name;
    bool beneficial = false;
    uint32_t colour = 0;  // 0xRRGGBB
};

// The row of a protocol id; none for ids without one.
std::optional<StatusEffectInfo> status_effect_info(int32_t effect_id);

void player_effects_set(std::vector<ActiveEffect>& list, const ActiveEffect& effect);
void player_effects_remove(std::vector<ActiveEffect>& list, int32_t effect_id);
std::vector<ActiveEffect> player_effects_sorted(const std::vector<ActiveEffect>& list);
