/*
 * Keeps the state of the addon menu and draws it: tabs, a search field and a scrolling list of
 * cards in two columns. The handlers for clicks, keys, characters and the wheel change ModMenu,
 * and a click can also switch an addon in the AddonSet; modmenu_draw only reads both. Clicking and
 * drawing take their cards from the same filtered list, so a click hits what is shown. Positions
 * are in a fixed layout, so the mouse is converted to it first. Opening another page is left to
 * the caller through request fields in ModMenu.
 */
#include "addons/modmenu.h"

#include <algorithm>
#include <cmath>

#include "addons/addon_ui.h"
#include "base/lower_case.h"
#include "base/terminal_text.h"
#include "base/utf8.h"
#include "ui/own_texts.h"

namespace {

struct ModMenuTab {
    std::string_view category;
    uint32_t count;
};

// The first tab is no category and lists all addons; the other names must equal
// AddonInfo::category exactly. The counts are fixed, not derived from the catalogue: 3 + 1 + 9 + 5
// + 2 = 20, so adding or moving an addon means changing them too.
constexpr ModMenuTab kModMenuTabs[kModMenuTabCount] = {{"Alle", 20}, {"Kaart", 3}, {"HUD", 1},
                                                      {"Beeld", 9}, {"Gemak", 5}, {"Chat", 2}};

constexpr uint32_t kVisibleRows = 6;
constexpr float kCardWidth = 371, kCardHeight = 60;

uint32_t furthest_scroll(size_t listed) {
    // An odd last card still takes a row: 13 cards make 7 rows and can scroll by 1, 20 make 10
    // rows and can scroll by 4.
    const uint32_t rows = static_cast<uint32_t>((listed + 1) / 2);
    return rows > kVisibleRows ? rows - kVisibleRows : 0;
}

struct VisibleCard {
    // Points into kAddonCatalogue, not into the filtered list, so it stays valid after that list
    // is gone.
    const AddonInfo* info;
    float x, y;
};

// The one place that decides which card is where, shared by the click handler and the drawing.
std::vector<VisibleCard> visible_cards(const ModMenu& menu) {
    const std::vector<const AddonInfo*> listed = modmenu_filtered_addons(menu);
    // The scroll counts rows of two cards. It is limited again here because the list can have
    // become shorter since it was set.
    const size_t first = 2 * static_cast<size_t>(std::min(menu.scroll, furthest_scroll(listed.size())));
    std::vector<VisibleCard> cards;
    // Even entries go left and odd ones right, with 8 between cards both ways: entry 5 stands at x
    // = 749, y = 191 + 2 * 68 = 327.
    for (size_t k = 0; k < 12 && first + k < listed.size(); ++k)
        cards.push_back({listed[first + k], k % 2 ? 749.0f : 370.0f, 191.0f + 68.0f * static_cast<float>(k / 2)});
    return cards;
}

// Decides only whether a typed character may start a search by itself; once the field has focus,
// other printable characters are accepted too.
bool is_letter_or_digit(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Beyond ASCII: every letter and digit of the scripts people type names in; symbol
    // and punctuation blocks are left out.
    if (c == 0xD7 || c == 0xF7) return false;
    if (c >= 0xC0 && c <= 0x24F) return true;
    // The two exceptions are punctuation marks inside the Greek block.
    if (c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387) return true;
    if (c >= 0x400 && c <= 0x481) return true;
    // The gap after 0x481 leaves out the Cyrillic thousands sign and combining marks.
    if (c >= 0x48A && c <= 0x52F) return true;
    if (c >= 0x3040 && c <= 0x9FFF) return true;
    return false;
}

// from must not be empty: it would be found at the same place for ever. Callers here pass fixed
// placeholders.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (size_t at = 0;;) {
        const size_t found = text.find(from, at);
        if (found == std::string_view::npos) {
            out += text.substr(at);
            return out;
        }
        out += text.substr(at, found - at);
        out += to;
        // Goes on behind the match in the source text, so a placeholder inside the inserted text
        // is not replaced again.
        at = found + from.size();
    }
}

}  // namespace

