// The in-game menu's drawing on the CPU side, without the game's sprites or font: the
// death screen's bands, the pages' blur marker and veil, the list frame, and the slider
// fallbacks with the held slider lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "menu/in_game_menu.h"
#include "support/ui_quads.h"

namespace {

constexpr uint64_t kSecond = 1'000'000'000;

struct DrawGlobals : ::testing::Test {};

bool same_colour(const UiQuadBox& q, UiColor c) {
    return std::abs(q.rgba[0] - c.r) < 1e-5f && std::abs(q.rgba[1] - c.g) < 1e-5f && std::abs(q.rgba[2] - c.b) < 1e-5f &&
           std::abs(q.rgba[3] - c.a) < 1e-5f;
}

bool has_box(const std::vector<UiQuadBox>& quads, std::array<float, 4> box, UiColor c) {
    for (const UiQuadBox& q : quads)
        if (q.x == box[0] && q.y == box[1] && q.right == box[2] && q.bottom == box[3] && same_colour(q, c)) return true;
    return false;
}

TEST_F(DrawGlobals, DeathScreenIs32RedBandsWithoutBlur) {
    InGameMenu menu;
    in_game_menu_open_death(menu, "Steve verdronk", 0, 7);
    UiDrawList list;
    const GameOptions options;
    menu_draw(menu, list, options, MenuPointer{0, 0, 800, 600, 2 * kSecond});
    EXPECT_TRUE(list.markers.empty());
    const std::vector<UiQuadBox> quads = ui_quad_boxes(list);
    ASSERT_GT(quads.size(), 32u);
    for (int j = 0; j < 32; ++j) {
        const float t = (static_cast<float>(j) + 0.5f) / 32;
        const UiColor want{(80 + 48 * t) / 255, 48 * t / 255, 48 * t / 255, (96 + 64 * t) / 255};
        const float top = std::floor(600.0f * static_cast<float>(j) / 32);
        const float bottom = std::floor(600.0f * static_cast<float>(j + 1) / 32);
        EXPECT_TRUE(has_box(quads, {0, top, 800, bottom}, want)) << "band " << j;
    }
}

TEST_F(DrawGlobals, PagesPushTheBlurMarkerThenTheVeilAndNothingWhenClosed) {
    const GameOptions options;
    UiDrawList list;
    menu_draw(InGameMenu{}, list, options, MenuPointer{0, 0, 1280, 720, 0});
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_TRUE(list.markers.empty());

    for (InGamePage page : {InGamePage::GameMenu, InGamePage::Options, InGamePage::Sound}) {
        UiDrawList drawn;
        InGameMenu menu;
        menu.page = page;
        menu.info_line = "Verbonden met localhost:25565 als Steve";
        menu_draw(menu, drawn, options, MenuPointer{0, 0, 1280, 720, 0});
        ASSERT_EQ(drawn.markers.size(), 1u);
        EXPECT_EQ(drawn.markers[0].kind, static_cast<uint8_t>(UiMarkerKind::Blur));
        EXPECT_EQ(drawn.markers[0].vertex, 0u);
        const std::vector<UiQuadBox> quads = ui_quad_boxes(drawn);
        ASSERT_FALSE(quads.empty());
        EXPECT_TRUE(has_box({quads[0]}, {0, 0, 1280, 720}, UiColor{0, 0, 0, 0x40 / 255.0f}));
        EXPECT_TRUE(menu_wants_blur(menu));
    }
    InGameMenu dead;
    in_game_menu_open_death(dead, "", 0, 0);
    EXPECT_FALSE(menu_wants_blur(dead));
}

TEST_F(DrawGlobals, ListFrameAndTheHeldSliderLitWithoutSprites) {
    GameOptions options;
    InGameMenu menu;
    menu.page = InGamePage::Sound;
    menu.held_slider = static_cast<uint8_t>(MenuAction::MasterVolume);
    options.volume = 50;
    UiDrawList list;
    // 1280 x 720: s 3, H 240; the mouse far from every widget.
    menu_draw(menu, list, options, MenuPointer{0, 0, 1280, 720, 0});
    const std::vector<UiQuadBox> quads = ui_quad_boxes(list);
    EXPECT_TRUE(has_box(quads, {0, 99, 1280, 621}, UiColor{0, 0, 0, 0x70 / 255.0f}));
    EXPECT_TRUE(has_box(quads, {0, 93, 1280, 96}, UiColor{1, 1, 1, 0.2f}));
    EXPECT_TRUE(has_box(quads, {0, 96, 1280, 99}, UiColor{0, 0, 0, 0.75f}));
    EXPECT_TRUE(has_box(quads, {0, 621, 1280, 624}, UiColor{0, 0, 0, 0.75f}));
    EXPECT_TRUE(has_box(quads, {0, 624, 1280, 627}, UiColor{1, 1, 1, 0.2f}));
    // The master slider: (cx - 155, 39) x 3, 930 wide; its handle at half of (930 - 24).
    const MenuWidgets built = menu_build_widgets(menu, options, 1280, 720, 0);
    const MenuWidget& master = built.widgets.front();
    ASSERT_EQ(master.action, MenuAction::MasterVolume);
    EXPECT_TRUE(has_box(quads, {master.x, master.y, master.x + master.w, master.y + master.h}, UiColor{0, 0, 0, 0.9f}));
    const float handle = master.x + 0.5f * (master.w - 24);
    EXPECT_TRUE(has_box(quads, {handle, master.y, handle + 24, master.y + master.h}, UiColor{1, 1, 1, 1}));
    // Not held and not hovered, the handle is grey.
    menu.held_slider = kNoSlider;
    UiDrawList idle;
    menu_draw(menu, idle, options, MenuPointer{0, 0, 1280, 720, 0});
    EXPECT_TRUE(has_box(ui_quad_boxes(idle), {handle, master.y, handle + 24, master.y + master.h},
                        UiColor{0.65f, 0.65f, 0.65f, 1}));
}

// The video list is longer than its frame at 1280 x 720 (H 240): a scrollbar beside the
// rows shows it, its thumb at the top, then at the bottom scrolled to the end; the row
// under the bottom edge is reached by the wheel. A list that fits has none.
TEST_F(DrawGlobals, AListLongerThanItsFrameShowsAScrollbar) {
    GameOptions options;
    InGameMenu menu;
    menu.page = InGamePage::Video;
    const float largest = menu_list_largest_scroll(InGamePage::Video, 240);
    ASSERT_GT(largest, 0);
    const auto thumb = [&] {
        UiDrawList list;
        menu_draw(menu, list, options, MenuPointer{0, 0, 1280, 720, 0});
        std::optional<UiQuadBox> found;
        for (const UiQuadBox& q : ui_quad_boxes(list))
            if (same_colour(q, UiColor{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1})) found = q;
        return found;
    };
    const std::optional<UiQuadBox> at_top = thumb();
    ASSERT_TRUE(at_top);
    EXPECT_EQ(at_top->x, (213 + 160) * 3);  // beside the rows, which end at cx + 155
    EXPECT_EQ(at_top->y, 99);
    for (int i = 0; i < 40; ++i) menu_scroll_slider(menu, options, MenuPointer{0, 0, 1280, 720, 0}, -1);
    EXPECT_EQ(menu.scroll, largest);
    const std::optional<UiQuadBox> at_end = thumb();
    ASSERT_TRUE(at_end);
    EXPECT_EQ(at_end->bottom, 621);
    menu.page = InGamePage::Sound;
    menu.scroll = 0;
    if (menu_list_largest_scroll(InGamePage::Sound, 240) == 0) {
        EXPECT_FALSE(thumb());
    }
}

}  // namespace
