/*
 * Composes the in-game interface of one frame. gui_draw clears the list, derives a HudFrame from
 * the window size and clock, and appends the layers from back to front, so the order of its calls
 * decides what covers what. The helpers lay things out in GUI units and multiply by the frame's k
 * to reach pixels. Fades are computed from stored start instants rather than counted per frame.
 * The crosshair goes into a layer of its own but uses the same scale rule.
 */
#include "hud/gui_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "hud/chat_screen.h"
#include "hud/container_draw.h"
#include "hud/creative_draw.h"
#include "hud/debug_draw.h"
#include "hud/gui_scale.h"
#include "hud/hud_frame.h"
#include "hud/hud_overlays.h"
#include "hud/item_stack_draw.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr uint8_t kCreative = 1, kSpectator = 3;

uint32_t frame_scale(const GuiState& state, uint32_t width, uint32_t height) {
    return gui_scale_rule(width, height, state.gui_scale);
}

// Slots are 20 units apart, for the selection frame as for the items. Slot 3 puts the frame at cx
// - 92 + 60 = cx - 32; a selected slot above 8 is drawn as 8.
void hotbar(const ServerHud& state, UiDrawList& list, const ItemTable& items, const HudFrame& f) {
    hud_sprite(list, f, "hud/hotbar", f.cx - 91, f.h - 22);
    hud_sprite(list, f, "hud/hotbar_selection", f.cx - 92 + 20 * static_cast<float>(std::min<uint64_t>(state.selected_slot, 8)),
               f.h - 23);
    const ItemStack& offhand = state.inventory[kOffhandSlot];
    if (!offhand.empty) hud_sprite(list, f, "hud/hotbar_offhand_left", f.cx - 120, f.h - 23);
    for (size_t i = 0; i < 9; ++i) {
        const ItemStack& stack = state.inventory[kHotbarFirstSlot + i];
        if (!stack.empty) gui_draw_item_stack(list, items, f.k, f.cx - 88 + 20 * static_cast<float>(i), f.h - 19, stack);
    }
    if (!offhand.empty) gui_draw_item_stack(list, items, f.k, f.cx - 117, f.h - 19, offhand);
}

// Restarts the name's timer when the item or its custom name changes. A new count, or a switch to
// a slot with the same item and name, lets the running fade go on.
void update_held_item_name(ServerHud& state, Instant now) {
    const size_t slot = kHotbarFirstSlot + static_cast<size_t>(std::min<uint64_t>(state.selected_slot, 8));
    const ItemStack& stack = state.inventory[slot];
    if (stack.empty) {
        // Forgetting the name on an empty hand makes the same item show its name again when it
        // returns.
        state.held_item_name.reset();
        return;
    }
    const std::optional<HeldItemName>& held = state.held_item_name;
    if (!held || held->item != stack.item_id || held->custom_name != stack.display_name)
        state.held_item_name = HeldItemName{stack.display_name, stack.item_id, now};
}

void held_item_name(const ServerHud& state, UiDrawList& list, const ItemTable& items, const HudFrame& f) {
    if (!state.held_item_name) return;
    const HeldItemName& held = *state.held_item_name;
    const double seconds = gui_seconds_since(held.since, f.now);
    // The name lasts 40 ticks at 20 a second and fades over the last 10: opaque up to 1.5 s, about
    // half at 1.75 s and gone at 2 s.
    const double alpha = std::clamp((40.0 - 20.0 * seconds) * 256.0 / 10.0, 0.0, 255.0) / 255.0;
    if (!(alpha > 0)) return;
    std::string text(item_rarity_code(item_rarity_of(items, held.item)));
    // A custom name takes the place of the table's name and is set in italics by its formatting
    // code.
    if (held.custom_name) {
        text += "\xC2\xA7o" + *held.custom_name;
    } else if (held.item < items.entries.size()) {
        // An item id beyond the table adds no name, which leaves just the rarity code.
        text += items.entries[held.item].display_name;
    }
    const float x = std::floor((f.w - hud_text_width(list, text)) / 2);
    // Creative mode draws no status bars, so the name moves 14 units down into their place.
    const float y = state.game_mode == kCreative ? f.h - 45 : f.h - 59;
    hud_text(list, f, x, y, {1, 1, 1, static_cast<float>(alpha)}, text);
}

