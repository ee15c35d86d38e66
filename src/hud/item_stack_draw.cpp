/*
 * Draws an item stack in layers and builds its coloured title. The item id indexes the item list,
 * the icon models and the icon atlas alike, so entry_of and has_icon check it before it is used. A
 * stack with an icon gets textured quads, one without gets a grey square with the start of its
 * name; the durability bar and the count follow on top. The title takes its colour from the
 * built-in table's rarity, looked up by the entry's name.
 */
#include "hud/item_stack_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/utf8.h"
#include "gamedata/gamedata_tables.h"
#include "hud/creative_tabs.h"
#include "ui/bitmap_text.h"
#include "ui/item_icon_upload.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kWhite{1, 1, 1, 1};
constexpr std::string_view kGlintSprite = "misc/enchanted_glint_item";


const ItemEntry* entry_of(const ItemTable& items, uint32_t item_id) {
    return item_id < items.entries.size() ? &items.entries[item_id] : nullptr;
}

// The size test must come before the entry is read, as icon_entry_count alone does not bound the
// index.
bool has_icon(const ItemTable& items, uint32_t item_id) {
    return item_id < items.models.icon_entry_count && item_id < items.models.entries.size() &&
           items.models.entries[item_id].has_value();
}

// The icon and, when asked, the glint over it: two quads straight into the stream.
void icon_quads(UiDrawList& list, float s, float x, float y, uint64_t icon, bool glint) {
    const uint64_t per_row = list.icons_per_row;
    // A zero per_row would divide by zero below, and an icon past the square grid has no cell.
    // With 32 icons a row, icon 33 sits in column 1, row 1.
    if (per_row == 0 || list.icon_atlas_side == 0 || icon >= per_row * per_row) return;
    const float step = static_cast<float>(list.icon_size) / static_cast<float>(list.icon_atlas_side);
    const float u0 = static_cast<float>(icon % per_row) * step, v0 = static_cast<float>(icon / per_row) * step;
    const float u1 = u0 + step, v1 = v0 + step;
    icons_want(list, icon);
    const float l = x * s, t = y * s, r = (x + 16) * s, b = (y + 16) * s;
    ui_append_quad(list, {l, t, u0, v0, kWhite}, {r, t, u1, v0, kWhite}, {l, b, u0, v1, kWhite}, {r, b, u1, v1, kWhite},
                   UiVertexKind::Icon);
    if (!glint || !list.sprites.contains(kGlintSprite)) return;
    // The corner of the quad rides in red and green; the program scrolls the pattern by it.
    ui_append_quad(list, {l, t, u0, v0, {0, 0, 0, 1}}, {r, t, u1, v0, {1, 0, 0, 1}}, {l, b, u0, v1, {0, 1, 0, 1}},
                   {r, b, u1, v1, {1, 1, 0, 1}}, UiVertexKind::Glint);
}

// Fully saturated hue f / 3: red with nothing left, yellow at half, green when whole.
UiColor durability_colour(double f) {
    // v runs from 0 to 2 and c is the channel still changing. At f = 0.25 the colour is {1, 0.5,
    // 0}, at 0.75 {0.5, 1, 0}; f = 1 falls through to the last return with c = 0.
    const double v = 2.0 * f;
    const double c = 1.0 - std::abs(std::fmod(v, 2.0) - 1.0);
    const auto cf = static_cast<float>(c);
    if (v < 1.0) return {1, cf, 0, 1};
    if (v < 2.0) return {cf, 1, 0, 1};
    return {0, 1, cf, 1};
}

void durability_bar(UiDrawList& list, const ItemEntry* entry, float s, float x, float y, const ItemStack& stack) {
    // The stack's own maximum wins over the table's; with neither, m stays 0 and no bar is drawn.
    int32_t m = 0;
    if (stack.max_damage) {
        m = *stack.max_damage;
    } else if (entry) {
        if (const ItemInfo* info = gamedata_item(gamedata_tables(), entry->name)) m = info->durability;
    }
    const int32_t d = stack.damage;
    if (m <= 0 || d <= 0 || stack.unbreakable) return;
    const double dm = m, dd = d;
    // Half-used items round up: damage 50 of 100 leaves 6.5, drawn as 7 of 13 units. Damage beyond
    // the maximum clamps to an empty bar.
    const float w = static_cast<float>(std::clamp(std::round(13.0 - dd * 13.0 / dm), 0.0, 13.0));
    ui_fill_rect(list, (x + 2) * s, (y + 13) * s, 13 * s, 2 * s, {0, 0, 0, 1});
    ui_fill_rect(list, (x + 2) * s, (y + 13) * s, w * s, s, durability_colour(std::max(0.0, (dm - dd) / dm)));
}

