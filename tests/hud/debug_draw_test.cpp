// The debug overlay drawn: grey panels behind each line in its column and row, and the
// axes that stand in for the crosshair. At 1280 x 720 the GUI scale is 3 and the frame
// 427 units wide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hud/debug_draw.h"
#include "hud/debug_overlay.h"
#include "hud/gui_draw.h"
#include "hud/hud_test_support.h"

namespace {
namespace debug_draw_test {

constexpr uint32_t kScreenWidth = 1280, kScreenHeight = 720;
constexpr float kScale = 3;

using DebugHud = HudFixture;

bool is_panel(const NamedQuad& q) {
    return q.name == "fill" && std::abs(q.color.r - 0.3137f) < 1e-4f && std::abs(q.color.a - 0.5647f) < 1e-4f;
}

std::vector<NamedQuad> panels(const UiDrawList& list) {
    std::vector<NamedQuad> out;
    for (const NamedQuad& q : named_quads(list))
        if (is_panel(q)) out.push_back(q);
    return out;
}

TEST(DebugText, EachNonEmptyLineSitsOnAPanelInItsRowAndColumn) {
    DebugHud h;
    const std::vector<DebugLine> lines = {{"A", 0}, {"", 0}, {"AA", 0}, {"AAA", 1}, {"", 1}};
    gui_draw(h.state, h.server, h.screens, h.list, h.items, kScreenWidth, kScreenHeight, h.state.gui_clock_origin, lines);
    const std::vector<NamedQuad> found = panels(h.list);
    ASSERT_EQ(found.size(), 3u);
    const float wa = hud_text_width(h.list, "A"), waa = hud_text_width(h.list, "AA"), waaa = hud_text_width(h.list, "AAA");
    // Left column: x 2, rows 0 and 2 (the empty line keeps its row); each panel one unit
    // up and left of its text, three units wider and nine high.
    EXPECT_FLOAT_EQ(found[0].left, 1 * kScale);
    EXPECT_FLOAT_EQ(found[0].top, 1 * kScale);
    EXPECT_FLOAT_EQ(found[0].right, (1 + wa + 3) * kScale);
    EXPECT_FLOAT_EQ(found[0].bottom, 10 * kScale);
    EXPECT_FLOAT_EQ(found[1].top, 19 * kScale);
    EXPECT_FLOAT_EQ(found[1].right, (1 + waa + 3) * kScale);
    // Right column: its own rows from the top, flush with the right edge less three.
    EXPECT_FLOAT_EQ(found[2].left, (427 - waaa - 3 - 1) * kScale);
    EXPECT_FLOAT_EQ(found[2].top, 1 * kScale);
    // The text is light grey without a shadow: no dark copy behind it.
    size_t light = 0, dark = 0;
    for (const NamedQuad& q : named_quads(h.list)) {
        if (q.name == "fill") continue;
        if (std::abs(q.color.r - 0.878f) < 1e-3f) ++light;
        if (q.color.r < 0.3f) ++dark;
    }
    EXPECT_GT(light, 0u);
    EXPECT_EQ(dark, 0u);
}

TEST(DebugText, NoLinesNoPanels) {
    DebugHud h;
    gui_draw(h.state, h.server, h.screens, h.list, h.items, kScreenWidth, kScreenHeight, h.state.gui_clock_origin);
    EXPECT_TRUE(panels(h.list).empty());
}

// The overlay as the game fills it, with the two timing lines of a busy frame: at
// 1280 x 720 those are wider than half the window at GUI scale 2 and 3.
std::vector<DebugLine> busy_frame_lines() {
    DebugInfo info;
    info.version = "26.3";
    info.client_name = "Zarn 0.40.2";
    info.cpu = "16x AMD Ryzen 9 7950X 16-Core Processor";
    info.gl_vendor = "Mesa";
    info.gl_renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    info.gl_version = "4.5 (Core Profile) Mesa 22.3.6";
    info.dimension = "minecraft:overworld";
    info.timing_text = "\nZarn: CPU 12.34 ms (spel 1.23, wereld 4.56, interface 7.89), wachten 10.11 ms, GPU 13.14 ms"
                       "\nGPU: lucht 0.12, dicht 3.45, doorzichtig 0.67, deeltjes 0.08, interface 1.20";
    info.window_width = 1280;
    info.window_height = 720;
    info.x = -123.456;
    info.y = 64;
    info.z = 7890.125;
    info.yaw = -135.5f;
    info.pitch = 12.25f;
    return debug_lines_tagged(debug_overlay_lines(info));
}

bool overlaps(const NamedQuad& a, const NamedQuad& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(DebugText, NoTwoLinesOverlapAndTheRightColumnStaysRightAligned) {
    for (const uint8_t scale : {uint8_t{2}, uint8_t{3}}) {
        DebugHud h;
        h.state.gui_scale = scale;
        const std::vector<DebugLine> lines = busy_frame_lines();
        gui_draw(h.state, h.server, h.screens, h.list, h.items, kScreenWidth, kScreenHeight, h.state.gui_clock_origin, lines);
        const std::vector<NamedQuad> found = panels(h.list);
        size_t drawn = 0, lowest_left = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text.empty()) continue;
            if (lines[i].column == 0) lowest_left = drawn;
            ++drawn;
        }
        ASSERT_EQ(found.size(), drawn) << "scale " << int{scale};
        for (size_t i = 0; i < found.size(); ++i)
            for (size_t j = i + 1; j < found.size(); ++j)
                EXPECT_FALSE(overlaps(found[i], found[j])) << "scale " << int{scale} << ": lines " << i << " and " << j;
        // Every right-column panel still ends three units less one short of the right edge,
        // and the widest timing line now sits below the left column's last line.
        const float frame_width = std::ceil(kScreenWidth / static_cast<float>(scale));
        for (size_t i = lowest_left + 1; i < found.size(); ++i)
            EXPECT_NEAR(found[i].right, (frame_width - 1) * scale, 1.0f) << "scale " << int{scale} << " line " << i;
        EXPECT_GE(found.back().top, found[lowest_left].bottom) << "scale " << int{scale};
    }
}

struct Square {
    float cx, cy, side;
    UiColor colour;
};

std::vector<Square> axis_squares(const GuiState& state, const WorldScreens& screens = {}, uint8_t game_mode = 0) {
    UiDrawList list = test_list();
    hud_draw_debug_axes(state, game_mode, screens, list, kScreenWidth, kScreenHeight, kScale);
    std::vector<Square> out;
    for (const TestQuad& q : test_quads(list))
        out.push_back({(q.left + q.right) / 2, (q.top + q.bottom) / 2, q.right - q.left, {q.r, q.g, q.b, q.a}});
    return out;
}

TEST(DebugAxes, ArmsFollowTheCameraOverABlackOutline) {
    GuiState state = gui_state_new(0);
    state.debug_crosshair = DebugCrosshair{0, 0, 70};
    const std::vector<Square> squares = axis_squares(state);
    // L = 3 x 0.01 x 360 / tan(35 degrees) = 15.42 pixels: X points left and Y up by
    // 16 steps each (17 squares), Z points at the viewer (one step, two squares).
    const double arm = 3 * 0.01 * 360 / std::tan(35 * 3.14159265358979 / 180);
    ASSERT_EQ(squares.size(), 2u * (17 + 17 + 2));
    for (size_t i = 0; i < 36; ++i) {
        EXPECT_EQ(squares[i].side, 4);
        EXPECT_EQ(squares[i].colour.r + squares[i].colour.g + squares[i].colour.b, 0);
        EXPECT_EQ(squares[36 + i].side, 2);
    }
    EXPECT_FLOAT_EQ(squares[36].cx, 640);
    EXPECT_FLOAT_EQ(squares[36].cy, 360);
    EXPECT_NEAR(squares[36 + 16].cx, 640 - arm, 1e-3);
    EXPECT_EQ(squares[36 + 16].colour.r, 1);
    EXPECT_NEAR(squares[36 + 17 + 16].cy, 360 - arm, 1e-3);
    EXPECT_EQ(squares[36 + 17 + 16].colour.g, 1);
    EXPECT_FLOAT_EQ(squares[36 + 34].colour.r, 0.498f);

    // Looking east and down 90 degrees: Z lies along the screen's x, X into the screen.
    state.debug_crosshair = DebugCrosshair{90, 90, 70};
    const std::vector<Square> turned = axis_squares(state);
    EXPECT_NEAR(turned.back().cx, 640 - arm, 1e-3);
    EXPECT_NEAR(turned.back().cy, 360, 1e-3);
}

TEST(DebugAxes, NoneBehindScreensOrForAFieldOfViewWithoutArms) {
    GuiState base = gui_state_new(0);
    base.debug_crosshair = DebugCrosshair{10, 20, 70};
    ASSERT_FALSE(axis_squares(base).empty());
    GuiState none = base;
    none.debug_crosshair.reset();
    EXPECT_TRUE(axis_squares(none).empty());
    for (bool GuiState::*hidden : {&GuiState::menu_open, &GuiState::third_person}) {
        GuiState state = base;
        state.*hidden = true;
        EXPECT_TRUE(axis_squares(state).empty());
    }
    WorldScreens creative;
    creative.creative_open = true;
    EXPECT_TRUE(axis_squares(base, creative).empty());
    EXPECT_TRUE(axis_squares(base, {}, 3).empty());  // spectating
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (DebugCrosshair odd : {DebugCrosshair{0, 0, 0}, DebugCrosshair{0, 0, 180}, DebugCrosshair{0, 0, nan},
                               DebugCrosshair{nan, 0, 70}, DebugCrosshair{0, inf, 70}}) {
        GuiState state = base;
        state.debug_crosshair = odd;
        EXPECT_TRUE(axis_squares(state).empty()) << odd.yaw << " " << odd.pitch << " " << odd.field_of_view;
    }
    // A field of view a hair above 0 still draws a bounded number of squares.
    GuiState narrow = base;
    narrow.debug_crosshair = DebugCrosshair{0, 0, 1e-6f};
    EXPECT_LT(axis_squares(narrow).size(), 20000u);
}

}  // namespace debug_draw_test
}  // namespace