void sleep_overlay(const WorldScreens& state, UiDrawList& list, const HudFrame& f) {
    if (state.sleep_timer == 0) return;
    double g = state.sleep_timer / 100.0;
    // The shade deepens up to a timer of 100 and then clears within 10: 50 gives g = 0.5, 100
    // gives 1, 105 gives 0.5 and 110 gives 0.
    if (g > 1) g = 1 - (state.sleep_timer - 100.0) / 10.0;
    const double alpha = std::clamp(std::floor(g * 220.0), 0.0, 255.0) / 255.0;
    ui_fill_rect(list, 0, 0, f.w * f.k, f.h * f.k, {0.0627451f, 0.0627451f, 0.1254902f, static_cast<float>(alpha)});
}

void action_bar(const ServerHud& state, UiDrawList& list, const HudFrame& f) {
    if (!state.action_bar) return;
    const double seconds = gui_seconds_since(state.action_bar->second, f.now);
    // The text lasts 60 ticks and fades over the last 20: opaque for 2 s, half at 2.5 s and gone
    // at 3 s.
    const double alpha = std::clamp((60.0 - 20.0 * seconds) * 255.0 / 20.0, 0.0, 255.0) / 255.0;
    // Stops a little before zero, so a barely visible text is not drawn.
    if (!(alpha > 0.02)) return;
    const std::string& text = state.action_bar->first;
    hud_text(list, f, f.cx - std::floor(hud_text_width(list, text) / 2), f.h - 72, {1, 1, 1, static_cast<float>(alpha)},
             text);
}

void titles(const TitleState& t, const TitleTimes& times, UiDrawList& list, const HudFrame& f) {
    // A subtitle without a title is not drawn either.
    if (!t.title || !t.start) return;
    // Time in ticks, the unit of the fade times. With 10, 70 and 20, alpha is 0.5 at tick 5, 1
    // from 10 to 80, 0.5 again at 90, and nothing is drawn from 100 on.
    const double tau = gui_seconds_since(*t.start, f.now) * 20.0;
    const double in = times.fade_in, stay = times.stay, out = times.fade_out;
    if (!(tau < in + stay + out)) return;
    double alpha = 1;
    // tau is never negative, so a fade-in of 0 skips this branch and the title starts opaque.
    if (tau < in) {
        alpha = tau / std::max(in, 1.0);
    } else if (tau > in + stay) {
        alpha = (in + stay + out - tau) / std::max(out, 1.0);
    }
    const UiColor colour{1, 1, 1, static_cast<float>(std::clamp(alpha, 0.0, 1.0))};
    const float middle = std::floor(f.h / 2);
    const float title_w = hud_text_width(list, *t.title);
    // The width is measured at scale 1 but drawn at 4, so half the drawn width is twice title_w.
    // The subtitle is drawn at 2, where half is sub_w itself.
    ui_draw_bitmap_text(list, (f.cx - 2 * title_w) * f.k, (middle - 40) * f.k, 4 * f.k, colour, *t.title, true);
    if (t.subtitle) {
        const float sub_w = hud_text_width(list, *t.subtitle);
        ui_draw_bitmap_text(list, (f.cx - sub_w) * f.k, (middle + 10) * f.k, 2 * f.k, colour, *t.subtitle, true);
    }
}

}  // namespace

HudFrame hud_frame_at(const GuiState& state, uint32_t width, uint32_t height, Instant now) {
    HudFrame f;
    const uint32_t k = frame_scale(state, width, height);
    f.k = static_cast<float>(k);
    // A partly covered unit counts as a whole one: 1000 pixels at scale 3 are 334 units, with the
    // centre at 167.
    f.w = static_cast<float>(gui_units(width, k));
    f.h = static_cast<float>(gui_units(height, k));
    f.cx = std::floor(f.w / 2);
    f.ticks = gui_ticks(state, now);
    // Whole ticks counted from the nanoseconds: the float clock may land a hair below a tick.
    f.whole_ticks = static_cast<uint32_t>((now > state.gui_clock_origin ? now - state.gui_clock_origin : 0) / 50'000'000);
    f.now = now;
    return f;
}

