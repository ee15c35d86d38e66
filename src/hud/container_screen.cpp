/*
 * Turns a menu type into a ready ContainerScreen and answers where points and slots lie on it.
 * build_layout writes what differs from the struct's defaults, and container_screen_layout then
 * sizes the contents to the slot positions. One slot index serves slot_positions, slots and
 * result_slots, so the order in which positions are appended is the window's slot numbering. The
 * hit tests take GUI coordinates, subtract container_panel_origin and compare in panel pixels.
 */
#include "hud/container_screen.h"

#include <algorithm>
#include <cmath>

namespace {

// The distance between neighbouring slots, equal to the 18-pixel box container_slot_at tests, so
// the cells of a grid meet without a gap.
constexpr int32_t kCell = 18;

// Appends row by row, left to right. That order becomes the slot numbers, so swapping the loops
// would send clicks to the wrong slots.
void add_grid(std::vector<SlotPosition>& positions, int32_t x, int32_t y, int32_t columns, int32_t rows) {
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
            positions.push_back({x + kCell * column, y + kCell * row});
}

// Own slots first, then the player rows from (px, py).
void own_then_player(ContainerScreen& screen, std::vector<SlotPosition> own, int32_t px, int32_t py) {
    // The assignment replaces whatever positions were there, so slots that follow the player rows
    // must be pushed after this call.
    screen.slot_positions = std::move(own);
    // Taken before the player rows are appended: the count of own slots is the index of the first
    // player slot.
    screen.first_player_slot = screen.slot_positions.size();
    container_add_player_slots(screen.slot_positions, px, py);
}

TitleX at(int32_t x) { return TitleX{false, x}; }
constexpr TitleX kCentred{true, 0};

// The furnace kinds share one panel and differ only in their picture.
void furnace_like(ContainerScreen& screen, std::string_view background) {
    screen.background = background;
    // Three own slots, so the player rows start at 3; index 2, at (116, 35), is the one that only
    // gives items out.
    own_then_player(screen, {{56, 17}, {56, 53}, {116, 35}}, 8, 84);
    screen.result_slots = {2};
    screen.title_x = kCentred;
}

// Expects a freshly made screen, because a case leaves fields such as the 176 x 166 size alone
// when the default fits. False means the type has no layout.
bool build_layout(ContainerScreen& s, int32_t menu_type) {
    // Types 0 to 5 are one to six rows of nine, and the lower half moves down 18 pixels per row.
    // Type 2 has 3 rows: 27 own slots, player rows from y = 85, height 168, label at y = 74.
    if (menu_type >= 0 && menu_type <= 5) {
        const int32_t rows = menu_type + 1;
        s.background = "container/generic_54";
        std::vector<SlotPosition> own;
        add_grid(own, 8, 18, 9, rows);
        own_then_player(s, std::move(own), 8, 31 + kCell * rows);
        s.title_x = at(8);
        s.generic_rows = static_cast<uint32_t>(rows);
        s.height = 114 + kCell * rows;
        s.inventory_label_y = 20 + kCell * rows;
        return true;
    }
    std::vector<SlotPosition> own;
    switch (menu_type) {
        case kMenuPlayerInventory:
            s.background = "container/inventory";
            // The order is the inventory window's numbering: 0 the crafting result, 1-4 the
            // crafting grid, 5-8 the armour. These nine put the main rows at 9-35 and the hotbar
            // at 36-44, which leaves 45 for the off hand.
            own = {{154, 28}, {98, 18}, {116, 18}, {98, 36}, {116, 36}, {8, 8}, {8, 26}, {8, 44}, {8, 62}};
            own_then_player(s, std::move(own), 8, 84);
            s.slot_positions.push_back({77, 62});  // the off hand, after the player rows
            s.result_slots = {0};
            s.title_x = at(97);
            s.show_inventory_label = false;
            return true;
        case 6:
            s.background = "container/dispenser";
            add_grid(own, 62, 17, 3, 3);
            own_then_player(s, std::move(own), 8, 84);
            s.title_x = kCentred;
            return true;
        case 7:
            s.background = "container/crafter";
            add_grid(own, 26, 17, 3, 3);
            own_then_player(s, std::move(own), 8, 84);
            s.slot_positions.push_back({134, 35});  // the result, after the player rows
            // Nine grid slots and 36 player slots come before it: 9 + 36 = 45.
            s.result_slots = {45};
            s.title_x = kCentred;
            return true;
        case 8:
            s.background = "container/anvil";
            own_then_player(s, {{27, 47}, {76, 47}, {134, 47}}, 8, 84);
            s.result_slots = {2};
            s.title_x = at(60);
            return true;
        case 9:
            s.background = "container/beacon";
            own_then_player(s, {{136, 110}}, 36, 137);
            s.width = 230;
            s.height = 219;
            s.title_x = at(8);
            s.show_inventory_label = false;
            return true;
        case 10: furnace_like(s, "container/blast_furnace"); return true;
        case 11:
            s.background = "container/brewing_stand";
            // No result slot is named here, so container_is_result_slot answers false for the
            // whole window.
            own_then_player(s, {{56, 51}, {79, 58}, {102, 51}, {79, 17}, {17, 17}}, 8, 84);
            s.title_x = kCentred;
            return true;
        case 12:
            s.background = "container/crafting_table";
            // The result goes in before the grid, which makes it slot 0, the grid 1-9 and the
            // first player slot 10.
            own = {{124, 35}};
            add_grid(own, 30, 17, 3, 3);
            own_then_player(s, std::move(own), 8, 84);
            s.result_slots = {0};
            s.title_x = at(29);
            return true;
        case 13:
            s.background = "container/enchanting_table";
            own_then_player(s, {{15, 47}, {35, 47}}, 8, 84);
            s.title_x = at(8);
            return true;
        case 14: furnace_like(s, "container/furnace"); return true;
        case 15:
            s.background = "container/grindstone";
            own_then_player(s, {{49, 19}, {49, 40}, {129, 34}}, 8, 84);
            s.result_slots = {2};
            s.title_x = at(8);
            return true;
        case 16:
            s.background = "container/hopper";
            add_grid(own, 44, 20, 5, 1);
            own_then_player(s, std::move(own), 8, 51);
            // A single row of five needs less room: the player rows rise from y = 84 to 51, and
            // the height and label shrink with them.
            s.height = 133;
            s.inventory_label_y = 39;
            s.title_x = at(8);
            return true;
        case kMenuLectern:
            // The book's one slot lies far off the screen: nothing ever hits it.
            s.background = "book";
            s.slot_positions = {{-10000, -10000}};
            // One past the lone slot: this screen has no player rows, and
            // container_player_slot_snapshot therefore returns nothing for it.
            s.first_player_slot = 1;
            s.result_slots = {0};
            s.width = 192;
            s.height = 192;
            s.title_x = kCentred;
            s.show_inventory_label = false;
            return true;
        case 18:
            s.background = "container/loom";
            own_then_player(s, {{13, 26}, {33, 26}, {23, 45}, {143, 57}}, 8, 84);
            s.result_slots = {3};
            s.title_x = at(8);
            return true;
        case kMenuVillager:
            s.background = "container/villager";
            // The player rows start at x = 108 instead of 8 on this 276-pixel panel, and the label
            // below moves right with them.
            own_then_player(s, {{136, 37}, {162, 37}, {220, 37}}, 108, 84);
            s.result_slots = {2};
            s.width = 276;
            s.inventory_label_x = 107;
            s.title_x = kCentred;
            return true;
        case 20:
            s.background = "container/shulker_box";
            add_grid(own, 8, 18, 9, 3);
            own_then_player(s, std::move(own), 8, 84);
            s.height = 167;
            s.inventory_label_y = 73;
            s.title_x = at(8);
            return true;
        case 21:
            s.background = "container/smithing";
            own_then_player(s, {{8, 48}, {26, 48}, {44, 48}, {98, 48}}, 8, 84);
            s.result_slots = {3};
            s.title_x = at(44);
            return true;
        case 22: furnace_like(s, "container/smoker"); return true;
        case 23:
            s.background = "container/cartography_table";
            own_then_player(s, {{15, 15}, {15, 52}, {145, 39}}, 8, 84);
            s.result_slots = {2};
            s.title_x = at(8);
            return true;
        case 24:
            s.background = "container/stonecutter";
            own_then_player(s, {{20, 33}, {143, 33}}, 8, 84);
            s.result_slots = {1};
            s.title_x = at(8);
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<ContainerScreen> container_screen_layout(int32_t container_id, int32_t menu_type, std::string title) {
    ContainerScreen screen;
    if (!build_layout(screen, menu_type)) return std::nullopt;
    screen.container_id = container_id;
    screen.menu_type = menu_type;
    screen.title = std::move(title);
    // One default stack per position, so an index found by container_slot_at is also valid in
    // slots. It has to follow build_layout, which decides the count.
    screen.slots.resize(screen.slot_positions.size());
    screen.data.assign(kContainerDataValues, 0);
    return screen;
}

// The 58 is three rows of 18 plus a gap of 4: rows from y = 84 put the hotbar at y = 142.
void container_add_player_slots(std::vector<SlotPosition>& positions, int32_t x, int32_t y) {
    add_grid(positions, x, y, 9, 3);
    add_grid(positions, x, y + 58, 9, 1);
}

PanelOrigin container_panel_origin(const ContainerScreen& screen, float gui_width, float gui_height) {
    // The integer GUI size: the window divided by the scale, rounded up.
    auto whole = [](float side) { return side > 0 ? static_cast<int64_t>(std::ceil(std::min(side, 1e9f))) : int64_t{0}; };
    // Zero, negative and NaN sizes become 0, and the cap at 1e9 keeps the cast in range. A width
    // of 480.4 counts as 481.
    const int64_t w = whole(gui_width), h = whole(gui_height);
    // Halves rounding towards minus infinity, where plain division would round towards zero. A GUI
    // 7 pixels narrower than the panel gives -7, which becomes -4 and not -3.
    auto half_down = [](int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    int64_t left = half_down(w - screen.width);
    // The net effect is a shift of 77 pixels to the right. With w = 480 and a width of 176, left
    // goes from 152 to 52 + 177 = 229. Below 379 the panel stays centred even with the book open.
    if (w >= 379 && screen.recipe_book_open) left = half_down(w - screen.width - 200) + 177;
    return {static_cast<int32_t>(left), static_cast<int32_t>(half_down(h - screen.height))};
}

std::optional<size_t> container_slot_at(const ContainerScreen& screen, float gui_width, float gui_height,
                                        float mouse_x, float mouse_y) {
    const PanelOrigin origin = container_panel_origin(screen, gui_width, gui_height);
    const double rx = static_cast<double>(mouse_x) - origin.left;
    const double ry = static_cast<double>(mouse_y) - origin.top;
    for (size_t i = 0; i < screen.slot_positions.size(); ++i) {
        const SlotPosition& p = screen.slot_positions[i];
        // Left and top edges count, right and bottom edges do not, so neighbours cannot both claim
        // a point. A slot at x = 8 holds 7 up to but not including 25, where the slot at 26
        // begins.
        if (rx >= p.x - 1 && rx < p.x + 17 && ry >= p.y - 1 && ry < p.y + 17) return i;
    }
    return std::nullopt;
}

bool container_click_outside(const ContainerScreen& screen, float gui_width, float gui_height, float mouse_x,
                             float mouse_y) {
    const PanelOrigin origin = container_panel_origin(screen, gui_width, gui_height);
    const double x = mouse_x, y = mouse_y;
    // Uses the same half-open rule as the slots: with left = 152 and width 176, x = 327.9 is on
    // the panel and x = 328 is off it.
    return x < origin.left || y < origin.top || x >= static_cast<double>(origin.left) + screen.width ||
           y >= static_cast<double>(origin.top) + screen.height;
}

bool container_is_result_slot(const ContainerScreen& screen, size_t slot) {
    return std::find(screen.result_slots.begin(), screen.result_slots.end(), slot) != screen.result_slots.end();
}

void container_set_slot(std::vector<ItemStack>& slots, size_t index, ItemStack stack) {
    if (index < slots.size()) slots[index] = std::move(stack);
}

// Renumbers from this window to the inventory window. In a furnace first_player_slot is 3, so slot
// 3 becomes 9 and slot 30, the first of the hotbar, becomes 36.
std::vector<std::pair<size_t, ItemStack>> container_player_slot_snapshot(const ContainerScreen& screen) {
    std::vector<std::pair<size_t, ItemStack>> pairs;
    for (size_t i = 0; i < kContainerPlayerSlots; ++i) {
        const size_t slot = screen.first_player_slot + i;
        // Both lists are checked, so contents shorter than the layout, or a layout without player
        // rows, give fewer pairs instead of a read past the end.
        if (slot < screen.slots.size() && slot < screen.slot_positions.size())
            pairs.emplace_back(9 + i, screen.slots[slot]);
    }
    return pairs;
}
