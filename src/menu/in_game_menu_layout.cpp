/*
 * Lays out the in-game menu pages: menu_build_widgets turns the menu's state, the options and the
 * window size into a fresh set of widgets on each call. menu_frame_for works out the GUI scale,
 * the page's builder places controls in GUI units, and menu_make_widget converts them to pixels
 * and fills in label and slider place. The list pages share build_list_page, which walks the rows
 * of menu_page_rows. The functions that switch to the pause or death page reset the held slider
 * and the scroll, so these do not carry over.
 */
#include <algorithm>
#include <cmath>

#include "hud/gui_scale.h"
#include "menu/in_game_menu.h"

namespace {

using Act = MenuAction;

constexpr uint64_t kDeathButtonsWakeNanos = 1'000'000'000;
constexpr size_t kMaxDeathMessageBytes = 1024;

// Pause page, with its base line b.
void build_game_menu(MenuWidgets& out, const MenuFrame& f, const GameOptions& o, float b, bool local_world) {
    const float s = f.scale, cx = f.cx;
    auto add = [&](Act action, uint8_t arg, float x, float y, float w, bool enabled) {
        out.widgets.push_back(menu_make_widget(s, o, action, arg, x, y, w, enabled));
    };
    add(Act::ReturnToGame, 0, cx - 102, b + 50, 204, true);
    add(Act::Unavailable, 0, cx - 102, b + 74, 98, false);
    add(Act::Unavailable, 1, cx + 4, b + 74, 98, false);
    constexpr std::string_view kIcons[] = {"pause_menu/bug", "pause_menu/social_interactions", "friends/friends",
                                           "pause_menu/player_reporting"};
    // Four icons 20 wide and 24 apart span cx - 46 to cx + 46. They share one action and arg and
    // differ only in place and icon; the text that placeholder 3 brings along is cleared.
    for (size_t i = 0; i < 4; ++i) {
        MenuWidget icon = menu_make_widget(s, o, Act::Unavailable, 3, cx - 46 + 24 * static_cast<float>(i), b + 98, 20, false);
        icon.label.clear();
        icon.icon = kIcons[i];
        out.widgets.push_back(std::move(icon));
    }
    add(Act::OpenOptions, 0, cx - 102, b + 122, 98, true);
    add(Act::Unavailable, 2, cx + 4, b + 122, 98, false);
    add(Act::LeaveWorld, local_world ? 1 : 0, cx - 102, b + 146, 204, true);
}

void build_options(MenuWidgets& out, const MenuFrame& f, const GameOptions& o) {
    const float s = f.scale, cx = f.cx, h = f.gui_height;
    out.widgets.push_back(menu_make_widget(s, o, Act::Fov, 0, cx - 154, 29, 150, true));
    out.widgets.push_back(menu_make_widget(s, o, Act::Unavailable, 3, cx + 4, 29, 150, false));
    struct Cell {
        Act action;
        uint8_t arg;
    };
    constexpr Cell kGrid[] = {{Act::Unavailable, 4}, {Act::OpenSound, 0}, {Act::OpenVideo, 0}, {Act::OpenControls, 0},
                              {Act::Language, 0},    {Act::Unavailable, 6}, {Act::Unavailable, 7}, {Act::Unavailable, 8},
                              {Act::Unavailable, 9}, {Act::Unavailable, 10}};
    // Five rows 24 apart end 116 below y0, so h - 153 puts the last row's end at h - 37, ten above
    // the Done button. From a height of 244 up the grid stays at 91; at 240 it starts at 87.
    const float y0 = std::min(h - 153, 91.0f);
    for (size_t i = 0; i < std::size(kGrid); ++i) {
        const float x = i % 2 == 0 ? cx - 154 : cx + 4;
        const float y = y0 + 24 * static_cast<float>(i / 2);
        out.widgets.push_back(
            menu_make_widget(s, o, kGrid[i].action, kGrid[i].arg, x, y, 150, kGrid[i].action != Act::Unavailable));
    }
    out.widgets.push_back(menu_make_widget(s, o, Act::Done, 0, cx - 100, h - 27, 200, true));
}

void build_list_page(MenuWidgets& out, const MenuFrame& f, const GameOptions& o, InGamePage page, float scroll) {
    const float s = f.scale, cx = f.cx, h = f.gui_height;
    // Widgets come back in pixels, so the list's edges are in pixels too, with one pixel of slack
    // for the rounding in menu_make_widget. At scale 2 the top edge is 65: the first row, at 39
    // units, lands on pixel 66 when scrolled by 6 and stays, and on 64 when scrolled by 7 and is
    // dropped.
    const float top = 33 * s - 1, bottom = (h - 33) * s + 1;
    float y = 37 - scroll;
    auto add = [&](Act action, uint8_t arg, float x, float width) {
        MenuWidget widget = menu_make_widget(s, o, action, arg, x, y + 2, width, action != Act::Unavailable);
        // A row that straddles the list's edge is left out whole.
        if (widget.y >= top && widget.y + widget.h <= bottom) out.widgets.push_back(std::move(widget));
    };
    for (const MenuRow& row : menu_page_rows(page)) {
        switch (row.kind) {
            case MenuRow::Kind::Header:
                out.headers.push_back(MenuHeader{menu_translate_owned(row.key, row.fallback), y + 8});
                break;
            case MenuRow::Kind::Single:
                add(row.left, row.left_arg, cx - 155, 310);
                break;
            case MenuRow::Kind::Pair:
                add(row.left, row.left_arg, cx - 155, 150);
                if (row.right && !menu_same_control(row.left, row.left_arg, *row.right, row.right_arg))
                    add(*row.right, row.right_arg, cx + 5, 150);
                break;
        }
        // A header takes the same 25 units as a row of controls; menu_list_largest_scroll counts
        // on that height.
        y += 25;
    }
    out.widgets.push_back(menu_make_widget(s, o, Act::Done, 0, cx - 100, h - 27, 200, true));
}

void build_death(MenuWidgets& out, const MenuFrame& f, const GameOptions& o, uint64_t died_at, uint64_t now) {
    const float b = std::floor(f.gui_height / 4);
    // The first test guards the unsigned subtraction: a time before died_at would wrap to a huge
    // number and wake the buttons at once.
    const bool awake = now >= died_at && now - died_at >= kDeathButtonsWakeNanos;
    out.widgets.push_back(menu_make_widget(f.scale, o, Act::Respawn, 0, f.cx - 100, b + 72, 200, awake));
    out.widgets.push_back(menu_make_widget(f.scale, o, Act::TitleScreen, 0, f.cx - 100, b + 96, 200, awake));
}

MenuRow pair_row(Act left, uint8_t left_arg, std::optional<Act> right, uint8_t right_arg = 0) {
    return MenuRow{MenuRow::Kind::Pair, {}, {}, left, left_arg, right, right_arg};
}

MenuRow header_row(std::string_view key, std::string_view fallback) {
    return MenuRow{MenuRow::Kind::Header, key, fallback, Act::Unavailable, 0, std::nullopt, 0};
}

// Cuts at a character boundary so no half character is drawn.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // text[end] is the first byte left out. If it is a continuation byte (10xxxxxx), the cut falls
    // inside a character and end moves back to that character's first byte: with a limit of 1024,
    // a three-byte character starting at 1023 is dropped whole.
    size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

// Works on a copy, so the caller must store the result. Fields not set here pass through
// unchanged, such as local_world, which still chooses the leave button's text.
InGameMenu in_game_menu_game_page(InGameMenu menu) {
    menu.page = InGamePage::GameMenu;
    menu.held_slider = kNoSlider;
    menu.scroll = 0;
    menu.options_from_title = false;
    menu.death_message.clear();
    return menu;
}

void in_game_menu_open_death(InGameMenu& menu, std::string_view message, uint64_t now_nanos, int32_t score) {
    menu.page = InGamePage::DeathScreen;
    menu.held_slider = kNoSlider;
    menu.scroll = 0;
    menu.options_from_title = false;
    menu.death_message = std::string(utf8_prefix(message, kMaxDeathMessageBytes));
    // Must come from the same clock as the now_nanos given to menu_build_widgets, since
    // build_death subtracts the two.
    menu.died_at = now_nanos;
    menu.score = score < 0 ? 0 : static_cast<uint32_t>(score);
}

MenuFrame menu_frame_for(uint32_t width, uint32_t height, uint8_t gui_scale) {
    const uint32_t s = gui_scale_rule(width, height, gui_scale);
    MenuFrame f;
    f.scale = static_cast<float>(s);
    f.gui_width = static_cast<float>(gui_units(width, s));
    f.gui_height = static_cast<float>(gui_units(height, s));
    f.cx = std::floor(f.gui_width / 2);
    return f;
}

// Takes place and width in GUI units and returns pixels. The label and slider place are read from
// the options at this moment, so the widget must be built again once an option changes.
MenuWidget menu_make_widget(float scale, const GameOptions& options, MenuAction action, uint8_t arg, float x, float y,
                            float width, bool enabled) {
    MenuWidget widget;
    widget.label = menu_widget_label(action, arg, options);
    if (menu_is_slider(action)) widget.slider = options_slider_position(action, arg, options);
    widget.x = std::round(x * scale);
    widget.y = std::round(y * scale);
    widget.w = std::round(width * scale);
    widget.h = 20 * scale;
    widget.action = action;
    widget.arg = arg;
    widget.enabled = enabled;
    return widget;
}

std::vector<MenuRow> menu_page_rows(InGamePage page) {
    switch (page) {
        case InGamePage::Video:
            return {header_row("options.video.display.header", "Weergave"), pair_row(Act::FpsLimit, 0, Act::Vsync),
                    pair_row(Act::GuiScale, 0, Act::Fullscreen), pair_row(Act::Brightness, 0, Act::Dxgi),
                    header_row("options.video.quality.header", "Kwaliteit"), pair_row(Act::RenderDistance, 0, Act::SmoothLight),
                    pair_row(Act::Clouds, 0, std::nullopt), header_row("options.video.preferences.header", "Voorkeuren"),
                    pair_row(Act::ViewBobbing, 0, Act::ShowStats)};
        case InGamePage::Sound: {
            std::vector<MenuRow> rows{MenuRow{MenuRow::Kind::Single, {}, {}, Act::MasterVolume, 0, std::nullopt, 0},
                                      pair_row(Act::MusicVolume, 0, Act::CategoryVolume, 0)};
            // Category 0 already shares a row with the music volume, so pairing starts at 1: (1,
            // 2), (3, 4) and so on. With an odd number of categories each one gets a place; with
            // an even number the last would have no partner and no row.
            for (size_t n = 1; n + 1 < kSoundOptions.size(); n += 2)
                rows.push_back(pair_row(Act::CategoryVolume, static_cast<uint8_t>(n), Act::CategoryVolume, static_cast<uint8_t>(n + 1)));
            return rows;
        }
        case InGamePage::Controls:
            // The args 11 and 12 are positions in kPlaceholders: the mouse settings and key
            // bindings entries.
            return {pair_row(Act::Unavailable, 11, Act::Unavailable, 12), pair_row(Act::Sensitivity, 0, Act::InvertMouse),
                    pair_row(Act::AutoJump, 0, Act::Discord)};
        default:
            return {};
    }
}

std::string menu_page_title(InGamePage page) {
    switch (page) {
        case InGamePage::GameMenu: return menu_translate_owned("menu.game", "Spelmenu");
        case InGamePage::Options: return menu_translate_owned("options.title", "Opties");
        case InGamePage::Video: return menu_translate_owned("options.videoTitle", "Grafische instellingen");
        case InGamePage::Sound: return menu_translate_owned("options.sounds.title", "Muziek- en geluidsinstellingen");
        case InGamePage::Controls: return menu_translate_owned("controls.title", "Besturing");
        default: return {};
    }
}

float menu_list_largest_scroll(InGamePage page, float gui_height) {
    const float rows = static_cast<float>(menu_page_rows(page).size());
    // The rows need 25 each, plus the 4 between the list's edge at 33 and the first row at 37; the
    // view is the height less 33 at both ends. Video has 9 rows, so a height of 240 gives 229 -
    // 174 = 55. A list that fits gives 0.
    return std::max(rows * 25 + 4 - (gui_height - 66), 0.0f);
}

MenuWidgets menu_build_widgets(const InGameMenu& menu, const GameOptions& options, uint32_t width, uint32_t height,
                               uint64_t now_nanos) {
    MenuWidgets out;
    const MenuFrame f = menu_frame_for(width, height, options.gui_scale);
    switch (menu.page) {
        case InGamePage::GameMenu:
            // The last button ends 166 below the base line (146 + 20), so a quarter of the spare
            // height goes above: at 240, floor(74 / 4) = 18.
            build_game_menu(out, f, options, std::floor((f.gui_height - 166) / 4), menu.local_world);
            break;
        case InGamePage::Options: build_options(out, f, options); break;
        case InGamePage::Video:
        case InGamePage::Sound:
        case InGamePage::Controls: build_list_page(out, f, options, menu.page, menu.scroll); break;
        case InGamePage::DeathScreen: build_death(out, f, options, menu.died_at, now_nanos); break;
        default: break;
    }
    return out;
}