void hud_sprite(UiDrawList& list, const HudFrame& frame, std::string_view name, float x, float y) {
    ui_draw_sprite_fraction(list, name, x * frame.k, y * frame.k, frame.k, 1.0f);
}

float hud_text(UiDrawList& list, const HudFrame& frame, float x, float y, UiColor color, std::string_view text,
               bool shadow) {
    return ui_draw_bitmap_text(list, x * frame.k, y * frame.k, frame.k, color, text, shadow);
}

// Measured at scale 1, so the result is in GUI units and must be multiplied by the scale wherever
// pixels are needed.
float hud_text_width(const UiDrawList& list, std::string_view text) {
    return bitmap_font_text_width(ui_bitmap_font(list), text, 1.0f);
}

void gui_draw(GuiState& state, ServerHud& server, WorldScreens& screens, UiDrawList& list, const ItemTable& items,
              uint32_t width, uint32_t height, Instant now, std::span<const DebugLine> debug_lines,
              const GuiUnderChat& under_chat) {
    ui_clear(list);
    // Cleared before the screens draw, so that a request from an earlier frame does not linger
    // once its screen has closed.
    state.player_preview = PlayerPreview{};
    const HudFrame f = hud_frame_at(state, width, height, now);
    const bool spectator = server.game_mode == kSpectator;
    if (!spectator) hotbar(server, list, items, f);
    // Modes 0 and 2 are survival and adventure.
    if (server.game_mode == 0 || server.game_mode == 2) hud_draw_status_bars(server, list, f);
    if (!state.effects_hidden && !world_screen_open(screens)) hud_draw_effects(server, list, f);
    // Must run before the name is drawn, and also runs for spectators so that the stored name
    // keeps following the slot.
    update_held_item_name(server, now);
    if (!spectator) held_item_name(server, list, items, f);
    sleep_overlay(screens, list, f);
    action_bar(server, list, f);
    titles(server.title, state.title_times, list, f);
    hud_draw_boss_bars(server, state.dragon_bar, list, f);
    hud_draw_sidebar(server, list, f);
    // The closed chat's fading lines lie under every screen, the open chat above them.
    const ChatScreenView chat_view{f.k, f.w, f.h, now, state.gui_clock_origin, state.mouse_x, state.mouse_y};
    if (!state.chat.open) chat_screen_draw(state.chat, list, chat_view);
    hud_draw_debug_text(list, f, debug_lines);
    hud_draw_debug_axes(state, server.game_mode, screens, list, width, height, f.k);
    hud_draw_player_list(state, server, screens, list, f);
    // Takes the window size twice, in GUI units and then in pixels, as does the container screen
    // below.
    creative_screen_draw(state, server, screens, list, items, f.k, f.w, f.h, static_cast<float>(width), static_cast<float>(height),
                         gui_seconds_since(state.gui_clock_origin, now));
    container_screen_draw(state, server, screens, list, items, f.k, f.w, f.h, static_cast<float>(width), static_cast<float>(height),
                          gui_ticks(state, now));
    // The addons' HUD elements lie under the open chat, so its input line stays readable.
    if (under_chat) under_chat(list);
    if (state.chat.open) chat_screen_draw(state.chat, list, chat_view);
    // Drawn last, so the switcher lies above even an open chat.
    hud_draw_gamemode_switcher(state, list, items, f);
}

void hud_draw_vanilla_crosshair(const GuiState& state, uint8_t game_mode, const WorldScreens& screens, UiDrawList& layer,
                                uint32_t width, uint32_t height) {
    // Cleared before the early return, so a hidden crosshair leaves an empty layer instead of the
    // previous frame's.
    ui_clear(layer);
    if (world_screen_open(screens) || state.menu_open || game_mode == kSpectator ||
        state.third_person || state.debug_crosshair)
        return;
    const uint32_t k = frame_scale(state, width, height);
    const float w = static_cast<float>(gui_units(width, k)), h = static_cast<float>(gui_units(height, k));
    const float kf = static_cast<float>(k);
    // Centres 15 units on a whole unit: a width of 334 puts the left edge at 159.
    ui_draw_sprite_fraction(layer, "hud/crosshair", std::floor((w - 15) / 2) * kf, std::floor((h - 15) / 2) * kf, kf, 1);
}
