// The mod menu: the page (Right Shift) on which the player switches addons on and off,
// searches and filters them by category, opens an addon's settings and sees what the
// server allows. It never acts on the game itself: a click reports whether the
// AddonSet changed (the caller saves it), and the rules page or a settings gear is
// left as a request for the frame loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addons/addon_catalogue.h"
#include "addons/server_rules.h"
#include "ui/draw_list.h"

inline constexpr uint8_t kNoAddon = 255;
inline constexpr size_t kModMenuSearchMax = 40;
inline constexpr size_t kModMenuTabCount = 6;

struct ModMenu {
    std::string search;
    uint8_t tab = 0;
    uint32_t scroll = 0;  // card rows scrolled past
    bool open = false;
    bool search_focused = false;
    bool rules_requested = false;
    uint8_t settings_requested = kNoAddon;
};

// The catalogue entries the tab and the search leave, in catalogue order.
std::vector<const AddonInfo*> modmenu_filtered_addons(const ModMenu& menu);
// The query is trimmed and lower-cased; it matches the translated name, description
// or category label as a substring.
bool modmenu_search_matches(std::string_view query, const AddonInfo& info);

// "%1$s van %2$s aan": the active addons of the twenty.
std::string modmenu_summary(const AddonSet& set, const ServerRules& rules);

void modmenu_draw(const ModMenu& menu, UiDrawList& list, float width, float height, float mouse_x, float mouse_y,
                  const AddonSet& set, const ServerRules& rules, std::string_view server_text);
// True when the click changed the set.
bool modmenu_handle_click(ModMenu& menu, float width, float height, float mouse_x, float mouse_y, AddonSet& set,
                          const ServerRules& rules);
// True when the menu is to close.
bool modmenu_handle_key(ModMenu& menu, uint32_t key_code, bool ctrl_held);
void modmenu_input_char(ModMenu& menu, char32_t ch);
void modmenu_scroll(ModMenu& menu, float notches);
