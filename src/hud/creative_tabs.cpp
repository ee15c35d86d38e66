/*
 * Turns a tab-separated text table into the creative tabs, then titles, places, hit-tests and
 * draws them. Row order carries meaning: a "tab" row opens a tab, and the item rows after it go to
 * the tab opened last. Once all rows are read, the search list is gathered from the category tabs,
 * the operator tab is removed, and then the selected index is worked out. Drawing and hit testing
 * take their rectangle from the same function, so what is clicked matches what is seen. The list
 * of glinting items comes from a separate pass over the same row format.
 */
#include "hud/creative_tabs.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "base/text_lines.h"
#include "foundation/json.h"
#include "foundation/lang.h"
#include "foundation/packet_reader.h"
#include "hud/container_click.h"
#include "hud/item_stack_draw.h"
#include "net/item_component.h"
#include "net/text_component.h"
#include "ui/primitives.h"

namespace {

constexpr char kCreativeTable[] =
#include "data/creative_table.inc"
    ;

// tab_from_fields reads up to f[8] without checking, so this minimum is what keeps its indexing in
// range.
constexpr size_t kTabRowFields = 10;
constexpr float kTabWidth = 26, kTabHeight = 32;

// The line's fields at every tab character; empty fields count. A CR before the line
// end is not part of the last field.
std::vector<std::string_view> table_fields(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Always yields at least one field, so callers may read f[0] even for an empty line; "a", tab,
    // tab, "b" gives "a", "" and "b". The fields are views into the line and must not outlive the
    // table text.
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// The whole text has to be a number: "12" gives 12, while "12x", "+" and a value beyond 32 bits
// give nothing. std::from_chars does not accept a leading plus, so one is removed first.
std::optional<int32_t> table_i32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Any unknown word counts as a category, which also makes that tab's stacks part of the search
// list.
CreativeTabKind tab_kind_of(std::string_view word) {
    if (word == "HOTBAR") return CreativeTabKind::Hotbar;
    if (word == "SEARCH") return CreativeTabKind::Search;
    if (word == "INVENTORY") return CreativeTabKind::Inventory;
    return CreativeTabKind::Category;
}

std::string_view background_of(CreativeTabKind kind) {
    switch (kind) {
        case CreativeTabKind::Search: return "container/creative_inventory/tab_item_search";
        case CreativeTabKind::Inventory: return "container/creative_inventory/tab_inventory";
        default: return "container/creative_inventory/tab_items";
    }
}

std::optional<uint32_t> item_id_of(const ItemTable& items, std::string_view name) {
    const auto found = items.by_name.find(std::string(name));
    if (found == items.by_name.end()) return std::nullopt;
    return found->second;
}

// The caller must have checked the field count. Flags match exactly, so "TRUE" reads as false; a
// bad column becomes 0, and an unknown icon name leaves the tab without an icon.
CreativeTab tab_from_fields(const std::vector<std::string_view>& f, const ItemTable& items) {
    CreativeTab tab;
    tab.id = std::string(f[1]);
    tab.kind = tab_kind_of(f[2]);
    tab.top = f[3] == "TOP";
    tab.column = table_i32(f[4]).value_or(0);
    tab.aligned_right = f[5] == "true";
    tab.show_title = f[6] == "true";
    tab.can_scroll = f[7] == "true";
    tab.icon = item_id_of(items, f[8]);
    tab.sprite = std::string(background_of(tab.kind));
    return tab;
}

int table_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Pairs of hex digits as bytes; a pair that is not one is skipped, an odd last digit
// ignored.
std::vector<uint8_t> hex_bytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    // Moves on by two even after a bad pair, so later pairs stay aligned: "0azz1F" gives the bytes
    // 10 and 31.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = table_hex_digit(text[i]), low = table_hex_digit(text[i + 1]);
        if (high >= 0 && low >= 0) bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Trailing columns may be missing, as each is read only after a size check. A missing or
// unreadable count becomes 1.
ItemStack stack_from_fields(const std::vector<std::string_view>& f, uint32_t item_id) {
    ItemStack stack = item_stack_of(item_id, f.size() > 1 ? table_i32(f[1]).value_or(1) : 1);
    if (f.size() > 2 && f[2].size() >= 2) {
        std::vector<uint8_t> bytes = hex_bytes(f[2]);
        if (!bytes.empty()) {
            PacketReader reader = packet_reader(bytes);
            // A patch that cannot be read leaves what it had filled in, without the raw
            // bytes: the server is never sent a patch this client could not read.
            if (read_component_patch(reader, stack).ok()) stack.raw_patch = std::move(bytes);
        }
    }
    if (f.size() >= 4 && f[3] == "1") stack.glint = true;
    // Comes after the patch is read, because a display name the stack already has wins over this
    // column. Text that is not valid JSON, or that yields an empty name, leaves the stack without
    // one.
    if (f.size() >= 6 && !f[5].empty() && !stack.display_name) {
        Result<JsonValue> name = json_parse(f[5]);
        if (name.ok()) {
            std::string text = text_component_to_legacy(*name);
            if (!text.empty()) stack.display_name = std::move(text);
        }
    }
    return stack;
}

// Every category stack once, in tab order; operator blocks stay out of the search.
std::vector<ItemStack> search_stacks(const std::vector<CreativeTab>& tabs) {
    // The first of several alike stacks is kept, so tabs holding A, B and then B, C give A, B, C.
    // Every stack is compared with those already found, so the cost grows with the square of the
    // list's length.
    std::vector<ItemStack> found;
    for (const CreativeTab& tab : tabs) {
        if (tab.kind != CreativeTabKind::Category || tab.id == "op_blocks") continue;
        for (const ItemStack& stack : tab.items) {
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const ItemStack& earlier) { return stacks_alike(earlier, stack); });
            if (!seen) found.push_back(stack);
        }
    }
    return found;
}

}  // namespace

