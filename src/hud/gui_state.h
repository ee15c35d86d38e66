// The in-game interface's one record: what the HUD shows (inventory, health, food, air,
// experience, armour, effects, titles, the action bar, the held item's name) and the
// overlays' open flags. The game thread makes it once and keeps it for the whole run;
// the setters below are what it calls when the server's news arrives. Instants are
// monotonic nanoseconds, given by the caller, so the animations follow the clock of the
// messages and tests can drive time themselves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hud/chat_lines.h"
#include "hud/creative_screen.h"
#include "hud/recipe_book.h"
#include "net/item_types.h"
#include "ui/ui_blur.h"
#include "world/player_effects.h"

// The player inventory in the window's slot order: 0 crafting result, 1-4 crafting
// grid, 5-8 armour, 9-35 main, 36-44 hotbar, 45 off hand.
inline constexpr size_t kInventorySlots = 46;
inline constexpr size_t kHotbarFirstSlot = 36;
inline constexpr size_t kOffhandSlot = 45;

using Instant = uint64_t;  // monotonic nanoseconds

struct TitleState {
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<Instant> start;  // when the title was last set
    float fade_in = 10, stay = 70, fade_out = 20;  // ticks; clearing keeps them
};

// The camera the debug axes show in place of the crosshair, in degrees.
struct DebugCrosshair {
    float yaw = 0, pitch = 0, field_of_view = 70;
    bool operator==(const DebugCrosshair&) const = default;
};

// The name shown above the hotbar after the selected item changed.
struct HeldItemName {
    std::optional<std::string> custom_name;  // the stack's display-name field
    uint32_t item = 0;
    Instant since = 0;
};

// One boss bar as drawn: `target` as the server last sent it (within 0..1), `progress`
// easing toward it frame by frame. Colour 0-6 pink, blue, red, green, yellow, purple,
// white; overlay 0 plain, 1-4 notched in 6, 10, 12 and 20.
struct BossBarView {
    std::string name;
    float target = 0, progress = 0;
    int32_t color = 0, overlay = 0;
    uint8_t flags = 0;
};

// The dragon fight's extras on the first pink boss bar: the trailing health segment
// and the crystal line under it.
struct DragonBarView {
    bool visible = false;
    float shown_health = 0;     // where the trailing segment ends, 0 to 1
    std::string crystals_line;  // empty: none
    bool crystals_gone = false;  // every crystal destroyed: the line turns grey
};

struct SidebarLine {
    std::string name, score;  // section-sign texts; an empty score shows no number
};

// The scoreboard's sidebar: its title and at most 15 lines, best first.
struct Sidebar {
    std::string title;
    std::vector<SidebarLine> lines;
};

struct PlayerListRow {
    std::string text;  // section-sign text
    int32_t latency = 0;  // ms; below 0 unknown
    bool spectator = false;
};

// The game-mode switcher's mouse: state 0 no position seen since opening, 1 the first
// position seen is (seen_x, seen_y) in GUI units.
struct SwitcherHover {
    uint32_t state = 0;
    float seen_x = 0, seen_y = 0;
};

struct GuiState {
    GuiState() = default;
    GuiState(const GuiState&) = default;
    GuiState& operator=(const GuiState&) = default;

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
    DragonBarView dragon_bar;
    std::optional<Sidebar> sidebar;
    std::vector<PlayerListRow> player_list;
    bool player_list_shown = false;  // Tab held in the world
    uint32_t sleep_timer = 0;  // ticks in bed

    // The heart blink: health as last reported and shown, and when the blink ends.
    Instant last_health_change = 0;
    Instant gui_clock_origin = 0;
    int32_t last_health = 20;
    int32_t display_health = 20;
    float blink_until = 0;  // GUI ticks

    uint8_t gui_scale = 0;  // the option every screen's scale rule reads (0 automatic)

    // Overlays over the HUD. The screens open over the world are the world's
    // (world_screens.h).
    bool menu_open = false;
    bool effects_hidden = false;
    bool third_person = false;
    std::optional<DebugCrosshair> debug_crosshair;  // set every frame while the debug overlay shows
    bool switcher_open = false;       // the F3+F4 game-mode switcher
    uint8_t switcher_selection = 0;   // its slot 0..3
    uint8_t switcher_start_mode = 1;  // the mode the switcher opens on, refreshed every frame
    SwitcherHover switcher_hover;     // reset on every opening
    ChatState chat;
    float mouse_x = 0, mouse_y = 0;  // window pixels, for the buttons' hover

    // The creative inventory, made once the item list is known and kept for the whole
    // run with its tab, scroll row and search text; shown while the world's screens
    // say it is open.
    std::optional<CreativeScreen> creative;

    // The recipes the server unlocked with the book's flags, the panel's own state (its
    // search, page, overlay and the ghost recipe) and the item tags its recipes name.
    RecipeBook recipe_book;
    RecipeBookUi recipe_book_ui;
    ItemTagMap item_tags;

    // A screen's request to show the player's model this frame; asked anew every frame.
    PlayerPreview player_preview;

    // Made once, in gui_state.cpp, rather than again in every file that moves or drops one.
    GuiState(GuiState&&) noexcept;
    GuiState& operator=(GuiState&&) noexcept;
    ~GuiState();
};

GuiState gui_state_new(Instant now);

// A new connection: the player's inventory, status, effects and texts start over; the
// chat, the overlays' flags, the title times and the GUI clock stay.
void gui_start_connection(GuiState& state, Instant now);

// ceil of a server value as i32: NaN 0, out of range held at the limits.
int32_t gui_ceil_i32(float value);

// GUI ticks since the clock's origin: 20 a second; an origin in the future counts as 0.
float gui_ticks(const GuiState& state, Instant now);
// Seconds from `from` to `now`, 0 when `from` lies in the future.
double gui_seconds_since(Instant from, Instant now);

// The server's health message: blinks the hearts on every change of the rounded health
// (20 ticks when it falls, 10 when it rises) and stores the three values.
void hud_update_health(GuiState& state, float health, int32_t food, float saturation, Instant now);
void hud_set_action_bar(GuiState& state, std::string_view text, Instant now);
void title_set_title(TitleState& title, std::string_view text, Instant now);
// Shows only together with a current or later title.
void title_set_subtitle(TitleState& title, std::string_view text);
void title_clear(TitleState& title);
// The server's title times; negative values count as 0.
void title_set_times(TitleState& title, int32_t fade_in, int32_t stay, int32_t fade_out);

// A fresh stack of one item in hotbar slot n, when the inventory has that slot.
void inventory_set_hotbar_item(std::span<ItemStack> slots, uint64_t n, uint32_t item);
