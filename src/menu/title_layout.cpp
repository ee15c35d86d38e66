/*
 * Computes the buttons of the title menu's current screen from the menu and the window size.
 * menu_units turns pixels into GUI units, title_menu_layout picks a plan by the type of the screen
 * held in menu.screen, and menu_button scales a planned button back to pixels. The two list
 * screens add their rows after the buttons, starting at the menu's scroll position. The action
 * numbers set here are what title_menu_action receives on a click; title_input.cpp repeats some of
 * them for the keyboard.
 */
#include "menu/title_layout.h"

#include <algorithm>
#include <cmath>

#include "base/terminal_text.h"
#include "menu/create_world.h"
#include "hud/gui_scale.h"

namespace {

constexpr float kRowUnits = 36;

bool not_blank(const std::string& text) { return !trim_white_space(text).empty(); }

// 64 units at the bottom stay free for the two lines of buttons. At 240 units and top 37, 139 / 36
// = 3.86 gives 3 rows. A very low window still gets one, which also keeps a negative quotient from
// being cast to size_t.
size_t rows_below(float height_units, float top) {
    const float rows = std::floor((height_units - 64 - top) / kRowUnits);
    return rows < 1 ? 1 : static_cast<size_t>(rows);
}

// The rows from `scroll` on, one per visible place while entries remain.
void add_rows(std::vector<MenuButton>& out, const MenuUnits& u, uint64_t action, size_t count, size_t scroll,
              size_t visible, float gx, float top, float gw) {
    for (size_t i = 0; i < visible && scroll + i < count; ++i) {
        MenuButton row = menu_button(u, action, "", gx, top + kRowUnits * static_cast<float>(i), gw);
        // The index in the whole list, not the place on screen: with scroll 5 the third visible
        // row carries 7.
        row.argument = scroll + i;
        row.height = kRowUnits * u.s;
        out.push_back(std::move(row));
    }
}

std::vector<MenuButton> server_list_buttons(const TitleMenu& menu, const MenuUnits& u) {
    const bool selected = menu.server_selection.has_value();
    const float cx = u.cx, h = u.h;
    std::vector<MenuButton> out = {
        menu_button(u, 4, "Server betreden", cx - 154, h - 54, 100, selected),
        menu_button(u, 5, "Direct verbinden", cx - 50, h - 54, 100),
        menu_button(u, 6, "Server toevoegen", cx + 54, h - 54, 100),
        menu_button(u, 7, "Bewerken", cx - 154, h - 30, 74, selected),
        menu_button(u, 8, "Verwijderen", cx - 76, h - 30, 74, selected),
        menu_button(u, 9, "Vernieuwen", cx + 2, h - 30, 74),
        menu_button(u, 10, "Terug", cx + 80, h - 30, 74),
    };
    // Rows come after the buttons because a click takes the first enabled match. At 120 units the
    // one guaranteed row spans 37 to 73 while the upper buttons start at 66, so an enabled button
    // wins the overlap.
    add_rows(out, u, 15, menu.servers.size(), menu.server_scroll, visible_server_rows(h), cx - 152, 37, 305);
    return out;
}

std::vector<MenuButton> world_list_buttons(const TitleMenu& menu, const MenuUnits& u) {
    const bool selected = menu.world_selection.has_value();
    const float cx = u.cx, h = u.h;
    std::vector<MenuButton> out = {
        menu_button(u, 17, "Wereld spelen", cx - 154, h - 52, 150, selected),
        menu_button(u, 18, "Nieuwe wereld maken", cx + 4, h - 52, 150),
        menu_button(u, 19, "Verwijderen", cx - 154, h - 28, 72, selected),
        menu_button(u, 20, "Map openen", cx - 76, h - 28, 72),
        menu_button(u, 21, "Vernieuwen", cx + 4, h - 28, 72),
        menu_button(u, 10, "Terug", cx + 82, h - 28, 72),
    };
    add_rows(out, u, 16, menu.worlds.size(), menu.world_scroll, visible_world_rows(h), cx - 135, 36, 270);
    return out;
}

// Two buttons side by side, 150 units each, the left one doing `left`.
std::vector<MenuButton> choice_pair(const MenuUnits& u, uint64_t left, const char* label, float gy) {
    return {menu_button(u, left, label, u.cx - 155, gy, 150), menu_button(u, 12, "Annuleren", u.cx + 5, gy, 150)};
}

}  // namespace

MenuUnits menu_units(uint32_t width, uint32_t height, uint32_t setting) {
    MenuUnits u;
    // The setting is clamped before narrowing, as a plain cast would wrap 256 to 0. At scale 2 a
    // window of 1280 by 720 pixels becomes cx 320 and h 360.
    u.s = static_cast<float>(gui_scale_rule(width, height, static_cast<uint8_t>(std::min<uint32_t>(setting, 255))));
    u.cx = static_cast<float>(width) / u.s / 2;
    u.h = static_cast<float>(height) / u.s;
    return u;
}

