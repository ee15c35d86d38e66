// The creative inventory's tabs: which exist, where they stand around the panel and
// which stacks each lists, all read from the built-in creative table; their titles,
// hit test and drawing; and the items the same table marks as always glinting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/item_table.h"
#include "net/item_types.h"
#include "ui/draw_list.h"

inline constexpr float kCreativePanelWidth = 195, kCreativePanelHeight = 136;

enum class CreativeTabKind : uint8_t { Category = 0, Hotbar = 1, Search = 2, Inventory = 3 };

struct CreativeTab {
    std::string id;
    std::vector<ItemStack> items;  // in table order
    std::optional<uint32_t> icon;  // the icon item's protocol id
    std::string sprite;            // the panel background
    int32_t column = 0;
    bool top = false;
    bool aligned_right = false;
    bool show_title = false;
    bool can_scroll = false;
    CreativeTabKind kind = CreativeTabKind::Category;
};

struct CreativeTabList {
    std::vector<CreativeTab> tabs;
    size_t selected = 0;  // building_blocks when there is one
};

// The built-in table, as compiled in.
std::string_view creative_table_text();

// The tabs a table gives with the item list: rows the list does not know, bad numbers,
// bad hex and bad names are skipped or take their defaults, so this never fails. The
// search tab gets every category stack once (no operator block); the operator tab
// itself is left out.
CreativeTabList creative_tabs_from_table(std::string_view table, const ItemTable& items);

// The title shown for a tab: its translation, else the id with blanks for underscores.
std::string creative_tab_title(std::string_view tab_id);

// A tab's rectangle in panel units: 26 x 32 from (left, top).
struct CreativeTabBox {
    float left = 0, top = 0;
};
CreativeTabBox creative_tab_box(const CreativeTab& tab);

// The first tab whose box holds the point (both edges included), in panel units.
std::optional<size_t> creative_tab_at(const std::vector<CreativeTab>& tabs, float x, float y);

// One tab with its icon, the panel's corner at (left, top) GUI units; `selected` picks
// the raised picture.
void creative_draw_tab(UiDrawList& list, const ItemTable& items, const CreativeTab& tab, bool selected, float left,
                       float top, float scale, UiColor tint);

// The item ids a table marks with the glint but no component patch.
std::vector<std::string> creative_glint_items_of(std::string_view table);
