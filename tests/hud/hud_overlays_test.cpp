/*
 * Checks the overlays that gui_draw puts over the HUD: boss bars, the sidebar, the player list and
 * the game mode switcher. Tests fill in server, state or screens on an Overlays fixture, draw one
 * frame at the clock's origin and look for quads by sprite name. Plain rectangles share the name
 * "fill", so those are told apart by their alpha. The switcher's mouse handling is tested directly
 * on a GuiState, where the order of the hover calls is what counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "hud/gui_draw.h"
#include "hud/hud_overlays.h"
#include "hud/hud_test_support.h"

namespace {

// Adds the overlays' sprites to the common test set. Their sizes matter, since expected places
// follow from them: a bar of 182 centred on 240 starts at 240 - 91 = 149.
std::vector<GuiSprite> overlay_sprites() {
    std::vector<GuiSprite> sprites = hud_test_sprites();
    for (const char* bar : {"pink", "blue", "red", "green", "yellow", "purple", "white", "notched_6", "notched_10",
                            "notched_12", "notched_20"}) {
        sprites.push_back(test_sprite(std::string("boss_bar/") + bar + "_background", 182, 5));
        sprites.push_back(test_sprite(std::string("boss_bar/") + bar + "_progress", 182, 5));
    }
    for (const char* ping : {"ping_unknown", "ping_1", "ping_2", "ping_3", "ping_4", "ping_5"})
        sprites.push_back(test_sprite(std::string("icon/") + ping, 10, 8));
    sprites.push_back(test_sprite("container/gamemode_switcher", 125, 75));
    sprites.push_back(test_sprite("gamemode_switcher/slot", 26, 26));
    sprites.push_back(test_sprite("gamemode_switcher/selection", 26, 26));
    return sprites;
}

// 960 x 540 pixels are 480 x 270 GUI units at scale 2; 1280 x 720 are 427 x 240 at 3.
struct Overlays : HudFixture {
    Overlays() {
        // Replaces the list outright, so the font and the icon atlas must be given to the new one
        // afterwards; without them there would be no text to measure.
        list = test_list(overlay_sprites());
        ui_set_bitmap_font(list, test_font_data());
        give_icon_atlas(list);
    }
    std::vector<NamedQuad> draw(uint32_t width = 960, uint32_t height = 540) {
        gui_draw(state, server, screens, list, items, width, height, state.gui_clock_origin);
        return named_quads(list);
    }
    // Rounds up each text by itself. The sidebar test adds three such widths, which can differ
    // from rounding the joined text once.
    float width(const std::string& text) { return std::ceil(hud_text_width(list, text)); }
};

// Both progress fields get the same value, so the width drawn depends on that one number.
BossBarView bar(float progress, int32_t color = 0, int32_t overlay = 0) {
    return {"Baas", progress, progress, color, overlay, 0};
}

std::vector<float> tops(const std::vector<NamedQuad>& quads, std::string_view name, float k) {
    std::vector<float> out;
    for (const NamedQuad& q : quads_named(quads, name)) out.push_back(q.top / k);
    return out;
}

TEST(BossBarsDraw, BarsStackDownToAThirdOfTheScreen) {
    Overlays o;
    o.server.boss_bars.assign(6, bar(0.5f));
    // Bars start at 12 and step by 19 until the next would reach a third of the height. With 270
    // units the limit is 90, so 88 is the last; with 240 it is 80, so 69 is.
    EXPECT_EQ(tops(o.draw(), "boss_bar/pink_background", 2), (std::vector<float>{12, 31, 50, 69, 88}));
    EXPECT_EQ(tops(o.draw(1280, 720), "boss_bar/pink_background", 3), (std::vector<float>{12, 31, 50, 69}));
    // The count depends on the screen and not on what the server sends: 10,000 bars still draw
    // five.
    o.server.boss_bars.assign(10'000, bar(0.5f));
    EXPECT_EQ(quads_named(o.draw(), "boss_bar/pink_background").size(), 5u);
}

TEST(BossBarsDraw, ProgressColumnsColoursAndNotches) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // progress -> columns of the progress layer (0: no layer drawn)
    const std::vector<std::pair<float, float>> cases = {{0.5f, 91},   {0.001f, 1}, {0.0f, 0}, {1.0f, 182},
                                                        {-1.0f, 0},   {nan, 0},    {inf, 182}};
    for (const auto& [progress, columns] : cases) {
        Overlays o;
        o.server.boss_bars = {bar(progress)};
        const std::vector<NamedQuad> drawn = quads_named(o.draw(), "boss_bar/pink_progress");
        if (columns == 0) {
            EXPECT_TRUE(drawn.empty()) << progress;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << progress;
        EXPECT_EQ((drawn[0].right - drawn[0].left) / 2, columns) << progress;
        EXPECT_EQ(drawn[0].left / 2, 240 - 91);
    }
    Overlays o;
    // Numbers out of range go to the nearest end of their list: colour 99 becomes white, the last,
    // and -4 pink, the first; notches 9 become notched_20. The 2 is valid and means notched_10.
    o.server.boss_bars = {bar(0.5f, 99, 9), bar(0.5f, -4, 2)};
    const std::vector<NamedQuad> quads = o.draw();
    EXPECT_EQ(tops(quads, "boss_bar/white_background", 2), (std::vector<float>{12}));
    EXPECT_EQ(tops(quads, "boss_bar/notched_20_progress", 2), (std::vector<float>{12}));
    EXPECT_EQ(tops(quads, "boss_bar/pink_background", 2), (std::vector<float>{31}));
    EXPECT_EQ(tops(quads, "boss_bar/notched_10_background", 2), (std::vector<float>{31}));
}

TEST(BossBarsDraw, TheDragonsTrailIsTranslucentAndItsCrystalsLineViolet) {
    Overlays o;
    o.server.boss_bars = {bar(0.5f)};
    o.state.dragon_bar = DragonBarView{true, 0.7f, "Kristallen 2/4", false};
    std::vector<NamedQuad> quads = o.draw();
    const std::vector<NamedQuad> trail = quads_named(quads, "boss_bar/white_progress");
    ASSERT_EQ(trail.size(), 1u);
    // The trail covers only the part between the bar's 0.5 and its own 0.7: from column 91 to
    // column 127, as 0.7 x 182 = 127.4.
    EXPECT_EQ(std::make_pair(trail[0].left / 2, trail[0].right / 2), std::make_pair(240.0f - 91 + 91, 240.0f - 91 + 127));
    EXPECT_FLOAT_EQ(trail[0].color.a, 0.75f);
    // The line's glyphs (and their shadows) below the bar at y 19.
    const auto line_colours = [](const std::vector<NamedQuad>& all) {
        std::vector<std::array<float, 3>> out;
        for (const NamedQuad& q : all)
            if (q.name.empty() && q.top >= 19 * 2 && q.top < 27 * 2) out.push_back({q.color.r, q.color.g, q.color.b});
        return out;
    };
    const std::vector<std::array<float, 3>> violet = line_colours(quads);
    ASSERT_FALSE(violet.empty());
    EXPECT_NE(std::find(violet.begin(), violet.end(), std::array<float, 3>{0.85f, 0.62f, 1.0f}), violet.end());
    // The same line with the last field set turns from violet to grey.
    o.state.dragon_bar = DragonBarView{true, 0.7f, "Kristallen 0/4", true};
    const std::vector<std::array<float, 3>> grey = line_colours(o.draw());
    EXPECT_NE(std::find(grey.begin(), grey.end(), std::array<float, 3>{0.6f, 0.6f, 0.65f}), grey.end());
}

// Picks rectangles by alpha with a small tolerance for float rounding. In these tests 0.4 is the
// sidebar's title, 0.3 its body, 0.125 a player's row and 0.5 a shade of the player list.
std::vector<NamedQuad> fills(const std::vector<NamedQuad>& quads, float alpha) {
    std::vector<NamedQuad> out;
    for (const NamedQuad& q : quads_named(quads, "fill"))
        if (std::abs(q.color.a - alpha) < 0.001f) out.push_back(q);
    return out;
}

TEST(SidebarDraw, FifteenLinesSitBetween45And180OnTheRightEdge) {
    Overlays o;
    Sidebar sidebar{"Punten", {}};
    for (int i = 0; i < 15; ++i) sidebar.lines.push_back({"speler" + std::to_string(i), std::to_string(100 - i)});
    sidebar.lines[3].name = "een heel lange naam";
    o.server.sidebar = sidebar;
    const std::vector<NamedQuad> quads = o.draw();
    const float mw = o.width("een heel lange naam") + o.width(": ") + o.width("97");
    // The text ends 3 units before the right edge at 480, and the background reaches 2 further on
    // both sides: from left - 2 to 479.
    const float left = 480 - mw - 3;
    const std::vector<NamedQuad> title = fills(quads, 0.4f), body = fills(quads, 0.3f);
    ASSERT_EQ(title.size(), 1u);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(std::vector<float>({title[0].left / 2, title[0].top / 2, title[0].right / 2, title[0].bottom / 2}),
              std::vector<float>({left - 2, 35, 479, 44}));
    // Fifteen lines of 9 are 135 high. The bottom lies a third of that below the middle, 135 + 45
    // = 180, which puts the first line at 45 and the body's top one unit above it.
    EXPECT_EQ(std::vector<float>({body[0].left / 2, body[0].top / 2, body[0].right / 2, body[0].bottom / 2}),
              std::vector<float>({left - 2, 44, 479, 180}));

    o.server.sidebar.reset();
    EXPECT_TRUE(fills(o.draw(), 0.3f).empty());
}

// The white row backgrounds of the player list, as (left, top) in GUI units.
std::vector<std::pair<float, float>> player_rows(const std::vector<NamedQuad>& quads) {
    std::vector<std::pair<float, float>> out;
    for (const NamedQuad& q : fills(quads, 0.125f)) out.emplace_back(q.left / 2, q.top / 2);
    return out;
}

TEST(PlayerListDraw, ColumnsRowsAndTheEightyFirstPlayer) {
    struct Case {
        size_t players;
        size_t columns, rows;
    };
    // Columns are added until no more than 20 rows are needed: 21 players make two columns of 11,
    // 25 make two of 13. At 80 the four columns are full, and the 81st player is left out.
    for (const Case c : {Case{1, 1, 1}, Case{20, 1, 20}, Case{21, 2, 11}, Case{25, 2, 13}, Case{80, 4, 20},
                         Case{81, 4, 20}}) {
        Overlays o;
        o.screens.player_list_shown = true;
        for (size_t i = 0; i < c.players; ++i) o.server.player_list.push_back({"p" + std::to_string(i), 0, false});
        const std::vector<std::pair<float, float>> rows = player_rows(o.draw());
        // Distinct left edges count the columns and distinct tops the rows, whatever order the
        // rows are drawn in.
        std::set<float> xs, ys;
        for (const auto& [x, y] : rows) xs.insert(x), ys.insert(y);
        EXPECT_EQ(rows.size(), std::min<size_t>(c.players, 80)) << c.players;
        EXPECT_EQ(xs.size(), c.columns) << c.players;
        EXPECT_EQ(ys.size(), c.rows) << c.players;
        EXPECT_EQ(*ys.begin(), 10) << c.players;  // no header: the body starts at 10
    }
}

TEST(PlayerListDraw, HeaderFooterPingsAndWhatHidesIt) {
    Overlays o;
    o.screens.player_list_shown = true;
    // A latency of 150 is the first that loses a bar, and a negative one has no known ping.
    o.server.player_list = {{"alex", 150, false}, {"zoe", -1, true}};
    o.server.player_list_header = "A\nB";
    o.server.player_list_footer = "voet";
    std::vector<NamedQuad> quads = o.draw();
    const std::vector<std::pair<float, float>> rows = player_rows(quads);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].second, 10 + 18 + 1);  // two header lines, then the body
    EXPECT_EQ(quads_named(quads, "icon/ping_4").size(), 1u);
    EXPECT_EQ(quads_named(quads, "icon/ping_unknown").size(), 1u);
    // Header, body and footer shades: the footer starts under the two rows.
    const std::vector<NamedQuad> shades = fills(quads, 0.5f);
    ASSERT_EQ(shades.size(), 3u);
    // Shades start one unit above their text: 9 for the header at 10, and 10 + 18 = 28 for the
    // body at 29. The footer's starts at 29 + 2 x 9 = 47.
    EXPECT_EQ(shades[0].top / 2, 9);
    EXPECT_EQ(shades[1].top / 2, 28);
    EXPECT_EQ(shades[2].top / 2, 29 + 18);

    // One reason to hide the list per round, on a fresh fixture, so that no reason can cover for
    // another.
    for (int screen = 0; screen < 3; ++screen) {
        Overlays hidden;
        hidden.server.player_list = o.server.player_list;
        hidden.screens.player_list_shown = true;
        if (screen == 0) hidden.state.menu_open = true;
        if (screen == 1) hidden.screens.creative_open = true;
        if (screen == 2) hidden.screens.player_list_shown = false;
        EXPECT_TRUE(player_rows(hidden.draw()).empty()) << screen;
    }

    // Tests both sides of each limit at 150, 300, 600 and 1000: the limit itself already belongs
    // to the worse ping.
    const std::vector<std::pair<int32_t, std::string>> pings = {
        {-1, "icon/ping_unknown"}, {0, "icon/ping_5"},    {149, "icon/ping_5"}, {150, "icon/ping_4"},
        {299, "icon/ping_4"},      {300, "icon/ping_3"},  {599, "icon/ping_3"}, {600, "icon/ping_2"},
        {999, "icon/ping_2"},      {1000, "icon/ping_1"}, {INT32_MAX, "icon/ping_1"}};
    for (const auto& [latency, sprite] : pings) EXPECT_EQ(player_list_ping_sprite(latency), sprite) << latency;
}

// A megabyte header wraps to thousands of lines: only those on the frame are drawn, and
// the body below them is not drawn at all.
TEST(PlayerListDraw, AMegabyteHeaderDrawsOnlyWhatTheFrameHolds) {
    Overlays o;
    o.screens.player_list_shown = true;
    o.server.player_list = {{"alex", 5, false}};
    std::string header;
    // Each word with its number and spaces takes about 12 bytes, so this makes some 1.2 million.
    for (int i = 0; i < 100'000; ++i) header += "woord " + std::to_string(i) + " ";
    o.server.player_list_header = header;
    // Calls gui_draw directly because only the size of the list is needed here. Dividing the
    // floats by kUiQuadFloats gives the number of quads.
    gui_draw(o.state, o.server, o.screens, o.list, o.items, 960, 540, o.state.gui_clock_origin);
    EXPECT_LT(o.list.vertices.size() / kUiQuadFloats, 20'000u);
    // With a short header the row is back, so the long one leaves nothing behind in the list.
    o.server.player_list_header = "kop";
    EXPECT_EQ(player_rows(o.draw()).size(), 1u);
}

TEST(GamemodeSwitcher, DrawsTheHoveredModeAndItsSlots) {
    Overlays o;
    // Gives one of the switcher's icons an item to resolve to; the others find nothing, and their
    // slots must still be drawn.
    o.items.by_name["iron_sword"] = 1;
    o.state.switcher_open = true;
    o.state.switcher_selection = 2;
    const std::vector<NamedQuad> quads = o.draw();
    const std::vector<NamedQuad> panel = quads_named(quads, "container/gamemode_switcher");
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(std::make_pair(panel[0].left / 2, panel[0].top / 2), std::make_pair(240.0f - 62, 135.0f - 58));
    EXPECT_EQ(tops(quads, "gamemode_switcher/slot", 2), (std::vector<float>{104, 104, 104, 104}));
    const std::vector<NamedQuad> selection = quads_named(quads, "gamemode_switcher/selection");
    ASSERT_EQ(selection.size(), 1u);
    // Slots start at 240 - 59 = 181 and are 31 apart, so mode 2 is at 181 + 62 = 243.
    EXPECT_EQ(selection[0].left / 2, 240 - 59 + 62);
    size_t icons = 0;
    for (const NamedQuad& q : quads) icons += q.kind == float(UiVertexKind::Icon) ? 1 : 0;
    EXPECT_EQ(icons, 1u);  // only the sword has an item in this table

    o.state.switcher_open = false;
    EXPECT_TRUE(quads_named(o.draw(), "gamemode_switcher/slot").empty());
}

TEST(GamemodeSwitcher, TheFirstMousePositionNeverSelects) {
    GuiState state = gui_state_new(0);
    state.switcher_open = true;
    state.switcher_selection = 1;
    // Slot l spans x 181 + 31l .. +26 and y 104 .. 130 on a 480 x 270 frame.
    gamemode_switcher_hover(state, 480, 270, 243 + 5, 110);  // resting over slot 2 as it opens
    EXPECT_EQ(state.switcher_selection, 1);
    EXPECT_EQ(state.switcher_hover.state, 1u);
    gamemode_switcher_hover(state, 480, 270, 243 + 5, 110);  // the same position again
    EXPECT_EQ(state.switcher_selection, 1);
    struct Move {
        float x, y;
        uint8_t hovered;
    };
    // A slot includes its left and top edge: 181, 104 selects 0. Outside a slot the last choice
    // stays: x 207 lies in the gap after slot 0, and y 130 and 103.9 lie just below and above the
    // row, so those moves keep 0 and 3.
    for (const Move m : {Move{243 + 6, 110, 2}, Move{181, 104, 0}, Move{181 + 26, 104, 0}, Move{274 + 25, 129.5f, 3},
                         Move{212, 130, 3}, Move{212, 103.9f, 3}, Move{212, 120, 1}}) {
        gamemode_switcher_hover(state, 480, 270, m.x, m.y);
        EXPECT_EQ(state.switcher_selection, m.hovered) << m.x << "," << m.y;
    }
    // The recorded position is still the first one, not the latest move.
    EXPECT_EQ(std::make_pair(state.switcher_hover.seen_x, state.switcher_hover.seen_y), std::make_pair(248.0f, 110.0f));
    state.switcher_open = false;
    // The point lies over slot 0, but a closed switcher ignores the mouse and the choice stays at
    // 1.
    gamemode_switcher_hover(state, 480, 270, 181, 110);
    EXPECT_EQ(state.switcher_selection, 1);
}

}  // namespace
