/*
 * Draws the sliding notice and the rules page, and decides what a click on that page means. The
 * texts and the on/off answers come from server_rules; this code adds layout, in scaled layout
 * units rather than window pixels. Drawing and click handling each convert the mouse position and
 * hold their own copy of the rectangles, so a moved button or frame must be changed in both.
 */
#include "addons/server_rules_draw.h"

#include <algorithm>

#include "base/utf8.h"

namespace {

UiColor rules_colour(uint32_t v) { return addon_ui_colour(v); }

}  // namespace

// Greedy wrapping at spaces: a word joins the current line if the joined text still fits. Runs of
// spaces collapse to one, and a word wider than max_width gets a line of its own without being
// split. Empty text gives no lines.
std::vector<std::string> server_rules_wrap(AddonUi& ui, std::string_view text, float size, uint8_t face,
                                           float max_width) {
    std::vector<std::string> words;
    std::string word;
    for (size_t at = 0; at < text.size();) {
        const Utf8Char ch = utf8_decode(text, at);
        if (ch.code_point == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is cleared before the next word
            // is collected.
            word.clear();
        } else {
            word.append(text.substr(at, ch.length));
        }
        at += ch.length;
    }
    if (!word.empty()) words.push_back(std::move(word));
    std::vector<std::string> lines;
    for (std::string& w : words) {
        if (!lines.empty()) {
            // The whole joined line is measured, so the space between the words is counted too.
            const std::string joined = lines.back() + " " + w;
            if (addon_ui_text_width(ui, size, face, joined) <= max_width) {
                lines.back() = joined;
                continue;
            }
        }
        lines.push_back(std::move(w));
    }
    return lines;
}

// At full presence the 320-wide panel rests 16 from the right edge; at zero it starts 8 beyond it.
// In a layout 960 wide that is 624 and 968.
float server_rules_notice_left(float window_width, float window_height, double seconds) {
    const float a = server_rules_notice_presence(seconds);
    return window_width / addon_ui_scale(window_width, window_height) - 336 + 344 * (1 - a);
}

void server_rules_draw_notice(UiDrawList& list, float width, float height, const ServerRules& rules, double seconds) {
    if (!server_rules_notice_visible(rules, seconds)) return;
    AddonUi ui = addon_ui_unanchored(list, width, height);
    const float a = server_rules_notice_presence(seconds);
    const float x = server_rules_notice_left(width, height, seconds);
    // The text starts 58 inside the panel, so a width of 248 leaves 14 free on the right.
    const std::vector<std::string> lines = server_rules_wrap(ui, server_rules_notice_sentence(rules), 12, 0, 248);
    // 34 above the first line, 17 per line and 14 below: two lines make a panel 82 high.
    const float h = 17 * static_cast<float>(lines.size()) + 48;
    // The shadow goes first so that the panel covers it; its opacity follows the presence while
    // the panel itself only slides.
    addon_ui_fill_rect(ui, {x - 4, 26, 328, h + 6}, 16, UiColor{0, 0, 0, 0.25f * a});
    addon_ui_bordered_rect(ui, {x, 16, 320, h}, 12, rules_colour(0xFF2E323B), rules_colour(0xFF15171C));
    addon_ui_fill_rect(ui, {x + 14, 30, 32, 32}, 9, rules_colour(0xFF3A2326));
    addon_ui_draw_icon(ui, x + 22, 38, 16, 0xF00F, rules_colour(0xFFFFB4B4));
    addon_ui_draw_text_top(ui, x + 58, 28, 14, 1, rules_colour(0xFFEEF0F3), server_rules_notice_title(rules));
    for (size_t i = 0; i < lines.size(); ++i)
        addon_ui_draw_text_top(ui, x + 58, 50 + 17 * static_cast<float>(i), 12, 0, rules_colour(0xFFA3A9B4), lines[i]);
}

