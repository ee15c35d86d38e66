/*
 * Draws the list of players with an optional header above it and footer below, centred on the
 * frame. Names are measured first to size the columns, then shaded blocks are laid from the top
 * down, each starting where the one before ends. Positions are worked out in the frame's units and
 * multiplied by f.k only where rectangles and sprites are drawn.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hud/hud_overlays.h"
#include "ui/primitives.h"
#include "ui/text_wrap.h"

namespace {

constexpr size_t kPlayerListMax = 80;
constexpr size_t kPlayerListColumnRows = 20;
constexpr UiColor kPlayerListShade{0, 0, 0, 0.5f};

// An empty text gives no lines at all, and the drawing code takes that as the sign to leave out
// the header or footer block.
std::vector<std::string> list_text_lines(const UiDrawList& list, const std::string& text, float width) {
    if (text.empty()) return {};
    return wrap_text_lines(ui_bitmap_font(list), text, width);
}

// Lines centred on the frame, each with shadow, from y down in steps of 9. A server's
// text may wrap to far more lines than the frame holds; those below it are left out.
void centred_lines(UiDrawList& list, const HudFrame& f, const std::vector<std::string>& lines, float y) {
    for (const std::string& line : lines) {
        if (y >= f.h) return;
        hud_text(list, f, f.cx - std::floor(std::ceil(hud_text_width(list, line)) / 2), y, {1, 1, 1, 1}, line);
        y += 9;
    }
}

}  // namespace

const char* player_list_ping_sprite(int32_t latency) {
    if (latency < 0) return "icon/ping_unknown";
    if (latency < 150) return "icon/ping_5";
    if (latency < 300) return "icon/ping_4";
    if (latency < 600) return "icon/ping_3";
    if (latency < 1000) return "icon/ping_2";
    return "icon/ping_1";
}

void hud_draw_player_list(const GuiState& state, const ServerHud& server, const WorldScreens& screens, UiDrawList& list,
                          const HudFrame& f) {
    if (!screens.player_list_shown || world_screen_open(screens) || state.menu_open) return;
    const size_t count = std::min(server.player_list.size(), kPlayerListMax);
    float mw = 0;
    for (size_t i = 0; i < count; ++i) mw = std::max(mw, hud_text_width(list, server.player_list[i].text));
    size_t columns = 1, rows = count;
    if (server.player_list.size() > kPlayerListColumnRows) {
        // Adds columns until the rounded-up row count is at most 20: 45 players give 23 rows in
        // two columns, then 15 in three. The cap of 80 players means four columns are enough.
        columns = 2;
        while ((count + columns - 1) / columns > kPlayerListColumnRows) ++columns;
        rows = (count + columns - 1) / columns;
    }
    const float c = static_cast<float>(columns), r = static_cast<float>(rows);
    // The 13 covers the 10 wide ping icon, its 1 pixel right margin and a gap of 2 after the
    // longest name. On a narrow frame the columns shrink to share f.w - 50 instead, and long names
    // can then run under the icon.
    const float cw = std::floor(std::min(c * (std::ceil(mw) + 13), f.w - 50) / c);
    const float tw = (c - 1) * 5 + c * cw;
    const float tl = std::floor(f.w / 2 - std::floor(tw / 2));

    const std::vector<std::string> header = list_text_lines(list, server.player_list_header, f.w);
    const std::vector<std::string> footer = list_text_lines(list, server.player_list_footer, f.w);
    float bw = tw;
    for (const std::vector<std::string>* lines : {&header, &footer})
        for (const std::string& line : *lines) bw = std::max(bw, std::ceil(hud_text_width(list, line)));
    const float half = std::floor(bw / 2);
    const float shade_x = (f.cx - half - 1) * f.k, shade_w = (2 * half + 2) * f.k;

    float b = 10;
    if (!header.empty()) {
        ui_fill_rect(list, shade_x, 9 * f.k, shade_w, (9 * static_cast<float>(header.size()) + 1) * f.k, kPlayerListShade);
        centred_lines(list, f, header, 10);
        // Two header lines shade 9 to 28 and set b to 29. The next shade starts at b - 1 = 28, so
        // the half-transparent blocks meet without a darker overlap.
        b = 10 + 9 * static_cast<float>(header.size()) + 1;
    }
    ui_fill_rect(list, shade_x, (b - 1) * f.k, shade_w, (9 * r + 1) * f.k, kPlayerListShade);
    const size_t per_column = std::max<size_t>(rows, 1);
    // A header tall enough to push b past the frame's height leaves no room for rows, so none are
    // drawn.
    for (size_t i = 0; i < count && b < f.h; ++i) {
        const PlayerListRow& row = server.player_list[i];
        const float x = tl + static_cast<float>(i / per_column) * (cw + 5);
        const float y = b + 9 * static_cast<float>(i % per_column);
        ui_fill_rect(list, x * f.k, y * f.k, cw * f.k, 8 * f.k, {1, 1, 1, 0.125f});
        if (row.spectator) {
            // The prefix is the UTF-8 section sign and o, the formatting code for italics.
            hud_text(list, f, x, y, {1, 1, 1, 0.565f}, "\xC2\xA7o" + row.text);
        } else {
            hud_text(list, f, x, y, {1, 1, 1, 1}, row.text);
        }
        ui_draw_sprite_region(list, player_list_ping_sprite(row.latency), {0, 0, 10, 8},
                              {(x + cw - 11) * f.k, y * f.k, 10 * f.k, 8 * f.k}, {1, 1, 1, 1});
    }
    if (!footer.empty()) {
        const float top = b + 9 * r;
        ui_fill_rect(list, shade_x, top * f.k, shade_w, (9 * static_cast<float>(footer.size()) + 1) * f.k,
                     kPlayerListShade);
        centred_lines(list, f, footer, top + 1);
    }
}
