// The server's boss bars in the order they were added, and the list the HUD draws from
// them, whose shown progress eases toward what the server last sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hud/gui_state.h"
#include "net/scoreboard.h"

struct BossBarEntry {
    Uuid id;
    std::string name;
    float progress = 0;  // as received, held within 0..1
    float shown = 0;     // what the HUD draws, easing toward progress
    int32_t color = 0, overlay = 0;
    uint8_t flags = 0;

    friend bool operator==(const BossBarEntry&, const BossBarEntry&) = default;
};

using BossBarTable = std::vector<BossBarEntry>;

// A server's progress as the bars keep it: within 0..1, NaN as 0.
float boss_bar_progress_clamped(float progress);

// Add replaces any bar of the id and puts the new one last; Remove drops it; the other
// events change the first bar of the id and nothing for an unknown one.
void boss_bars_apply(BossBarTable& table, const Uuid& id, BossBarEvent event);

// The HUD's list: every bar in table order.
std::vector<BossBarView> boss_bar_views(const BossBarTable& table);

// Moves each bar's shown progress toward its target by frame_delta / 0.1 of the way
// (all of it from 0.1 s on); true when any bar moved.
bool boss_bars_ease(BossBarTable& table, float frame_delta);
