/*
 * Draws the game-mode switcher's panel and lets the mouse choose among its slots. Hovering writes
 * switcher_selection in the GUI state and drawing reads it back; both do nothing while the
 * switcher is closed. The two compute the slot row separately, from 59 units left of the centre
 * and 31 above the middle, so a change to the layout must be made in both.
 */
#include <cmath>
#include <string>

#include "foundation/lang.h"
#include "hud/hud_overlays.h"
#include "hud/item_stack_draw.h"
#include "ui/primitives.h"

namespace {

// In GUI units: slots 26 wide at a step of 31 leave gaps of 5 that belong to no slot.
constexpr float kSwitcherSlotStep = 31, kSwitcherSlotSide = 26;

// Rounding the width up and its half down keeps the text on whole units: a width of 24.3 becomes
// 25 and shifts the text left by 12.
void switcher_text_centred(UiDrawList& list, const HudFrame& f, const std::string& text, float y) {
    hud_text(list, f, f.cx - std::floor(std::ceil(hud_text_width(list, text)) / 2), y, {1, 1, 1, 1}, text);
}

std::string switcher_hint() {
    std::string hint = lang_lookup("debug.gamemodes.select_next").value_or("%s Next");
    // The literal is split after the section sign because the hex escape would otherwise take the
    // following b as another digit.
    const std::string key = "\xC2\xA7" "bF4\xC2\xA7r";
    // The search goes on behind the inserted key, so replaced text is not scanned again.
    for (size_t at = hint.find("%s"); at != std::string::npos; at = hint.find("%s", at + key.size()))
        hint.replace(at, 2, key);
    return hint;
}

}  // namespace

void hud_draw_gamemode_switcher(const GuiState& state, UiDrawList& list, const ItemTable& items, const HudFrame& f) {
    if (!state.switcher_open) return;
    const float ym = std::floor(f.h / 2);
    const UiColor white{1, 1, 1, 1};
    ui_draw_sprite_region(list, "container/gamemode_switcher", {0, 0, 125, 75},
                          {(f.cx - 62) * f.k, (ym - 58) * f.k, 125 * f.k, 75 * f.k}, white);
    // The remainder keeps any stored selection inside the slot array.
    const size_t hovered = state.switcher_selection % kSwitcherSlots.size();
    const SwitcherSlot& shown = kSwitcherSlots[hovered];
    switcher_text_centred(list, f, lang_lookup(shown.key).value_or(shown.fallback), ym - 51);
    switcher_text_centred(list, f, switcher_hint(), ym + 5);
    const UiRect slot_region{0, 0, kSwitcherSlotSide, kSwitcherSlotSide};
    for (size_t l = 0; l < kSwitcherSlots.size(); ++l) {
        const float step = kSwitcherSlotStep * static_cast<float>(l);
        const UiRect box{(f.cx - 59 + step) * f.k, (ym - 31) * f.k, kSwitcherSlotSide * f.k, kSwitcherSlotSide * f.k};
        ui_draw_sprite_region(list, "gamemode_switcher/slot", slot_region, box, white);
        if (l == hovered) ui_draw_sprite_region(list, "gamemode_switcher/selection", slot_region, box, white);
        const auto icon = items.by_name.find(kSwitcherSlots[l].icon_item);
        // An unknown item name leaves the slot's frame without an icon.
        if (icon == items.by_name.end()) continue;
        ItemStack stack;
        stack.empty = false;
        stack.item_id = icon->second;
        stack.count = 1;
        // The icon sits 5 units in from the slot's corner. This call takes GUI units, unlike the
        // pixel boxes above.
        gui_draw_item_stack(list, items, f.k, f.cx - 54 + step, ym - 26, stack);
    }
}

void gamemode_switcher_hover(GuiState& state, float width, float height, float mouse_x, float mouse_y) {
    if (!state.switcher_open) return;
    SwitcherHover& hover = state.switcher_hover;
    // The first position after opening is just stored, so a mouse already resting on a slot does
    // not override the preset selection.
    if (hover.state != 1) {
        hover = {1, mouse_x, mouse_y};
        return;
    }
    if (mouse_x == hover.seen_x && mouse_y == hover.seen_y) return;
    const float top = std::floor(height / 2) - 31, left = std::floor(width / 2) - 59;
    // The lower edge is excluded, and the negated form also turns away NaN.
    if (!(mouse_y >= top && mouse_y < top + kSwitcherSlotSide)) return;
    for (size_t l = 0; l < kSwitcherSlots.size(); ++l) {
        const float x0 = left + kSwitcherSlotStep * static_cast<float>(l);
        // In a gap between slots no test passes and the selection stays as it was.
        if (mouse_x >= x0 && mouse_x < x0 + kSwitcherSlotSide) state.switcher_selection = static_cast<uint8_t>(l);
    }
}