// The array's size includes the terminating zero, hence the minus one. The view points at static
// storage and stays valid for the whole run.
std::string_view creative_table_text() { return {kCreativeTable, sizeof kCreativeTable - 1}; }

CreativeTabList creative_tabs_from_table(std::string_view table, const ItemTable& items) {
    CreativeTabList list;
    for_each_text_line(table, [&](std::string_view line) {
        const std::vector<std::string_view> f = table_fields(line);
        // A "tab" row with too few fields opens no tab; it is looked up as an item name like any
        // other row.
        if (f[0] == "tab" && f.size() >= kTabRowFields) {
            list.tabs.push_back(tab_from_fields(f, items));
            return;
        }
        const std::optional<uint32_t> id = item_id_of(items, f[0]);
        // Item rows ahead of the first tab have nowhere to go and are dropped.
        if (!id || list.tabs.empty()) return;
        list.tabs.back().items.push_back(stack_from_fields(f, *id));
    });
    std::vector<ItemStack> search = search_stacks(list.tabs);
    const auto search_tab = std::find_if(list.tabs.begin(), list.tabs.end(),
                                         [](const CreativeTab& tab) { return tab.kind == CreativeTabKind::Search; });
    // Replaces whatever rows the table listed under the search tab itself.
    if (search_tab != list.tabs.end()) search_tab->items = std::move(search);
    // Has to happen before the selected index is taken, since erasing shifts the later tabs down:
    // with op_blocks at 0 and building_blocks at 1, the right index is 0.
    std::erase_if(list.tabs, [](const CreativeTab& tab) { return tab.id == "op_blocks"; });
    const auto building = std::find_if(list.tabs.begin(), list.tabs.end(),
                                       [](const CreativeTab& tab) { return tab.id == "building_blocks"; });
    // An empty table also gives 0, so callers must check that there are tabs before indexing.
    list.selected = building == list.tabs.end() ? 0 : static_cast<size_t>(building - list.tabs.begin());
    return list;
}

