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
    state.last_health_change = now;
    state.gui_clock_origin = now;
    return state;
}

void gui_start_connection(GuiState& state, Instant now) {
    GuiState fresh = gui_state_new(now);
    fresh.gui_clock_origin = state.gui_clock_origin;
    fresh.gui_scale = state.gui_scale;
    fresh.title.fade_in = state.title.fade_in;
    fresh.title.stay = state.title.stay;
    fresh.title.fade_out = state.title.fade_out;
    fresh.menu_open = state.menu_open;
    fresh.effects_hidden = state.effects_hidden;
    fresh.third_person = state.third_person;
    fresh.debug_crosshair = state.debug_crosshair;
    fresh.switcher_open = state.switcher_open;
    fresh.switcher_selection = state.switcher_selection;
    fresh.switcher_start_mode = state.switcher_start_mode;
    fresh.switcher_hover = state.switcher_hover;
    fresh.chat = std::move(state.chat);
    fresh.creative = std::move(state.creative);
    // The book's recipes are the next server's to send; its tab, page and search stay.
    fresh.recipe_book_ui = std::move(state.recipe_book_ui);
    fresh.recipe_book_ui.overlay.reset();
    fresh.recipe_book_ui.ghost.reset();
    fresh.recipe_book_ui.last_placed.reset();
    state = std::move(fresh);
}

double gui_seconds_since(Instant from, Instant now) {
    if (now <= from) return 0.0;
    const uint64_t d = now - from;
    return static_cast<double>(d / 1'000'000'000) + static_cast<double>(d % 1'000'000'000) / kNanosPerSecond;
}

float gui_ticks(const GuiState& state, Instant now) {
    const uint64_t d = now > state.gui_clock_origin ? now - state.gui_clock_origin : 0;
    const float seconds = static_cast<float>(d / 1'000'000'000) + static_cast<float>(d % 1'000'000'000) / 1e9f;
    return seconds * 20.0f;
}

void hud_update_health(GuiState& state, float health, int32_t food, float saturation, Instant now) {
    const int32_t n = gui_ceil_i32(health);
    if (n != state.last_health) {
        const float blink = n < state.last_health ? 20.0f : 10.0f;
        state.last_health_change = now;
        state.blink_until = gui_ticks(state, now) + blink;
    }
    state.last_health = n;
    state.health = health;
    state.food = food;
    state.saturation = saturation;
}

void hud_set_action_bar(GuiState& state, std::string_view text, Instant now) {
    state.action_bar = std::pair{std::string(text), now};
}

void title_set_title(TitleState& title, std::string_view text, Instant now) {
    title.title = std::string(text);
    title.start = now;
}

void title_set_subtitle(TitleState& title, std::string_view text) { title.subtitle = std::string(text); }

void title_clear(TitleState& title) {
    title.title.reset();
    title.subtitle.reset();
    title.start.reset();
}

void title_set_times(TitleState& title, int32_t fade_in, int32_t stay, int32_t fade_out) {
    title.fade_in = static_cast<float>(std::max(fade_in, 0));
    title.stay = static_cast<float>(std::max(stay, 0));
    title.fade_out = static_cast<float>(std::max(fade_out, 0));
}

void inventory_set_hotbar_item(std::span<ItemStack> slots, uint64_t n, uint32_t item) {
    // Only the nine hotbar slots: a larger n would reach the off hand or past it.
    if (n > 8 || kHotbarFirstSlot + n >= slots.size()) return;
    slots[kHotbarFirstSlot + n] = item_stack_of(item, 1);
}

GuiState::GuiState(GuiState&&) noexcept = default;
GuiState& GuiState::operator=(GuiState&&) noexcept = default;
GuiState::~GuiState() = default;
