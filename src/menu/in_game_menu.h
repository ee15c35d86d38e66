// The in-game menu: the pause page, the options page with its video, sound and controls
// pages, and the death screen. One record, owned by the game thread for the whole run.
// Its widgets are never stored: every draw, click, drag and wheel turn builds the whole
// list for the current page and window size again, so what is drawn is exactly what is
// hit. The option values live in GameOptions; a changed one is reported by its action's
// number, which the frame loop applies and saves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/options.h"
#include "ui/draw_list.h"

enum class InGamePage : uint8_t { None, GameMenu, Options, Video, Sound, Controls, DeathScreen, Disconnected };

// What a widget does; the number is also the code of a changed option. 3 and 5 are free.
enum class MenuAction : uint8_t {
    ReturnToGame = 0, OpenOptions = 1, LeaveWorld = 2, Done = 4, Respawn = 6, TitleScreen = 7,
    OpenVideo = 8, OpenSound = 9, OpenControls = 10, Unavailable = 11,
    Fov = 12, RenderDistance = 13, FpsLimit = 14, Sensitivity = 15, GuiScale = 16,
    Vsync = 17, SmoothLight = 18, Fullscreen = 19, InvertMouse = 20, ShowStats = 21, Dxgi = 22,
    Brightness = 23, Clouds = 24, MasterVolume = 25, MusicVolume = 26, CategoryVolume = 27,
    ViewBobbing = 28, AutoJump = 29, Discord = 30, Language = 31,
};

inline constexpr uint8_t kNoSlider = 255;

struct InGameMenu {
    InGamePage page = InGamePage::None;
    uint8_t held_slider = kNoSlider;  // the MenuAction the mouse button holds, or none
    uint8_t held_slider_arg = 0;
    float scroll = 0;                 // GUI units, the list pages only
    bool options_from_title = false;  // the options page was opened over the title menu
    bool click_sound = false;         // the frame loop plays the click and clears it
    std::string info_line;            // the connection line under the pause page
    bool local_world = false;         // a local server runs the world: leaving saves it
    // The death screen's data, kept only while it is the page.
    std::string death_message;
    uint64_t died_at = 0;  // monotonic nanoseconds
    uint32_t score = 0;

    bool open() const { return page != InGamePage::None; }
};

// The pause page as Escape and the loss of focus open it.
InGameMenu in_game_menu_game_page(InGameMenu menu);

// The death screen over whatever was open; the message is kept to its first 1,024 bytes
// (whole characters), and a negative experience total shows as 0.
void in_game_menu_open_death(InGameMenu& menu, std::string_view message, uint64_t now_nanos, int32_t score);

struct MenuWidget {
    std::string label;
    std::optional<float> slider;  // the handle position 0..1, for sliders
    std::optional<std::string_view> icon;
    float x = 0, y = 0, w = 0, h = 0;  // window pixels
    MenuAction action = MenuAction::Unavailable;
    uint8_t arg = 0;
    bool enabled = true;
};

struct MenuHeader {
    std::string text;
    float y = 0;  // GUI units
};

struct MenuWidgets {
    std::vector<MenuWidget> widgets;
    std::vector<MenuHeader> headers;
};

// One row of the list pages.
struct MenuRow {
    enum class Kind : uint8_t { Header, Single, Pair } kind = Kind::Single;
    std::string_view key, fallback;  // a header's text
    MenuAction left = MenuAction::Unavailable;
    uint8_t left_arg = 0;
    std::optional<MenuAction> right;
    uint8_t right_arg = 0;
};

// The GUI scale and the menu's GUI units of a window, for the GUI scale option.
struct MenuFrame {
    float scale = 1;
    float gui_width = 0, gui_height = 0;
    float cx = 0;  // half the GUI width, rounded down
};
MenuFrame menu_frame_for(uint32_t width, uint32_t height, uint8_t gui_scale);

// The widgets of the current page in build order; the death buttons wake one second
// after died_at, measured against now.
MenuWidgets menu_build_widgets(const InGameMenu& menu, const GameOptions& options, uint32_t width, uint32_t height,
                               uint64_t now_nanos);
MenuWidget menu_make_widget(float scale, const GameOptions& options, MenuAction action, uint8_t arg, float x, float y,
                            float width, bool enabled);
std::vector<MenuRow> menu_page_rows(InGamePage page);
// How far a list page scrolls at most, in GUI units: what its rows need beyond the list's
// height; 0 when they all fit.
float menu_list_largest_scroll(InGamePage page, float gui_height);
std::string menu_page_title(InGamePage page);

bool menu_is_slider(MenuAction action);
// Two widgets are the same control: same action, and same argument where it matters.
bool menu_same_control(MenuAction a, uint8_t a_arg, MenuAction b, uint8_t b_arg);
// Slider positions: 0 for an action that is no slider.
float options_slider_position(MenuAction action, uint8_t arg, const GameOptions& options);
// Whether any field of the options changed.
bool options_set_from_slider(MenuAction action, uint8_t arg, GameOptions& options, float position);
// The steps one wheel notch moves a slider by (one step of 1 / count).
uint32_t options_slider_steps(MenuAction action);

// Labels.
std::string menu_translate_owned(std::string_view key, std::string_view fallback);
std::string menu_label_with_value(std::string_view label, std::string_view value);
std::string menu_volume_label(std::string_view label, uint32_t volume);
// The leave button's arg is 1 over a local world, whose leaving saves it.
std::string menu_widget_label(MenuAction action, uint8_t arg, const GameOptions& options);

// A result: a code for the frame loop (12..31 a changed option, 32 return to the game,
// 33 leave the world, 36 respawn) and its argument; 255 is nothing to do.
struct MenuResult {
    uint8_t code = 255;
    uint8_t arg = 0;
    bool operator==(const MenuResult&) const = default;
};
inline constexpr uint8_t kMenuNothing = 255, kMenuReturnToGame = 32, kMenuLeave = 33, kMenuRespawn = 36;

struct MenuPointer {
    float x = 0, y = 0;          // mouse, window pixels
    uint32_t width = 0, height = 0;  // window
    uint64_t now_nanos = 0;
};

MenuResult menu_handle_click(InGameMenu& menu, GameOptions& options, const MenuPointer& pointer);
MenuResult menu_drag_slider(const InGameMenu& menu, GameOptions& options, const MenuPointer& pointer);
MenuResult menu_scroll_slider(InGameMenu& menu, GameOptions& options, const MenuPointer& pointer, float delta);
uint8_t menu_go_back(InGameMenu& menu);

// The page into the list: nothing while closed. The pages other than the death screen
// first push a blur marker, so what lies behind them is blurred.
void menu_draw(const InGameMenu& menu, UiDrawList& list, const GameOptions& options, const MenuPointer& pointer);

// Whether the frame loop blurs what is behind the menu: the pause and options pages.
bool menu_wants_blur(const InGameMenu& menu);
