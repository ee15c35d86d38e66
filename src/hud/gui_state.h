// The in-game interface's part that lives for the whole run: the chat, the GUI clock
// and scale, the titles' fade times, the creative inventory, the recipe book panel's
// search and the overlays' flags the game sets every frame. What the HUD shows of one
// server is the connection's (ServerHud), what is open over one world the world's
// (WorldScreens). Instants are monotonic nanoseconds, given by the caller, so the
// animations follow the clock of the messages and tests can drive time themselves.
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
#include "hud/server_hud.h"
#include "ui/ui_blur.h"

// The fade times of the server's titles, in ticks: a title set on any server fades
// with the times last sent; clearing the title keeps them.
struct TitleTimes {
    float fade_in = 10, stay = 70, fade_out = 20;
};

// The camera the debug axes show in place of the crosshair, in degrees.
struct DebugCrosshair {
    float yaw = 0, pitch = 0, field_of_view = 70;
    bool operator==(const DebugCrosshair&) const = default;
};

// The dragon fight's extras on the first pink boss bar: the trailing health segment
// and the crystal line under it.
struct DragonBarView {
    bool visible = false;
    float shown_health = 0;     // where the trailing segment ends, 0 to 1
    std::string crystals_line;  // empty: none
    bool crystals_gone = false;  // every crystal destroyed: the line turns grey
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

    // The GUI clock: the heart blink, the shakes and the cursors count from it.
    Instant gui_clock_origin = 0;
    TitleTimes title_times;
    // The dragon fight's extras, written every frame from the fight the addon tracks.
    DragonBarView dragon_bar;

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

    // The recipe book panel's search, tab and page; the recipes are the server's
    // (ServerHud) and the picks over the panel the world's (WorldScreens).
    RecipeBookUi recipe_book_ui;

    // A screen's request to show the player's model this frame; asked anew every frame.
    PlayerPreview player_preview;

    // Made once, in gui_state.cpp, rather than again in every file that moves or drops one.
    GuiState(GuiState&&) noexcept;
    GuiState& operator=(GuiState&&) noexcept;
    ~GuiState();
};

GuiState gui_state_new(Instant now);

// ceil of a server value as i32: NaN 0, out of range held at the limits.
int32_t gui_ceil_i32(float value);

// GUI ticks since the clock's origin: 20 a second; an origin in the future counts as 0.
float gui_ticks(const GuiState& state, Instant now);
// Seconds from `from` to `now`, 0 when `from` lies in the future.
double gui_seconds_since(Instant from, Instant now);

// The server's health message: blinks the hearts on every change of the rounded health
// (20 ticks when it falls, 10 when it rises, on the GUI clock) and stores the three values.
void hud_update_health(ServerHud& hud, const GuiState& gui, float health, int32_t food, float saturation,
                       Instant now);
// The server's title times; negative values count as 0.
void title_set_times(TitleTimes& times, int32_t fade_in, int32_t stay, int32_t fade_out);

// A fresh stack of one item in hotbar slot n, when the inventory has that slot.
void inventory_set_hotbar_item(std::span<ItemStack> slots, uint64_t n, uint32_t item);