// The query must already be in lower case, as only the addon's texts are lowered here;
// modmenu_filtered_addons sees to that.
bool modmenu_search_matches(std::string_view query, const AddonInfo& info) {
    if (query.empty()) return true;
    return lower_case_text(addon_name(info)).find(query) != std::string::npos ||
           lower_case_text(addon_description(info)).find(query) != std::string::npos ||
           lower_case_text(addon_category_label(info.category)).find(query) != std::string::npos;
}

std::vector<const AddonInfo*> modmenu_filtered_addons(const ModMenu& menu) {
    // Spaces around the search are ignored, so a search of spaces alone lists the whole tab.
    const std::string query = lower_case_text(trim_white_space(menu.search));
    const std::string_view category = kModMenuTabs[std::min<size_t>(menu.tab, kModMenuTabCount - 1)].category;
    std::vector<const AddonInfo*> listed;
    for (const AddonInfo& info : kAddonCatalogue)
        if ((menu.tab == 0 || info.category == category) && modmenu_search_matches(query, info)) listed.push_back(&info);
    return listed;
}

std::string modmenu_summary(const AddonSet& set, const ServerRules& rules) {
    size_t active = 0;
    // Adds 1 for each addon that is active under the server's rules, not for each one the player
    // switched on.
    for (uint8_t i = 0; i < kAddonCount; ++i) active += addon_is_active(set, i, rules);
    // The placeholders are numbered and replaced one by one, so a translation may put them in
    // either order.
    const std::string text = replace_all(own_text("modmenu.summary", "%1$s van %2$s aan"), "%1$s", std::to_string(active));
    // The total is written out, like the count on the first tab, and has to follow the catalogue
    // by hand.
    return replace_all(text, "%2$s", "20");
}

// Returns true only when an addon was switched, so the caller can tell a change of the set from a
// click that only moved through the menu.
bool modmenu_handle_click(ModMenu& menu, float width, float height, float mouse_x, float mouse_y, AddonSet& set,
                          const ServerRules& rules) {
    const UiPoint p = addon_ui_mouse_in_layout(width, height, mouse_x, mouse_y);
    // Set anew on each click, so a click anywhere outside the field takes the focus away.
    menu.search_focused = addon_ui_inside(p, 350, 78, 910, 114);
    if (addon_ui_inside(p, 1088, 78, 1124, 114)) {
        menu.open = false;
        return false;
    }
    if (p.x >= 152 && p.x < 338) {
        if (p.y >= 564 && p.y < 640) {
            // Only leaves a request and closes; the caller has to open the page.
            menu.rules_requested = true;
            menu.open = false;
            return false;
        }
        for (uint8_t i = 0; i < kModMenuTabCount; ++i) {
            // Tabs are 36 high at steps of 38, so the third covers 220 to 256 and the 2 below it
            // belong to no tab.
            const float top = 144 + 38 * static_cast<float>(i);
            if (p.y >= top && p.y < top + 36) {
                menu.tab = i;
                // The new tab may hold fewer rows, so the list starts at its top.
                menu.scroll = 0;
                return false;
            }
        }
    }
    for (const VisibleCard& card : visible_cards(menu)) {
        if (!addon_ui_inside(p, card.x, card.y, card.x + kCardWidth, card.y + kCardHeight)) continue;
        const AddonInfo& info = *card.info;
        if (!info.available) return false;
        // The gear lies inside the card, so it is tested before the switch. It also comes before
        // the server test: settings can be opened for an addon the server has turned off.
        if (info.has_settings && addon_ui_inside(p, card.x + 283, card.y + 16, card.x + 311, card.y + 44)) {
            menu.settings_requested = info.index;
            menu.open = false;
            return false;
        }
        // The stored choice stays as it was, so it counts again where the server allows the addon.
        if (server_rules_blocks_addon(rules, info.index)) return false;
        // The rest of the card works as the switch, not just the drawn toggle. It flips the stored
        // choice, not the active state.
        addons_set_enabled(set, info.index, !addons_is_enabled(set, info.index));
        return true;
    }
    // A click outside the frame closes the menu; one on an empty spot inside does nothing.
    if (p.x < 140 || p.x >= 1140 || p.y < 64 || p.y >= 656) menu.open = false;
    return false;
}

