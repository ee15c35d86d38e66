// The one open container screen (a chest, furnace, villager, lectern, the player's own
// inventory, a book read from the hand): its panel, where every slot sits, which slots
// only give items out, and its contents as the server last told them. The game thread
// builds it when a screen opens and drops it when the screen closes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/item_types.h"
#include "net/play_types.h"

// Menu types follow the server's numbering 0..24; the player inventory is -1 (a server
// never opens it) and the lectern's type also serves a book read from the hand.
inline constexpr int32_t kMenuPlayerInventory = -1;
inline constexpr int32_t kMenuLectern = 17;
inline constexpr int32_t kMenuVillager = 19;
inline constexpr size_t kContainerPlayerSlots = 36;
inline constexpr size_t kContainerDataValues = 16;

struct TitleX {
    bool centred = false;
    int32_t x = 0;  // from the panel's left edge when not centred
    friend bool operator==(const TitleX&, const TitleX&) = default;
};

struct SlotPosition {
    int32_t x = 0, y = 0;  // the slot's top-left corner in panel pixels
    friend bool operator==(const SlotPosition&, const SlotPosition&) = default;
};

// A drag over slots with a carried stack; never without a slot while it exists.
struct ContainerDrag {
    std::vector<size_t> slots;  // in the order the mouse entered them
    uint8_t button = 0;         // 0 left, 1 right, 2 middle
    friend bool operator==(const ContainerDrag&, const ContainerDrag&) = default;
};

struct LastClick {
    uint64_t time = 0;  // monotonic nanoseconds
    size_t slot = 0;
    uint8_t button = 0;
    friend bool operator==(const LastClick&, const LastClick&) = default;
};

struct ContainerScreen {
    int32_t container_id = 0;  // 0 the player inventory, -1 a book from the hand
    int32_t menu_type = kMenuPlayerInventory;
    int32_t state_id = 0;
    std::string title;
    std::string_view background;
    int32_t width = 176, height = 166;
    TitleX title_x;
    std::optional<uint32_t> generic_rows;
    bool show_inventory_label = true;
    int32_t inventory_label_x = 8, inventory_label_y = 72;
    std::vector<SlotPosition> slot_positions;
    size_t first_player_slot = 0;
    std::vector<size_t> result_slots;
    std::vector<ItemStack> slots;
    std::vector<int32_t> data;
    std::vector<MerchantOffer> offers;
    size_t selected_offer = 0;
    size_t scroll_offset = 0;
    int32_t villager_level = 0, villager_xp = 0;
    bool show_progress = false, can_restock = false;
    bool scroller_dragging = false;
    std::optional<ContainerDrag> drag;
    std::optional<LastClick> last_click;
    bool recipe_book_open = false;
    friend bool operator==(const ContainerScreen&, const ContainerScreen&) = default;
};

// The screen of a menu type, every field at its starting value; none for a menu type
// outside -1..24.
std::optional<ContainerScreen> container_screen_layout(int32_t container_id, int32_t menu_type, std::string title);

// The 36 player slots from (x, y): three rows of nine, then the hotbar 58 pixels down.
void container_add_player_slots(std::vector<SlotPosition>& positions, int32_t x, int32_t y);

struct PanelOrigin {
    int32_t left = 0, top = 0;
};
// Where the panel sits in a GUI of gui_width x gui_height pixels; an open recipe book
// pushes it right when the screen is wide enough to show both.
PanelOrigin container_panel_origin(const ContainerScreen& screen, float gui_width, float gui_height);

// The slot under the mouse (GUI pixels): the first in slot order whose 18 x 18 cell
// around the slot holds the point.
std::optional<size_t> container_slot_at(const ContainerScreen& screen, float gui_width, float gui_height,
                                        float mouse_x, float mouse_y);
// Whether the point lies off the panel.
bool container_click_outside(const ContainerScreen& screen, float gui_width, float gui_height, float mouse_x,
                             float mouse_y);

bool container_is_result_slot(const ContainerScreen& screen, size_t slot);

// Replaces the stack at index; an index past the end changes nothing.
void container_set_slot(std::vector<ItemStack>& slots, size_t index, ItemStack stack);

// The screen's player rows as slots of the player-inventory window (9..35 main,
// 36..44 hotbar) with copies of their stacks.
std::vector<std::pair<size_t, ItemStack>> container_player_slot_snapshot(const ContainerScreen& screen);
