#include "hud/debug_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kDebugPanel{0.3137f, 0.3137f, 0.3137f, 0.5647f};
constexpr UiColor kDebugText{0.878f, 0.878f, 0.878f, 1.0f};
constexpr uint8_t kSpectatorMode = 3;

struct AxisArm {
    double dx, dy;
    UiColor colour;
};

}  // namespace

void hud_draw_debug_text(UiDrawList& list, const HudFrame& frame, std::span<const DebugLine> lines) {
    const float k = frame.k;
    // The right edge of each left-column row's panel (0 for an empty row), so a right-column
    // line too wide for its row can give way instead of covering the left column's text.
    std::vector<float> left_edges;
    for (const DebugLine& line : lines) {
        if (line.column != 0) continue;
        left_edges.push_back(line.text.empty() ? 0 : 2 + hud_text_width(list, line.text) + 2);
    }
    for (uint8_t column : {uint8_t{0}, uint8_t{1}}) {
        size_t row = 0;
        for (const DebugLine& line : lines) {
            if (line.column != column) continue;
            if (!line.text.empty()) {
                const float w = hud_text_width(list, line.text);
                const float x = column == 0 ? 2 : frame.w - w - 3;
                // Right-aligned still, but moved below the left column's last line once it
                // would reach that row's left text; the lines after it follow on from there.
                if (column == 1 && row < left_edges.size() && left_edges[row] > x - 1) row = left_edges.size();
                const float y = 9 * static_cast<float>(row) + 2;
                ui_fill_rect(list, (x - 1) * k, (y - 1) * k, (w + 3) * k, 9 * k, kDebugPanel);
                ui_draw_bitmap_text(list, x * k, y * k, k, kDebugText, line.text, false);
            }
            ++row;
        }
    }
}

void hud_draw_debug_axes(const GuiState& state, uint8_t game_mode, const WorldScreens& screens, UiDrawList& list,
                         uint32_t width, uint32_t height, float gui_scale) {
    if (!state.debug_crosshair || world_screen_open(screens) || state.menu_open || game_mode == kSpectatorMode ||
        state.third_person)
        return;
    const DebugCrosshair& camera = *state.debug_crosshair;
    // A field of view outside (0, 180) has no finite arm length; such a camera draws none.
    if (!(camera.field_of_view > 0 && camera.field_of_view < 180)) return;
    const double half_height = static_cast<double>(height) / 2;
    double length = gui_scale * 0.01 * half_height / std::tan(camera.field_of_view * std::numbers::pi / 360);
    // Held to the window's diagonal, so a field of view near 0 cannot ask for millions of squares.
    length = std::min(length, std::hypot(static_cast<double>(width), static_cast<double>(height)));
    const double yaw = camera.yaw * std::numbers::pi / 180, pitch = camera.pitch * std::numbers::pi / 180;
    const double sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    if (!std::isfinite(sy) || !std::isfinite(sp)) return;
    const AxisArm arms[3] = {{-cy * length, sy * sp * length, {1, 0, 0, 1}},
                             {0, -cp * length, {0, 1, 0, 1}},
                             {-sy * length, -cy * sp * length, {0.498f, 0.498f, 1, 1}}};
    const double centre_x = static_cast<double>(width) / 2, centre_y = half_height;
    for (const float side : {4.0f, 2.0f}) {
        for (const AxisArm& arm : arms) {
            const UiColor colour = side == 4.0f ? UiColor{0, 0, 0, 1} : arm.colour;
            const uint32_t steps = static_cast<uint32_t>(std::max(std::ceil(std::hypot(arm.dx, arm.dy)), 1.0));
            for (uint32_t step = 0; step <= steps; ++step) {
                const double t = static_cast<double>(step) / steps;
                const float x = static_cast<float>(centre_x + arm.dx * t), y = static_cast<float>(centre_y + arm.dy * t);
                ui_fill_rect(list, x - side / 2, y - side / 2, side, side, colour);
            }
        }
    }
}
