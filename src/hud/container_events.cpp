/*
 * Applies the server's container messages, and opens and closes screens. The player's items exist
 * twice, in the HUD's inventory and in the slots of the open screen, and most of the work here is
 * keeping the two in step. Messages for window 0 write the inventory directly; for other windows
 * the screen is updated first and its player rows are copied back. A message for a window that is
 * not open leaves the screen alone. The carried stack is kept beside the screen and is cleared
 * when the screen closes.
 */
#include "hud/container_events.h"

#include <algorithm>

namespace {

void copy_player_rows(ServerHud& hud, const ContainerScreen& screen) {
    // The snapshot pairs inventory indexes with copies of the stacks, so moving from them leaves
    // the screen's slots intact.
    for (auto& [index, stack] : container_player_slot_snapshot(screen))
        if (index < hud.inventory.size()) hud.inventory[index] = std::move(stack);
}

// The pointer leads into the optional, so it holds only until the container is replaced or reset.
// Null means the message is for a window that is not open, such as one just closed.
ContainerScreen* open_window(WorldScreens& screens, int32_t window_id) {
    if (screens.container && screens.container->container_id == window_id) return &*screens.container;
    return nullptr;
}

}  // namespace

void container_apply_content(ServerHud& hud, WorldScreens& screens, int32_t window_id, int32_t state_id,
                             std::vector<ItemStack> items, ItemStack carried) {
    if (window_id == 0) {
        // A short list leaves the remaining slots empty and a long one is cut. The stacks are
        // copied, not moved, because an open inventory screen takes the same list below.
        const size_t kept = std::min(items.size(), kInventorySlots);
        std::copy_n(items.begin(), kept, hud.inventory.begin());
        std::fill(hud.inventory.begin() + static_cast<ptrdiff_t>(kept), hud.inventory.end(), ItemStack{});
        // Kept even with no screen open, since container_open_inventory starts from it.
        hud.inventory_state_id = state_id;
    }
    ContainerScreen* screen = open_window(screens, window_id);
    if (!screen) return;
    // Makes slots and positions equally long, adding empty stacks or dropping surplus ones, so
    // that one index fits both.
    items.resize(screen->slot_positions.size());
    screen->slots = std::move(items);
    screen->state_id = state_id;
    screens.carried = std::move(carried);
    if (window_id != 0) copy_player_rows(hud, *screen);
}

void container_apply_slot(ServerHud& hud, WorldScreens& screens, int32_t window_id, int32_t state_id, int16_t slot,
                          ItemStack stack) {
    if (window_id == 0) {
        hud.inventory_state_id = state_id;
        if (slot >= 0 && static_cast<size_t>(slot) < kInventorySlots) hud.inventory[static_cast<size_t>(slot)] = stack;
    }
    ContainerScreen* screen = open_window(screens, window_id);
    if (!screen) return;
    // A negative slot changes no stack, but the state id below is still taken over.
    if (slot >= 0) container_set_slot(screen->slots, static_cast<size_t>(slot), std::move(stack));
    screen->state_id = state_id;
    if (window_id != 0) copy_player_rows(hud, *screen);
}

std::optional<size_t> window_slot_of_inventory_index(int32_t index) {
    if (index >= 0 && index <= 8) return static_cast<size_t>(index) + kHotbarFirstSlot;
    if (index >= 9 && index <= 35) return static_cast<size_t>(index);
    // These four run backwards: 36 becomes slot 8 and 39 becomes slot 5.
    if (index >= 36 && index <= 39) return static_cast<size_t>(44 - index);
    if (index == 40) return kOffhandSlot;
    return std::nullopt;
}

void container_apply_inventory_slot(ServerHud& hud, WorldScreens& screens, int32_t index, ItemStack stack) {
    const std::optional<size_t> slot = window_slot_of_inventory_index(index);
    if (!slot) return;
    // The inventory screen numbers its slots as the HUD's inventory does, so one number serves
    // both. The stack is copied here and moved only afterwards.
    if (screens.container && screens.container->menu_type == kMenuPlayerInventory)
        container_set_slot(screens.container->slots, *slot, stack);
    hud.inventory[*slot] = std::move(stack);
}

