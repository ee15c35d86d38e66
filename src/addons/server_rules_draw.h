// The server rules as the player sees them: the notice that slides in at the top right
// for six seconds after the list arrived, and the rules page of the mod menu.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "addons/addon_ui.h"
#include "addons/server_rules.h"

// The sentence cut at blanks into lines of at most max_width layout units; a word wider
// than that stands alone on its line.
std::vector<std::string> server_rules_wrap(AddonUi& ui, std::string_view text, float size, uint8_t face,
                                           float max_width);

// The notice's left edge in layout units, e seconds after the list arrived.
float server_rules_notice_left(float window_width, float window_height, double seconds);

void server_rules_draw_notice(UiDrawList& list, float width, float height, const ServerRules& rules, double seconds);
void server_rules_draw_page(UiDrawList& list, float width, float height, float mouse_x, float mouse_y,
                            std::string_view server_text, const ServerRules& rules, bool has_plugin);

enum class RulesPageClick : uint8_t { Nothing, Back, Closed };
RulesPageClick server_rules_page_click(float width, float height, float mouse_x, float mouse_y);