// The first two characters of a text.
std::string_view first_two(std::string_view text) {
    size_t end = 0;
    for (int i = 0; i < 2 && end < text.size(); ++i) end += utf8_char_length(text, end);
    // Keeps the cut inside the text should the last character's length reach past its end.
    return text.substr(0, std::min(end, text.size()));
}

}  // namespace

bool item_glints_by_default(std::string_view id_text) {
    // Built once, on the first stack drawn; the creative table marks these items.
    static const std::unordered_set<std::string> glinting = [] {
        const std::vector<std::string> ids = creative_glint_items_of(creative_table_text());
        return std::unordered_set<std::string>(ids.begin(), ids.end());
    }();
    return glinting.contains(std::string(id_text));
}

void gui_draw_item_stack(UiDrawList& list, const ItemTable& items, float scale, float x, float y,
                         const ItemStack& stack) {
    const ItemEntry* entry = entry_of(items, stack.item_id);
    if (!entry) return;
    const float s = scale;
    if (has_icon(items, stack.item_id)) {
        icon_quads(list, s, x, y, stack.item_id, stack.glint || item_glints_by_default(entry->name));
    } else {
        ui_fill_rect(list, x * s, y * s, 16 * s, 16 * s, {0.3f, 0.3f, 0.35f, 1});
        ui_draw_bitmap_text(list, (x + 2) * s, (y + 4) * s, s, kWhite, first_two(entry->display_name), true);
    }
    durability_bar(list, entry, s, x, y, stack);
    gui_draw_stack_count(list, s, x, y, stack.count, false, kWhite);
}

void gui_draw_stack_count(UiDrawList& list, float scale, float x, float y, int32_t count, bool forced,
                          UiColor colour) {
    // Just a count of 1 is hidden, so zero and negative counts do appear as digits.
    if (count == 1 && !forced) return;
    const std::string digits = std::to_string(count);
    const float tw = bitmap_font_text_width(ui_bitmap_font(list), digits, scale);
    // tw is already measured at the scale, so it is subtracted after the position is multiplied.
    ui_draw_bitmap_text(list, (x + 17) * scale - tw, (y + 9) * scale, scale, colour, digits, true);
}

std::string_view item_rarity_code(uint32_t rarity) {
    // The literals are split because e, b and d are hex digits and would otherwise be read as part
    // of the \xA7 escape.
    static constexpr std::array<std::string_view, 4> kCodes = {"", "\xC2\xA7" "e", "\xC2\xA7" "b", "\xC2\xA7" "d"};
    return kCodes[rarity % 4];
}

uint32_t item_rarity_of(const ItemTable& items, uint32_t item_id) {
    const ItemEntry* entry = entry_of(items, item_id);
    if (!entry) return 0;
    const ItemInfo* info = gamedata_item(gamedata_tables(), entry->name);
    return info ? static_cast<uint32_t>(info->rarity) : 0;
}

std::string item_title(const ItemTable& items, const ItemStack& stack) {
    const ItemEntry* entry = entry_of(items, stack.item_id);
    const uint32_t r = item_rarity_of(items, stack.item_id);
    // An enchanted item of rarity 1 becomes 2 and turns "§b"; rarities 2 and 3 keep their colour.
    // The glint flag of the stack decides, not item_glints_by_default.
    const uint32_t bump = r > 1 ? 0 : (stack.glint ? 1 : 0);
    std::string title(item_rarity_code(r + bump));
    // A custom name replaces the item's name, so it works for an id outside the list too.
    if (stack.display_name) return title + "\xC2\xA7o" + *stack.display_name;
    if (entry) title += entry->display_name;
    return title;
}