MenuButton menu_button(const MenuUnits& u, uint64_t action, std::string label, float gx, float gy, float gw,
                       bool enabled) {
    MenuButton button;
    button.action = action;
    button.label = std::move(label);
    // Rounding happens in pixels, after scaling: a window 1281 pixels wide at scale 2 has cx
    // 320.25, so a button at cx - 100 falls on 440.5 and moves to 441.
    button.x = std::round(gx * u.s);
    button.y = std::round(gy * u.s);
    button.width = gw * u.s;
    button.height = 20 * u.s;
    button.enabled = enabled;
    return button;
}

size_t visible_server_rows(float height_units) { return rows_below(height_units, 37); }
size_t visible_world_rows(float height_units) { return rows_below(height_units, 36); }

// The half-open edges give a point between two touching list rows to just one of them: at scale 2
// a row starting at 74 is 72 high, so y = 146 belongs to the next.
bool menu_button_contains(const MenuButton& button, float x, float y) {
    return x >= button.x && x < button.x + button.width && y >= button.y && y < button.y + button.height;
}

std::vector<MenuButton> title_menu_layout(const TitleMenu& menu, uint32_t width, uint32_t height) {
    const MenuUnits u = menu_units(width, height, menu.gui_scale);
    const float cx = u.cx, h = u.h;
    using S = MenuScreen;
    return std::visit(
        [&](const auto& screen) -> std::vector<MenuButton> {
            using T = std::decay_t<decltype(screen)>;
            if constexpr (std::is_same_v<T, S::Title>) {
                return {menu_button(u, 0, "Singleplayer", cx - 100, h / 4 + 48, 200),
                        menu_button(u, 1, "Multiplayer", cx - 100, h / 4 + 72, 200),
                        menu_button(u, 2, "Opties...", cx - 100, h / 4 + 132, 98),
                        menu_button(u, 3, "Afsluiten", cx + 2, h / 4 + 132, 98)};
            } else if constexpr (std::is_same_v<T, S::Multiplayer>) {
                return server_list_buttons(menu, u);
            } else if constexpr (std::is_same_v<T, S::EditServer>) {
                // Only the address decides whether the form can be finished; a blank name does not
                // disable the button.
                return {menu_button(u, 13, "", cx - 100, 66, 200), menu_button(u, 14, "", cx - 100, 106, 200),
                        menu_button(u, 11, "Klaar", cx - 100, h / 4 + 114, 200, not_blank(screen.address)),
                        menu_button(u, 12, "Annuleren", cx - 100, h / 4 + 138, 200)};
            } else if constexpr (std::is_same_v<T, S::DirectConnect>) {
                return {menu_button(u, 14, "", cx - 100, 116, 200),
                        menu_button(u, 4, "Server betreden", cx - 100, h / 4 + 108, 200, not_blank(screen.address)),
                        menu_button(u, 12, "Annuleren", cx - 100, h / 4 + 132, 200)};
            } else if constexpr (std::is_same_v<T, S::Connecting>) {
                return {menu_button(u, 12, "Annuleren", cx - 100, h / 4 + 132, 200)};
            } else if constexpr (std::is_same_v<T, S::Message>) {
                // The second limit takes over below 140 units: at 120 the button sits at 90
                // instead of 100, so its 20 units end inside the window.
                return {menu_button(u, 10, "Terug", cx - 100, std::min(h / 2 + 40, h - 30), 200)};
            } else if constexpr (std::is_same_v<T, S::WorldSelect>) {
                return world_list_buttons(menu, u);
            } else if constexpr (std::is_same_v<T, S::CreateWorld>) {
                return create_world_buttons(screen, u);
            } else if constexpr (std::is_same_v<T, S::Eula>) {
                return choice_pair(u, 30, "Akkoord", h / 2 + 50);
            } else if constexpr (std::is_same_v<T, S::DeleteWorld>) {
                // 19 is also the delete button of the world list, so this action number can arrive
                // from either screen.
                return choice_pair(u, 19, "Verwijderen", h / 2 + 30);
            } else if constexpr (std::is_same_v<T, S::UpgradeWorld>) {
                return {menu_button(u, 31, "Reservekopie maken en openen", cx - 100, h / 2 + 10, 200),
                        menu_button(u, 32, "Alleen openen", cx - 100, h / 2 + 34, 200),
                        menu_button(u, 12, "Annuleren", cx - 100, h / 2 + 58, 200)};
            } else {
                // A new screen type without a branch of its own ends up here and stops the build
                // instead of silently getting the button below.
                static_assert(std::is_same_v<T, S::Progress>);
                return {menu_button(u, 12, "Annuleren", cx - 100, h / 2 + 50, 200)};
            }
        },
        menu.screen.value);
}