void container_apply_data(WorldScreens& screens, int32_t window_id, int16_t property, int16_t value) {
    ContainerScreen* screen = open_window(screens, window_id);
    // The data list keeps its length here; a property beyond it is ignored.
    if (!screen || property < 0 || static_cast<size_t>(property) >= screen->data.size()) return;
    screen->data[static_cast<size_t>(property)] = value;
}

void container_apply_offers(WorldScreens& screens, int32_t window_id, std::vector<MerchantOffer> offers,
                            int32_t level, int32_t experience, bool show_progress, bool can_restock) {
    ContainerScreen* screen = open_window(screens, window_id);
    if (!screen) return;
    screen->offers = std::move(offers);
    screen->villager_level = level;
    screen->villager_xp = experience;
    screen->show_progress = show_progress;
    screen->can_restock = can_restock;
    // A new list may be shorter than the old one, so the selection returns to the first trade when
    // it no longer exists. With 10 trades the offset is at most 3, with 7 or fewer it is 0.
    const size_t count = screen->offers.size();
    if (screen->selected_offer >= count) screen->selected_offer = 0;
    // Seven trades show at once; the list never scrolls past its last seven.
    screen->scroll_offset = std::min(screen->scroll_offset, count > 7 ? count - 7 : 0);
}

bool container_open_server(WorldScreens& screens, int32_t window_id, int32_t menu_type, std::string title) {
    std::optional<ContainerScreen> screen = container_screen_layout(window_id, menu_type, std::move(title));
    // Without a layout for the menu type, the screen that was open stays as it is.
    if (!screen) return false;
    screens.container = std::move(screen);
    return true;
}

void container_open_inventory(const ServerHud& hud, WorldScreens& screens, std::string title) {
    screens.container = container_screen_layout(0, kMenuPlayerInventory, std::move(title));
    screens.container->slots.assign(hud.inventory.begin(), hud.inventory.end());
    // The first click made on this screen carries this id, so it has to be the newest one received
    // for window 0.
    screens.container->state_id = hud.inventory_state_id;
}

void container_open_book(const ServerHud& hud, WorldScreens& screens, int32_t hand) {
    // The id of -1 marks a screen the server has no window for, and container_close_by_player then
    // returns nothing to report.
    screens.container = container_screen_layout(-1, kMenuLectern, "");
    // Hand 1 is the off hand, any other value the selected hotbar slot, held to 8 so that it stays
    // within the hotbar.
    const size_t from = hand == 1 ? kOffhandSlot : kHotbarFirstSlot + std::min<uint64_t>(hud.selected_slot, 8);
    screens.container->slots[0] = hud.inventory[from];
}

bool container_apply_close(WorldScreens& screens, int32_t window_id) {
    // A close for another window is refused, so a late one cannot shut the screen opened since.
    if (!open_window(screens, window_id)) return false;
    screens.container.reset();
    screens.carried = ItemStack{};
    return true;
}

std::optional<int32_t> container_close_by_player(WorldScreens& screens) {
    if (!screens.container) return std::nullopt;
    // Read before the reset destroys the screen.
    const int32_t id = screens.container->container_id;
    screens.container.reset();
    screens.carried = ItemStack{};
    if (id < 0) return std::nullopt;
    return id;
}

// Carries the guesses that clicks made on the open screen back into the HUD's inventory, without
// waiting for the server.
void container_refresh_inventory(ServerHud& hud, const WorldScreens& screens) {
    if (!screens.container) return;
    const ContainerScreen& screen = *screens.container;
    if (screen.menu_type == kMenuPlayerInventory) {
        const size_t n = std::min(screen.slots.size(), kInventorySlots);
        std::copy_n(screen.slots.begin(), n, hud.inventory.begin());
    } else if (screen.menu_type >= 0) {
        copy_player_rows(hud, screen);
    }
}