std::string creative_tab_title(std::string_view tab_id) {
    static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
        {"building_blocks", "itemGroup.buildingBlocks"}, {"colored_blocks", "itemGroup.coloredBlocks"},
        {"natural_blocks", "itemGroup.natural"},         {"functional_blocks", "itemGroup.functional"},
        {"redstone_blocks", "itemGroup.redstone"},       {"hotbar", "itemGroup.hotbar"},
        {"search", "itemGroup.search"},                  {"tools_and_utilities", "itemGroup.tools"},
        {"combat", "itemGroup.combat"},                  {"food_and_drinks", "itemGroup.foodAndDrink"},
        {"ingredients", "itemGroup.ingredients"},        {"spawn_eggs", "itemGroup.spawnEggs"},
        {"op_blocks", "itemGroup.op"},
    };
    // Ids not listed above use the inventory key. The id itself is shown only when the lookup
    // finds no text, "food_and_drinks" then becoming "food and drinks".
    std::string_view key = "itemGroup.inventory";
    for (const auto& [id, tab_key] : kKeys)
        if (id == tab_id) key = tab_key;
    if (std::optional<std::string> text = lang_lookup(key)) return *text;
    std::string plain(tab_id);
    std::replace(plain.begin(), plain.end(), '_', ' ');
    return plain;
}

CreativeTabBox creative_tab_box(const CreativeTab& tab) {
    const float column = static_cast<float>(tab.column);
    // Columns are 27 apart and tabs 26 wide, leaving a gap of one. Right-aligned tabs count back
    // from the panel's right edge: column 6 starts at 195 + 1 - 27 = 169 and ends at 195, flush
    // with the panel.
    const float left = tab.aligned_right ? kCreativePanelWidth + 1 - 27 * (7 - column) : 27 * column;
    // Both rows overlap the panel by 4 units: the top one spans -28 to 4, the bottom one 132 to
    // 164 against a panel height of 136.
    return {left, tab.top ? -28.0f : 132.0f};
}

std::optional<size_t> creative_tab_at(const std::vector<CreativeTab>& tabs, float x, float y) {
    for (size_t i = 0; i < tabs.size(); ++i) {
        const CreativeTabBox box = creative_tab_box(tabs[i]);
        // A point in the gap between neighbours hits neither: x = 26.5 lies past column 0, which
        // ends at 26, and before column 1, which starts at 27.
        if (box.left <= x && x <= box.left + kTabWidth && box.top <= y && y <= box.top + kTabHeight) return i;
    }
    return std::nullopt;
}

void creative_draw_tab(UiDrawList& list, const ItemTable& items, const CreativeTab& tab, bool selected, float left,
                       float top, float scale, UiColor tint) {
    const CreativeTabBox box = creative_tab_box(tab);
    // Sprite names count from 1, so column 0 uses a name ending in 1. The clamp keeps an
    // out-of-range column from the table within the names 1 to 7.
    const std::string sprite = std::string("container/creative_inventory/tab_") + (tab.top ? "top" : "bottom") +
                               (selected ? "_selected_" : "_unselected_") +
                               std::to_string(std::clamp(tab.column, 0, 6) + 1);
    ui_draw_sprite_region(list, sprite, UiRect{0, 0, kTabWidth, kTabHeight},
                          UiRect{(left + box.left) * scale, (top + box.top) * scale, kTabWidth * scale,
                                 kTabHeight * scale},
                          tint);
    if (!tab.icon) return;
    // The icon sits one unit towards the panel: 9 below the box's top edge for a top tab, 7 for a
    // bottom one.
    const float icon_y = box.top + 8 + (tab.top ? 1.0f : -1.0f);
    gui_draw_item_stack(list, items, scale, left + box.left + 5, top + icon_y, item_stack_of(*tab.icon, 1));
}

std::vector<std::string> creative_glint_items_of(std::string_view table) {
    std::vector<std::string> ids;
    for_each_text_line(table, [&](std::string_view line) {
        const std::vector<std::string_view> f = table_fields(line);
        // Names are not checked against an item list, and an item marked in several tabs is
        // returned once for each such row.
        if (f.size() >= 4 && f[0] != "tab" && f[2].empty() && f[3] == "1") ids.emplace_back(f[0]);
    });
    return ids;
}
