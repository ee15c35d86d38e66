/*
 * Draws the sidebar against the right edge of the screen in two passes. The first measures every
 * line, because the widest one sets the left edge that the backgrounds and texts need; the second
 * draws the rows with the score widths kept from the first.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "hud/hud_overlays.h"
#include "ui/primitives.h"

void hud_draw_sidebar(const ServerHud& server, UiDrawList& list, const HudFrame& f) {
    if (!server.sidebar) return;
    const Sidebar& sidebar = *server.sidebar;
    const auto width_of = [&](const std::string& text) { return std::ceil(hud_text_width(list, text)); };
    const float tw = width_of(sidebar.title), colon = width_of(": ");
    const float n = static_cast<float>(sidebar.lines.size());
    std::vector<float> score_widths;
    score_widths.reserve(sidebar.lines.size());
    float mw = tw;
    for (const SidebarLine& line : sidebar.lines) {
        const float sw = width_of(line.score);
        score_widths.push_back(sw);
        // The width of ": " is reserved as a gap only where a score is shown.
        mw = std::max(mw, width_of(line.name) + (sw > 0 ? colon + sw : 0));
    }
    // A third of the rows' height lies below the middle. With a height of 240 and 5 lines, bottom
    // is 120 + 15 = 135 and top is 90.
    const float bottom = std::floor(f.h / 2) + std::floor(9 * n / 3), top = bottom - 9 * n;
    const float left = f.w - mw - 3, right = f.w - 1;
    // The title strip ends at top - 1, where the body begins, so the two translucent fills do not
    // overlap and darken.
    ui_fill_rect(list, (left - 2) * f.k, (top - 10) * f.k, (right - left + 2) * f.k, 9 * f.k, {0, 0, 0, 0.4f});
    ui_fill_rect(list, (left - 2) * f.k, (top - 1) * f.k, (right - left + 2) * f.k, (bottom - top + 1) * f.k,
                 {0, 0, 0, 0.3f});
    const UiColor white{1, 1, 1, 1};
    hud_text(list, f, left + std::floor(mw / 2) - std::floor(tw / 2), top - 9, white, sidebar.title, false);
    for (size_t l = 0; l < sidebar.lines.size(); ++l) {
        const float y = bottom - 9 * (n - static_cast<float>(l));
        hud_text(list, f, left, y, white, sidebar.lines[l].name, false);
        hud_text(list, f, right - score_widths[l], y, white, sidebar.lines[l].score, false);
    }
}