void server_rules_draw_page(UiDrawList& list, float width, float height, float mouse_x, float mouse_y,
                            std::string_view server_text, const ServerRules& rules, bool has_plugin) {
    AddonUi ui = addon_ui_for_window(list, width, height);
    // The rectangles below are in layout units, so the window's mouse position has to be converted
    // before testing for hover.
    const UiPoint mouse = addon_ui_to_layout(ui, mouse_x, mouse_y);
    addon_ui_page_frame(ui, width, height, 320, 640);
    // The same rectangle as the Back area in server_rules_page_click, so the highlight shows where
    // a click works.
    const UiColor back = rules_colour(addon_ui_inside(mouse, 340, 78, 460, 114) ? 0xFFEEF0F3 : 0xFFA3A9B4);
    addon_ui_draw_icon(ui, 340, 88, 16, 0xF010, back);
    // The measured width places the divider and the title, so both move along if the label
    // changes.
    const float back_width = addon_ui_draw_text(ui, 362, 78, 36, 14, 0, back, "Alle addons");
    addon_ui_vertical_line(ui, 362 + back_width + 14, 86, 106, rules_colour(0xFF2E323B));
    addon_ui_draw_text(ui, 362 + back_width + 29, 64, 64, 17, 1, rules_colour(0xFFEEF0F3), "Regels van deze server");

    addon_ui_bordered_rect(ui, {344, 148, 592, 68}, 12, rules_colour(0xFF23262E), rules_colour(0xFF1A1D23));
    addon_ui_fill_rect(ui, {358, 162, 40, 40}, 10, rules_colour(0xFF20232A));
    addon_ui_draw_icon(ui, 368, 172, 20, 0xF005, rules_colour(0xFFC6F35E));
    // Shortened to 502 wide, which ends the text at 914, inside the card's right edge at 936.
    addon_ui_draw_text_top(ui, 412, 162, 15, 1, rules_colour(0xFFEEF0F3), addon_ui_fit_text(ui, 15, 1, server_text, 502));
    addon_ui_draw_text_top(ui, 412, 185, 12, 0, rules_colour(0xFFA3A9B4),
                           has_plugin ? "Deze server draait de Zarn-plugin en kiest zelf wat mag."
                                      : "Deze server heeft de Zarn-plugin niet: alles mag.");
    for (size_t i = 0; i < kRulesPageRowCount; ++i) {
        // Ten rows of 36 from 232 end at 592, just above the line at 600; an eleventh would run
        // into the texts below.
        const float y = 232 + 36 * static_cast<float>(i);
        addon_ui_draw_text(ui, 344, y, 36, 14, 0, rules_colour(0xFFEEF0F3), server_feature_label(kRulesPageFeatures[i]));
        const bool off = server_rules_blocks(rules, kRulesPageFeatures[i]);
        const std::string_view pill = off ? "Uit door server" : "Toegestaan";
        // Ten units of padding on each side of the text; subtracting the width from 936 keeps
        // pills of different lengths aligned on the right.
        const float pill_width = addon_ui_text_width(ui, 12, 1, pill) + 20;
        addon_ui_fill_rect(ui, {936 - pill_width, y + 6, pill_width, 24}, 7, rules_colour(off ? 0xFF3A2326 : 0xFF20232A));
        addon_ui_draw_text(ui, 936 - pill_width + 10, y + 6, 24, 12, 1, rules_colour(off ? 0xFFFFB4B4 : 0xFFC6F35E), pill);
        addon_ui_horizontal_line(ui, 344, 936, y + 35, rules_colour(0xFF20232A));
    }
    // Covers the known features without a row, so the page still mentions them; the line is left
    // out when there are none.
    const size_t others = server_rules_other_count(rules);
    if (others > 0)
        addon_ui_draw_text_top(ui, 344, 600, 12, 0, rules_colour(0xFFFFB4B4),
                               "En nog " + std::to_string(others) + " andere functie" + (others == 1 ? "" : "s") +
                                   " uit door de server.");
    addon_ui_draw_text_top(ui, 344, 616, 12, 0, rules_colour(0xFF6B717C),
                           "Zonder de plugin mag alles. Je eigen instellingen blijven bewaard en gaan vanzelf");
    addon_ui_draw_text_top(ui, 344, 632, 12, 0, rules_colour(0xFF6B717C), "weer aan op servers waar het mag.");
}

// The Back area lies inside the page frame, and the frame's corners match the left edge 320 and
// width 640 used in drawing. A click outside the frame closes the page; one elsewhere inside it
// does nothing.
RulesPageClick server_rules_page_click(float width, float height, float mouse_x, float mouse_y) {
    const UiPoint p = addon_ui_mouse_in_layout(width, height, mouse_x, mouse_y);
    if (addon_ui_inside(p, 340, 78, 460, 114)) return RulesPageClick::Back;
    if (!addon_ui_inside(p, 320, 64, 960, 656)) return RulesPageClick::Closed;
    return RulesPageClick::Nothing;
}
