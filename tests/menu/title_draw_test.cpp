// The title menu's drawing on the CPU side: every screen at both window sizes, a
// selected row's frame and a hovered row's light, the veil-free first screen and the
// fallbacks when the game's sprites and font are missing: the buttons' frames, insides
// and hover bands, the disabled look and the world folder's tooltip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "menu/title_draw.h"
#include "menu/title_layout.h"
#include "menu_fixture.h"
#include "support/ui_quads.h"
#include "ui/ui_test_support.h"

namespace {
namespace title_draw_test {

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

bool same_colour(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > 1e-4f) return false;
    return true;
}

size_t count_fills(const std::vector<Fill>& fills, float x, float y, float right, float bottom,
                   const std::array<float, 4>& rgba) {
    size_t n = 0;
    for (const Fill& f : fills)
        n += f.x == x && f.y == y && f.right == right && f.bottom == bottom && same_colour(f.rgba, rgba) ? 1 : 0;
    return n;
}

MenuButton labelled(const std::vector<MenuButton>& buttons, std::string_view label) {
    for (const MenuButton& b : buttons)
        if (b.label == label) return b;
    ADD_FAILURE() << "no button " << label;
    return {};
}

// Without the button sprites every button is a dark frame over its whole rectangle and
// an inside one scale unit in, lighter under the pointer with a white band along its top
// and bottom edges; a disabled one stays dark and flat under the pointer, its label grey.
TEST(TitleDraw, ButtonsWithoutSpritesShowFrameInsideAndHoverBands) {
    constexpr std::array<float, 4> kFrame{0, 0, 0, 0.9f}, kWhite{1, 1, 1, 1};
    constexpr std::array<float, 4> kHovered{0.42f, 0.42f, 0.48f, 0.95f}, kPlain{0.3f, 0.3f, 0.33f, 0.92f},
        kDisabled{0.18f, 0.18f, 0.18f, 0.9f}, kGreyLabel{0.627f, 0.627f, 0.627f, 1};
    const struct {
        MenuScreen::Value screen;
        const char* pointed;  // the button under the pointer
        const char* checked;
        const std::array<float, 4>& inside;
        size_t bands;
        const std::array<float, 4>& label;
    } cases[] = {
        {MenuScreen::Title{}, "Singleplayer", "Singleplayer", kHovered, 2, kWhite},
        {MenuScreen::Title{}, "Singleplayer", "Multiplayer", kPlain, 0, kWhite},
        // An empty server list: nothing to join, so the button ignores the pointer.
        {MenuScreen::Multiplayer{}, "Server betreden", "Server betreden", kDisabled, 0, kGreyLabel},
        {MenuScreen::Multiplayer{}, "Server betreden", "Server toevoegen", kPlain, 0, kWhite},
        {MenuScreen::DirectConnect{"  "}, "Server betreden", "Server betreden", kDisabled, 0, kGreyLabel},
    };
    for (const auto& size : {std::array<uint32_t, 2>{1280, 720}, std::array<uint32_t, 2>{640, 480}}) {
        for (const auto& c : cases) {
            TitleMenu menu;
            menu.screen = MenuScreen{c.screen};
            const std::vector<MenuButton> buttons = title_menu_layout(menu, size[0], size[1]);
            const MenuButton pointed = labelled(buttons, c.pointed), b = labelled(buttons, c.checked);
            UiDrawList list = test_list_with_font();
            title_menu_draw(menu, list, size[0], size[1], pointed.x + pointed.width / 2, pointed.y + pointed.height / 2,
                            TitleDrawClock{});
            const std::vector<Fill> fills = ui_quad_boxes(list);
            const float s = b.height / 20, right = b.x + b.width, bottom = b.y + b.height;
            const std::string where = std::string(c.checked) + " at " + std::to_string(size[0]);
            EXPECT_EQ(count_fills(fills, b.x, b.y, right, bottom, kFrame), 1u) << where;
            EXPECT_EQ(count_fills(fills, b.x + s, b.y + s, right - s, bottom - s, c.inside), 1u) << where;
            EXPECT_EQ(count_fills(fills, b.x, b.y, right, b.y + s, kWhite) +
                          count_fills(fills, b.x, bottom - s, right, bottom, kWhite),
                      c.bands)
                << where;
            // The label centred on the button, its left edge on a whole pixel, in its colour.
            const float tw = bitmap_font_text_width(ui_bitmap_font(list), b.label, s);
            float label_left = INFINITY;
            for (const Fill& f : fills)
                if (same_colour(f.rgba, c.label) && f.x > b.x + s && f.right < right - s && f.y > b.y + s &&
                    f.bottom < bottom - s)
                    label_left = std::min(label_left, f.x);
            EXPECT_EQ(label_left, std::round(b.x + b.width / 2 - tw / 2)) << where;
        }
    }
}

// The world folder's button names its folder in a tooltip beside the pointer, drawn as
// every tooltip is: without its sprite a dark box 3 units around the line, 12 units right
// of and above the pointer. Nowhere else on the screen is there a tooltip.
TEST(TitleDraw, TheWorldFolderButtonHasItsTooltipBesideThePointer) {
    constexpr std::array<float, 4> kTooltipBox{0.063f, 0, 0.063f, 0.94f};
    for (const auto& size : {std::array<uint32_t, 2>{1280, 720}, std::array<uint32_t, 2>{640, 480}}) {
        TitleMenu menu;
        menu.screen = MenuScreen{MenuScreen::WorldSelect{}};
        const std::vector<MenuButton> buttons = title_menu_layout(menu, size[0], size[1]);
        MenuButton folder;
        for (const MenuButton& b : buttons)
            if (b.action == 20) folder = b;
        ASSERT_EQ(folder.action, 20u);
        const float s = folder.height / 20, mouse_x = folder.x + 7, mouse_y = folder.y + 5;
        UiDrawList list = test_list_with_font();
        title_menu_draw(menu, list, size[0], size[1], mouse_x, mouse_y, TitleDrawClock{});
        const float tw = std::ceil(bitmap_font_text_width(ui_bitmap_font(list), "De map met werelden in Verkenner", 1));
        const float x = std::floor(mouse_x / s) + 12, y = std::floor(mouse_y / s) - 12;
        EXPECT_EQ(count_fills(ui_quad_boxes(list), (x - 3) * s, (y - 4) * s, (x + tw + 3) * s, (y + 12) * s, kTooltipBox),
                  1u)
            << size[0];

        ui_clear(list);
        title_menu_draw(menu, list, size[0], size[1], folder.x - 1, mouse_y, TitleDrawClock{});
        size_t boxes = 0;
        for (const Fill& f : ui_quad_boxes(list)) boxes += same_colour(f.rgba, kTooltipBox) ? 1 : 0;
        EXPECT_EQ(boxes, 0u) << size[0];
    }
}

// A failure text with a download address far wider than the window: every line of it,
// the address broken where it must be, stays inside the window at GUI scale 2 and 3.
TEST(TitleDraw, AMessageWithALongAddressStaysInsideTheWindow) {
    const std::string address = "https://download.example.org/" + std::string(240, 'a') + "/runtime.tar.gz";
    for (const uint8_t scale : {uint8_t{2}, uint8_t{3}}) {
        TitleMenu menu;
        menu.gui_scale = scale;
        menu.screen = MenuScreen{MenuScreen::Message{"Wereld starten mislukt", "Ophalen mislukt: " + address}};
        UiDrawList list = test_list_with_font();
        title_menu_draw(menu, list, 1280, 720, 0, 0, TitleDrawClock{});
        size_t inside = 0;
        for (const Fill& f : ui_quad_boxes(list)) {
            EXPECT_GE(f.x, 0) << "scale " << int{scale};
            EXPECT_LE(f.right, 1280) << "scale " << int{scale};
            ++inside;
        }
        EXPECT_GT(inside, address.size()) << "scale " << int{scale};  // the whole address is drawn
    }
}

// A server's description drawn in its own colours, bold included, on at most two lines:
// gold and aqua glyphs show, the third line's red does not.
TEST(TitleDraw, TheServerRowDrawsTheDescriptionInItsColoursOnTwoLines) {
    const std::array<float, 4> gold{1, 0xAA / 255.0f, 0, 1}, aqua{0x55 / 255.0f, 1, 1, 1}, red{1, 0x55 / 255.0f, 0x55 / 255.0f, 1};
    TitleMenu menu;
    menu.servers = {{"Goud", "goud.example"}};
    menu.pings.insert_or_assign(
        "goud.example",
        PingState{PingState::Done{PingResult{SECTION "6" SECTION "lWelkom\n" SECTION "bthuis\n" SECTION "cweg", "26.3", 1, 2, 10, true}}});
    menu.screen = MenuScreen{MenuScreen::Multiplayer{}};
    UiDrawList list = test_list_with_font();
    title_menu_draw(menu, list, 1280, 720, 0, 0, TitleDrawClock{});
    size_t gold_quads = 0, aqua_quads = 0, red_quads = 0;
    for (const Fill& f : ui_quad_boxes(list)) {
        gold_quads += same_colour(f.rgba, gold) ? 1 : 0;
        aqua_quads += same_colour(f.rgba, aqua) ? 1 : 0;
        red_quads += same_colour(f.rgba, red) ? 1 : 0;
    }
    // Bold draws every glyph twice, a pixel apart.
    EXPECT_EQ(gold_quads, 2 * std::string("Welkom").size());
    EXPECT_EQ(aqua_quads, std::string("thuis").size());
    EXPECT_EQ(red_quads, 0u);
}

// The quads of the server list screen's notice line: yellow text between the title and
// the list, inside the window.
size_t notice_glyphs(TitleMenu& menu) {
    menu.screen = MenuScreen{MenuScreen::Multiplayer{}};
    UiDrawList list = test_list_with_font();
    title_menu_draw(menu, list, 1280, 720, 0, 0, TitleDrawClock{});
    size_t n = 0;
    for (const Fill& q : ui_quad_boxes(list)) {
        const bool yellow = q.rgba[0] == 1 && q.rgba[1] == 1 && std::abs(q.rgba[2] - 0x55 / 255.0f) < 1e-4f;
        n += yellow && q.y >= 23 * 3 - 1 && q.bottom <= 33 * 3 && q.x >= 0 && q.right <= 1280 ? 1 : 0;
    }
    return n;
}

// A damaged servers.json: the server list screen says in one line that the file is kept,
// and after the first save under which name it was put aside.
TEST(TitleDraw, ADamagedServerFileIsNamedOnTheServerList) {
    MenuScratchDir dir;
    const std::filesystem::path path = dir.path / "servers.json";
    write_text(path, "[{\"address\":\"a\"},");
    TitleMenu menu = title_menu_new({}, path);
    EXPECT_EQ(menu.servers_notice, "servers.json onleesbaar; het blijft bewaard");
    EXPECT_GT(notice_glyphs(menu), 20u);
    menu.servers.push_back({"nieuw", "nieuw:1"});
    title_menu_save_servers(menu);
    std::string aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        if (entry.path().filename().string().starts_with("servers.json.kapot-")) aside = entry.path().filename().string();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(menu.servers_notice, "Oude lijst bewaard als " + aside);
    EXPECT_GT(notice_glyphs(menu), 20u);

    // A good file shows no notice.
    MenuScratchDir good;
    write_text(good.path / "servers.json", "[]");
    TitleMenu fine = title_menu_new({}, good.path / "servers.json");
    EXPECT_EQ(notice_glyphs(fine), 0u);
}

}  // namespace title_draw_test
}  // namespace
