/*
 * Implements the GUI clock and the small updates that server messages make to the HUD. The clock
 * functions turn nanosecond instants into seconds or ticks and treat a future start as 0.
 * hud_update_health stores its blink deadline on that same tick clock, so the deadline has meaning
 * only next to gui_ticks of the same state.
 */
#include "hud/gui_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "world/float_cast.h"

namespace {

constexpr double kNanosPerSecond = 1e9;

}  // namespace

int32_t gui_ceil_i32(float value) { return float_to_i32_saturating(std::ceil(static_cast<double>(value))); }

GuiState gui_state_new(Instant now) {
    GuiState state;
    state.gui_clock_origin = now;
    return state;
}

double gui_seconds_since(Instant from, Instant now) {
    if (now <= from) return 0.0;
    const uint64_t d = now - from;
    // Whole seconds and the rest are converted apart, which loses less precision than turning one
    // large nanosecond count into floating point.
    return static_cast<double>(d / 1'000'000'000) + static_cast<double>(d % 1'000'000'000) / kNanosPerSecond;
}

float gui_ticks(const GuiState& state, Instant now) {
    const uint64_t d = now > state.gui_clock_origin ? now - state.gui_clock_origin : 0;
    const float seconds = static_cast<float>(d / 1'000'000'000) + static_cast<float>(d % 1'000'000'000) / 1e9f;
    return seconds * 20.0f;
}

void hud_update_health(ServerHud& hud, const GuiState& gui, float health, int32_t food, float saturation,
                       Instant now) {
    // Health is compared after rounding up, so a change from 19.8 to 19.2 stays at 20 and does not
    // blink.
    const int32_t n = gui_ceil_i32(health);
    if (n != hud.last_health) {
        // Needs the old last_health, which is overwritten only after this block.
        const float blink = n < hud.last_health ? 20.0f : 10.0f;
        hud.last_health_change = now;
        hud.blink_until = gui_ticks(gui, now) + blink;
    }
    hud.last_health = n;
    hud.health = health;
    hud.food = food;
    hud.saturation = saturation;
}

void title_set_times(TitleTimes& times, int32_t fade_in, int32_t stay, int32_t fade_out) {
    times.fade_in = static_cast<float>(std::max(fade_in, 0));
    times.stay = static_cast<float>(std::max(stay, 0));
    times.fade_out = static_cast<float>(std::max(fade_out, 0));
}

void inventory_set_hotbar_item(std::span<ItemStack> slots, uint64_t n, uint32_t item) {
    // Only the nine hotbar slots: a larger n would reach the off hand or past it.
    if (n > 8 || kHotbarFirstSlot + n >= slots.size()) return;
    slots[kHotbarFirstSlot + n] = item_stack_of(item, 1);
}

GuiState::GuiState(GuiState&&) noexcept = default;
GuiState& GuiState::operator=(GuiState&&) noexcept = default;
GuiState::~GuiState() = default;
