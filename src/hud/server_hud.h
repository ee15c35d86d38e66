// What the HUD shows of one server: the inventory, the player's status, the effects,
// the texts, the boss bars, the sidebar, the player list and the recipe book with the
// item tags its recipes name. All of it is the server's news, so the game keeps it in
// its connection record: a new connection starts with a fresh one, and nothing of the
// server before shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hud/recipe_book.h"
#include "hud/recipe_display_items.h"
#include "net/item_types.h"
#include "world/player_effects.h"

// The player inventory in the window's slot order: 0 crafting result, 1-4 crafting
// grid, 5-8 armour, 9-35 main, 36-44 hotbar, 45 off hand.
inline constexpr size_t kInventorySlots = 46;
inline constexpr size_t kHotbarFirstSlot = 36;
inline constexpr size_t kOffhandSlot = 45;

using Instant = uint64_t;  // monotonic nanoseconds

// The title and subtitle the server set; their fade times are the run's (TitleTimes).
struct TitleState {
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<Instant> start;  // when the title was last set
    friend bool operator==(const TitleState&, const TitleState&) = default;
};

// The name shown above the hotbar after the selected item changed.
struct HeldItemName {
    std::optional<std::string> custom_name;  // the stack's display-name field
    uint32_t item = 0;
    Instant since = 0;
    friend bool operator==(const HeldItemName&, const HeldItemName&) = default;
};

// One boss bar as drawn: `target` as the server last sent it (within 0..1), `progress`
// easing toward it frame by frame. Colour 0-6 pink, blue, red, green, yellow, purple,
// white; overlay 0 plain, 1-4 notched in 6, 10, 12 and 20.
struct BossBarView {
    std::string name;
    float target = 0, progress = 0;
    int32_t color = 0, overlay = 0;
    uint8_t flags = 0;
    friend bool operator==(const BossBarView&, const BossBarView&) = default;
};

struct SidebarLine {
    std::string name, score;  // section-sign texts; an empty score shows no number
    friend bool operator==(const SidebarLine&, const SidebarLine&) = default;
};

// The scoreboard's sidebar: its title and at most 15 lines, best first.
struct Sidebar {
    std::string title;
    std::vector<SidebarLine> lines;
    friend bool operator==(const Sidebar&, const Sidebar&) = default;
};

struct PlayerListRow {
    std::string text;  // section-sign text
    int32_t latency = 0;  // ms; below 0 unknown
    bool spectator = false;
    friend bool operator==(const PlayerListRow&, const PlayerListRow&) = default;
};

struct ServerHud {
    std::array<ItemStack, kInventorySlots> inventory{};
    int32_t inventory_state_id = 0;
    uint64_t selected_slot = 0;  // hotbar slot 0..8

    float health = 20.0f, max_health = 20.0f, absorption = 0.0f;
    int32_t food = 20;
    float saturation = 5.0f;
    float xp_progress = 0.0f;
    int32_t xp_level = 0;
    int32_t xp_total = 0;  // kept for the death page's score
    int32_t armor = 0;
    int32_t air = 300;  // ticks
    bool hardcore = false;
    bool eyes_in_water = false;
    uint8_t game_mode = 0;  // 0 survival, 1 creative, 2 adventure, 3 spectator

    std::vector<ActiveEffect> effects;  // the local player's, as the world's record holds them
    std::optional<std::pair<std::string, Instant>> action_bar;
    TitleState title;
    std::string player_list_header, player_list_footer;
    std::optional<HeldItemName> held_item_name;
    // The server's overlays, rebuilt by the game thread whenever they change.
    std::vector<BossBarView> boss_bars;
    std::optional<Sidebar> sidebar;
    std::vector<PlayerListRow> player_list;

    // The heart blink: health as last reported and shown, and when the blink ends.
    Instant last_health_change = 0;
    int32_t last_health = 20;
    int32_t display_health = 20;
    float blink_until = 0;  // GUI ticks

    // The recipes the server unlocked with the book's flags, and the item tags its
    // recipes name.
    RecipeBook recipe_book;
    ItemTagMap item_tags;

    friend bool operator==(const ServerHud&, const ServerHud&) = default;
};

// The stack in the selected hotbar slot.
inline const ItemStack& hud_held_stack(const ServerHud& hud) {
    return hud.inventory[kHotbarFirstSlot + (hud.selected_slot < 8 ? hud.selected_slot : 8)];
}

// The server's action-bar text, shown from `now`.
void hud_set_action_bar(ServerHud& hud, std::string_view text, Instant now);
void title_set_title(TitleState& title, std::string_view text, Instant now);
// Shows only together with a current or later title.
void title_set_subtitle(TitleState& title, std::string_view text);
void title_clear(TitleState& title);
