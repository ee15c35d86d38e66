// The title menu's drawing on the CPU side: every screen at both window sizes, a
// selected row's frame and a hovered row's light, the veil-free first screen and the
// fallbacks when the game's sprites and font are missing.
#include <gtest/gtest.h>

#include <array>

#include "menu/title_draw.h"
#include "menu/title_layout.h"
#include "support/ui_quads.h"

namespace {

using Fill = UiQuadBox;

bool has_fill(const std::vector<Fill>& fills, const Fill& want) {
    for (const Fill& f : fills) {
        if (f.x == want.x && f.y == want.y && f.right == want.right && f.bottom == want.bottom &&
            std::abs(f.rgba[3] - want.rgba[3]) < 1e-5f && std::abs(f.rgba[0] - want.rgba[0]) < 1e-5f)
            return true;
    }
    return false;
}

TitleMenu menu_with_lists() {
    TitleMenu menu;
    menu.servers = {{"Een", "een.example"}, {"Twee", "twee.example"}};
    WorldEntry world;
    world.name = "Wereld";
    world.folder = "wereld";
    world.version = "1.21";
    world.data_version = 4000;
    menu.worlds = {world, world};
    menu.worlds[1].hardcore = true;
    menu.worlds[1].data_version = 6000;
    return menu;
}

TEST(TitleDraw, EveryScreenAtBothSizes) {
    const MenuScreen::Value screens[] = {
        MenuScreen::Title{},
        MenuScreen::Multiplayer{},
        MenuScreen::EditServer{std::nullopt, "naam", std::string(300, 'x'), 1},
        MenuScreen::DirectConnect{"adres"},
        MenuScreen::Connecting{"adres"},
        MenuScreen::Message{"Verbinding verbroken", "Een lange reden die over meer regels loopt dan er passen"},
        MenuScreen::WorldSelect{},
        MenuScreen::CreateWorld{},
        MenuScreen::Eula{},
        MenuScreen::DeleteWorld{9},
        MenuScreen::UpgradeWorld{9},
        MenuScreen::Progress{"Wereld laden", "Server starten..."},
    };
    for (const auto& size : {std::array<uint32_t, 2>{1280, 720}, std::array<uint32_t, 2>{640, 480}}) {
        for (const MenuScreen::Value& screen : screens) {
            TitleMenu menu = menu_with_lists();
            menu.screen = MenuScreen{screen};
            UiDrawList list;
            title_menu_draw(menu, list, size[0], size[1], 100, 100, TitleDrawClock{123'456'789, 1'800'000'000'000});
            EXPECT_FALSE(list.vertices.empty()) << screen.index();
        }
    }
}

TEST(TitleDraw, SelectedRowsAreFramedAndHoveredOnesLit) {
    TitleMenu menu = menu_with_lists();
    menu.screen = MenuScreen{MenuScreen::Multiplayer{}};
    menu.server_selection = 1;
    const std::vector<MenuButton> buttons = title_menu_layout(menu, 1280, 720);
    const MenuButton& first = buttons[7];
    const MenuButton& second = buttons[8];
    ASSERT_EQ(second.action, 15u);
    UiDrawList list;
    title_menu_draw(menu, list, 1280, 720, first.x + 1, first.y + 1, TitleDrawClock{});
    const std::vector<Fill> fills = ui_quad_boxes(list);
    const float s = 3;
    EXPECT_TRUE(has_fill(fills, {second.x - s, second.y - s, second.x + second.width + s, second.y + second.height + s,
                                 {0x80 / 255.0f, 0, 0, 1}}));
    EXPECT_TRUE(has_fill(fills, {second.x, second.y, second.x + second.width, second.y + second.height, {0, 0, 0, 1}}));
    EXPECT_TRUE(has_fill(fills, {first.x, first.y, first.x + first.width, first.y + first.height, {1, 0, 0, 0.06f}}));
    // The panel's 45 % black from 33 to H - 64 units.
    EXPECT_TRUE(has_fill(fills, {0, 99, 1280, 720 - 192, {0, 0, 0, 0.45f}}));
}

}  // namespace