// Returns true when the menu should close; it does not touch menu.open, so the caller must do
// that.
bool modmenu_handle_key(ModMenu& menu, uint32_t key_code, bool ctrl_held) {
    constexpr uint32_t kEscape = 27, kBackspace = 8;
    if (key_code == kEscape) {
        // The first Escape in a filled, focused field only empties it; the next one asks to close.
        if (menu.search_focused && !menu.search.empty()) {
            menu.search.clear();
            return false;
        }
        return true;
    }
    if (key_code == kBackspace && menu.search_focused && !menu.search.empty()) {
        if (ctrl_held) {
            menu.search.clear();
        } else {
            size_t last = 0;
            for (size_t at = 0; at < menu.search.size(); at += utf8_char_length(menu.search, at)) last = at;
            menu.search.resize(last);
        }
    }
    return false;
}

void modmenu_input_char(ModMenu& menu, char32_t ch) {
    if (!menu.search_focused) {
        // Without focus a letter or digit starts the search at once, while a space or punctuation
        // mark is ignored.
        if (!is_letter_or_digit(ch)) return;
        menu.search_focused = true;
    }
    // Drops control characters and values that are no valid Unicode character, which must not
    // reach the UTF-8 text.
    if (ch < 32 || (ch >= 127 && ch <= 159) || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return;
    // The limit counts characters, not bytes, so accented text may be just as long.
    if (utf8_char_count(menu.search) >= kModMenuSearchMax) return;
    utf8_append(menu.search, ch);
    // Typing searches all addons, whichever tab was open, and shows the results from the top.
    menu.tab = 0;
    menu.scroll = 0;
}

// Moves one row a call, however large the notches value is.
void modmenu_scroll(ModMenu& menu, float notches) {
    const uint32_t furthest = furthest_scroll(modmenu_filtered_addons(menu).size());
    if (notches < 0) {
        menu.scroll = std::min(menu.scroll + 1, furthest);
    } else if (menu.scroll > 0) {
        // Limits before stepping back, so a scroll beyond the list is not used up in unseen steps:
        // with furthest 4, a scroll of 9 becomes 4, while 3 becomes 2.
        menu.scroll = std::min(menu.scroll, furthest + 1) - 1;
    }
}

namespace {

UiColor menu_colour(uint32_t argb) { return addon_ui_colour(argb); }

// The gear's rectangle and the card's size repeat those in modmenu_handle_click and must change
// together with them.
void draw_card(AddonUi& ui, const VisibleCard& card, UiPoint mouse, const AddonSet& set, const ServerRules& rules) {
    const AddonInfo& info = *card.info;
    const float x = card.x, y = card.y;
    const bool hovered = addon_ui_inside(mouse, x, y, x + kCardWidth, y + kCardHeight);
    addon_ui_bordered_rect(ui, {x, y, kCardWidth, kCardHeight}, 12, menu_colour(hovered ? 0xFF2E323B : 0xFF23262E), menu_colour(0xFF1A1D23));
    addon_ui_fill_rect(ui, {x + 12, y + 12, 36, 36}, 10, menu_colour(0xFF20232A));
    addon_ui_draw_icon(ui, x + 21, y + 21, 18, info.icon, menu_colour(0xFFC6F35E));
    const std::string_view name = addon_name(info);
    // The width of the drawn name places the tag 8 behind it.
    const float name_width = addon_ui_draw_text_top(ui, x + 60, y + 10, 14, 1, menu_colour(0xFFEEF0F3), name);
    const bool blocked = server_rules_blocks_addon(rules, info.index);
    // One tag at most: an addon that is not available yet says so even when the server blocks it
    // too.
    if (!info.available) {
        addon_ui_draw_tag(ui, x + 60 + name_width + 8, y + 11, own_text("modmenu.soon", "Binnenkort"), menu_colour(0xFF20232A),
                          menu_colour(0xFFA3A9B4));
    } else if (blocked) {
        addon_ui_draw_tag(ui, x + 60 + name_width + 8, y + 11, own_text("modmenu.server_off", "Uit door server"),
                          menu_colour(0xFF3A2326), menu_colour(0xFFFFB4B4));
    }
    const bool gear = info.available && info.has_settings;
    // The description starts at 60 and stops 12 short of what follows: 60 + 211 = 271 before the
    // gear at 283, 60 + 249 = 309 before the toggle at 321.
    addon_ui_draw_text_top(ui, x + 60, y + 31, 12, 0, menu_colour(0xFFA3A9B4),
                       addon_ui_fit_text(ui, 12, 0, addon_description(info), gear ? 211 : 249));
    if (gear) {
        const bool over = addon_ui_inside(mouse, x + 283, y + 16, x + 311, y + 44);
        addon_ui_bordered_rect(ui, {x + 283, y + 16, 28, 28}, 8, menu_colour(0xFF2E323B), menu_colour(over ? 0xFF20232A : 0xFF1A1D23));
        addon_ui_draw_icon(ui, x + 289, y + 22, 16, 0xF014, menu_colour(over ? 0xFFC6F35E : 0xFFEEF0F3));
    }
    // Shows whether the addon really works now, so one the server blocks is drawn off although the
    // player's choice may be on. The last argument is true where a click on the card cannot switch
    // it.
    addon_ui_draw_toggle(ui, x + 321, y + 18, addon_is_active(set, info.index, rules), blocked || !info.available);
}

}  // namespace

void modmenu_draw(const ModMenu& menu, UiDrawList& list, float width, float height, float mouse_x, float mouse_y,
                  const AddonSet& set, const ServerRules& rules, std::string_view server_text) {
    AddonUi ui = addon_ui_for_window(list, width, height);
    const UiPoint mouse = addon_ui_to_layout(ui, mouse_x, mouse_y);
    // The left edge 140 and width 1000 match the bounds 140 and 1140 that the click handler uses
    // for a click outside.
    addon_ui_page_frame(ui, width, height, 140, 1000);
    addon_ui_fill_rect(ui, {160, 82, 28, 28}, 8, menu_colour(0xFFC6F35E));
    addon_ui_fill_rect(ui, {166, 88, 16, 16}, 8, menu_colour(0xFF0C0D10));
    addon_ui_fill_rect(ui, {169, 91, 10, 10}, 5, menu_colour(0xFFC6F35E));
    addon_ui_draw_text(ui, 198, 64, 64, 17, 1, menu_colour(0xFFEEF0F3), own_text("modmenu.title", "Mod-menu"));

    addon_ui_bordered_rect(ui, {350, 78, 560, 36}, 10, menu_colour(menu.search_focused ? 0xB3C6F35E : 0xFF2E323B), menu_colour(0xFF0C0D10));
    addon_ui_draw_icon(ui, 362, 88, 16, 0xF000, menu_colour(0xFF6B717C));
    float caret_x = 388;
    if (!menu.search.empty()) {
        // The text is cut to 500, so it ends at 888 at the latest and the caret stays inside the
        // field, which ends at 910.
        caret_x = 389 + addon_ui_draw_text(ui, 388, 78, 36, 14, 0, menu_colour(0xFFEEF0F3),
                                           addon_ui_fit_text(ui, 14, 0, menu.search, 500));
    } else {
        addon_ui_draw_text(ui, 388, 78, 36, 14, 0, menu_colour(0xFF6B717C), own_text("modmenu.search", "Zoek een addon"));
    }
    if (menu.search_focused) addon_ui_vertical_line(ui, caret_x, 87, 105, menu_colour(0xFFC6F35E));

    const std::string_view hint = own_text("modmenu.rshift", "Rechter Shift");
    // The box has 8 of space on each side of its text and grows to the left from a fixed right
    // edge at 1072, so a longer translation does not run into the close button.
    const float hint_width = addon_ui_text_width(ui, 12, 0, hint) + 16;
    addon_ui_bordered_rect(ui, {1072 - hint_width, 84, hint_width, 24}, 6, menu_colour(0xFF2E323B), menu_colour(0xFF1A1D23));
    addon_ui_draw_text(ui, 1080 - hint_width, 84, 24, 12, 0, menu_colour(0xFFEEF0F3), hint);

    const bool over_close = addon_ui_inside(mouse, 1088, 78, 1124, 114);
    addon_ui_bordered_rect(ui, {1088, 78, 36, 36}, 10, menu_colour(0xFF2E323B), menu_colour(over_close ? 0xFF20232A : 0xFF1A1D23));
    addon_ui_draw_icon(ui, 1099, 88, 14, 0xF001, menu_colour(0xFFEEF0F3));
    addon_ui_vertical_line(ui, 350, 129, 655, menu_colour(0xFF23262E));

    for (uint8_t i = 0; i < kModMenuTabCount; ++i) {
        // The same steps as in the click handler, so the highlight covers exactly the part that
        // reacts.
        const float top = 144 + 38 * static_cast<float>(i);
        const bool selected = menu.tab == i;
        if (selected) {
            addon_ui_fill_rect(ui, {152, top, 186, 36}, 8, menu_colour(0xFF20232A));
        } else if (addon_ui_inside(mouse, 152, top, 338, top + 36)) {
            addon_ui_fill_rect(ui, {152, top, 186, 36}, 8, menu_colour(0x9920232A));
        }
        addon_ui_draw_text(ui, 164, top, 36, 14, selected ? 1 : 0, menu_colour(selected ? 0xFFC6F35E : 0xFFEEF0F3),
                           addon_category_label(kModMenuTabs[i].category));
        const std::string count = std::to_string(kModMenuTabs[i].count);
        // Right-aligned: the number ends at 326, 12 inside the tab's edge, whatever its width.
        addon_ui_draw_text(ui, 326 - addon_ui_text_width(ui, 12, 0, count), top, 36, 12, 0,
                           menu_colour(selected ? 0xFFC6F35E : 0xFF6B717C), count);
    }

    const bool over_server = addon_ui_inside(mouse, 152, 564, 338, 640);
    addon_ui_bordered_rect(ui, {152, 564, 186, 76}, 12, menu_colour(over_server ? 0xFF2E323B : 0xFF23262E),
                           menu_colour(over_server ? 0xFF20232A : 0xFF1A1D23));
    addon_ui_draw_text_top(ui, 164, 574, 12, 0, menu_colour(0xFFA3A9B4), own_text("modmenu.playing_on", "Je speelt op"));
    addon_ui_draw_text_top(ui, 164, 592, 14, 1, menu_colour(0xFFEEF0F3), addon_ui_fit_text(ui, 14, 1, server_text, 162));
    // Counts the entries of the server's list of disabled parts; one has its own text, as the
    // plural would not fit it.
    const size_t limited = rules.disabled.size();
    if (limited == 0) {
        addon_ui_draw_text_top(ui, 164, 614, 12, 0, menu_colour(0xFF6B717C), own_text("modmenu.no_limits", "Geen beperkingen"));
    } else if (limited == 1) {
        addon_ui_draw_text_top(ui, 164, 614, 12, 0, menu_colour(0xFFC6F35E), own_text("modmenu.limited_one", "1 functie beperkt"));
    } else {
        addon_ui_draw_text_top(ui, 164, 614, 12, 0, menu_colour(0xFFC6F35E),
                           replace_all(own_text("modmenu.limited_many", "%s functies beperkt"), "%s",
                                       std::to_string(limited)));
    }

    addon_ui_draw_text_top(ui, 370, 146, 20, 1, menu_colour(0xFFEEF0F3),
                       menu.tab == 0 ? own_text("modmenu.all", "Alle addons")
                                     : addon_category_label(kModMenuTabs[std::min<size_t>(menu.tab, 5)].category));
    const std::string summary = modmenu_summary(set, rules);
    addon_ui_draw_text_top(ui, 1120 - addon_ui_text_width(ui, 12, 0, summary), 152, 12, 0, menu_colour(0xFF6B717C), summary);

    const std::vector<const AddonInfo*> listed = modmenu_filtered_addons(menu);
    if (listed.empty())
        addon_ui_draw_text_top(ui, 370, 200, 14, 0, menu_colour(0xFFA3A9B4), own_text("modmenu.none_found", "Geen addon gevonden."));
    if (listed.size() > 12) {
        const float rows = static_cast<float>((listed.size() + 1) / 2);
        // Limited like the cards' scroll, so the bar does not run past its track.
        const float scrolled = std::min(rows - kVisibleRows, static_cast<float>(menu.scroll));
        addon_ui_fill_rect(ui, {1126, 191, 4, 400}, 2, menu_colour(0xFF20232A));
        // The thumb's share of the track is the six visible rows out of all: 20 addons make 10
        // rows and a thumb of 2400 / 10 = 240. At scroll 4 it starts 160 down and ends exactly at
        // 400.
        addon_ui_fill_rect(ui, {1126, 191 + scrolled * 400 / rows, 4, 2400 / rows}, 2, menu_colour(0xFF2E323B));
    }
    for (const VisibleCard& card : visible_cards(menu)) draw_card(ui, card, mouse, set, rules);
}
