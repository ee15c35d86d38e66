/*
 * Drives the mod menu without a window: tests feed characters, keys, scroll steps and clicks to
 * one menu object and read back its fields, the add-on set and the return values. Clicks use fixed
 * points of a 1280 x 720 layout, so moving a panel, card or tab means changing the numbers here.
 * The fixture installs Dutch first, because searches and summaries are matched against translated
 * text. Drawing is checked through the coloured boxes left in the draw list.
 */
#include "addons/modmenu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "addon_test_list.h"
#include "addons/addon_ui.h"
#include "support/put_back.h"
#include "support/ui_quads.h"
#include "ui/own_texts.h"

namespace {
namespace modmenu_test {

class ModMenuDutch : public ::testing::Test {
protected:
    // Declared before put_back_ on purpose: members are destroyed in reverse order, so this
    // pointer still exists while put_back_, whose lambda reads it, is destroyed.
    const LanguageState* previous_ = lang_install_language("nl_nl");
    PutBack<std::function<void()>> put_back_{[this] { lang_restore_language(previous_); }};
};

std::vector<std::string_view> ids_of(const ModMenu& menu) {
    std::vector<std::string_view> ids;
    for (const AddonInfo* info : modmenu_filtered_addons(menu)) ids.push_back(info->id);
    return ids;
}

bool listed(const ModMenu& menu, std::string_view id) {
    const std::vector<std::string_view> ids = ids_of(menu);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A click at a layout point of a 1280 x 720 window.
bool click(ModMenu& menu, float x, float y, AddonSet& set, const ServerRules& rules = {}) {
    return modmenu_handle_click(menu, 1280, 720, x, y, set, rules);
}

TEST_F(ModMenuDutch, TypingFocusesSearchesAndIsLimited) {
    ModMenu menu;
    menu.tab = 3;
    // With the search unfocused, an exclamation mark is ignored, while a letter starts a search
    // and moves from tab 3 to tab 0. Once focused, the same mark is accepted.
    modmenu_input_char(menu, U'!');
    EXPECT_FALSE(menu.search_focused);
    EXPECT_EQ(menu.search, "");
    modmenu_input_char(menu, U'k');
    EXPECT_TRUE(menu.search_focused);
    EXPECT_EQ(menu.tab, 0);
    EXPECT_TRUE(listed(menu, "worldmap"));
    EXPECT_TRUE(listed(menu, "minimap"));  // category Kaart
    EXPECT_FALSE(listed(menu, "zoom"));
    modmenu_input_char(menu, U'!');
    EXPECT_EQ(menu.search, "k!");
    // Control characters are dropped even while the search has focus: 0x7F is delete, and 0x85
    // lies in the second control block.
    modmenu_input_char(menu, 0x7F);
    modmenu_input_char(menu, 0x85);
    EXPECT_EQ(menu.search, "k!");
    // The limit counts characters, not bytes: 39 letters and é make 40 characters but 41 bytes in
    // UTF-8. The b would be the 41st character and is refused.
    menu.search = std::string(39, 'a');
    modmenu_input_char(menu, U'é');
    modmenu_input_char(menu, U'b');
    EXPECT_EQ(menu.search, std::string(39, 'a') + "é");
}

TEST_F(ModMenuDutch, EscapeAndBackspace) {
    ModMenu menu;
    menu.open = true;
    modmenu_input_char(menu, U'z');
    modmenu_input_char(menu, U'ö');
    // Key 8 is backspace and has to remove the whole ö, which takes two bytes in UTF-8. Cutting
    // one byte would leave broken text.
    EXPECT_FALSE(modmenu_handle_key(menu, 8, false));
    EXPECT_EQ(menu.search, "z");
    // Escape works in two steps: with text in the search it clears the text and returns false, and
    // only with an empty search does it return true.
    EXPECT_FALSE(modmenu_handle_key(menu, 27, false));
    EXPECT_EQ(menu.search, "");
    EXPECT_TRUE(modmenu_handle_key(menu, 27, false));
    modmenu_input_char(menu, U'z');
    modmenu_input_char(menu, U'o');
    EXPECT_FALSE(modmenu_handle_key(menu, 8, true));
    EXPECT_EQ(menu.search, "");
    EXPECT_FALSE(modmenu_handle_key(menu, 65, false));
}

TEST_F(ModMenuDutch, ScrollStopsAtTheLastRows) {
    ModMenu menu;
    menu.tab = 3;  // Beeld: 9 entries, 5 rows
    modmenu_scroll(menu, -1);
    EXPECT_EQ(menu.scroll, 0u);
    // Cards stand two to a row. Ten rows with a last scroll position of 4 leave six in view, which
    // is also why the five rows of tab 3 did not scroll.
    menu.tab = 0;  // 20 entries, 10 rows
    for (int i = 0; i < 10; ++i) modmenu_scroll(menu, -1);
    EXPECT_EQ(menu.scroll, 4u);
    modmenu_scroll(menu, 1);
    EXPECT_EQ(menu.scroll, 3u);
    AddonSet set;
    // Tabs are 38 apart from y 144, so this hits the one with index 2. Changing tab must reset the
    // scroll, since the new list may be shorter.
    click(menu, 200, 144 + 38 * 2 + 5, set);
    EXPECT_EQ(menu.tab, 2);
    EXPECT_EQ(menu.scroll, 0u);
}

TEST_F(ModMenuDutch, CardClicksToggleUnlessUnavailableOrBlocked) {
    ModMenu menu;
    menu.open = true;
    AddonSet set = addons_default_set();
    // Cards in catalogue order: minimap at (370, 191), worldmap at (749, 191), ...
    EXPECT_TRUE(click(menu, 400, 200, set));
    // The set is indexed in catalogue order, row * 2 + column: zoom in row 2, left, is 4 and
    // freelook in row 3, left, is 6. A click returns true when it changed the set.
    EXPECT_FALSE(addons_is_enabled(set, 0));
    // The gear of minimap asks for its page and closes the menu.
    menu.open = true;
    EXPECT_FALSE(click(menu, 370 + 290, 191 + 20, set));
    EXPECT_EQ(menu.settings_requested, 0);
    EXPECT_FALSE(menu.open);
    // Zoom (row 2, left) blocked by the server: nothing changes.
    const ServerRules rules = server_rules_disabled_set({"zoom"});
    EXPECT_FALSE(click(menu, 400, 191 + 2 * 68 + 10, set, rules));
    EXPECT_TRUE(addons_is_enabled(set, 4));
    // Freelook (row 3, left) is allowed.
    EXPECT_TRUE(click(menu, 400, 191 + 3 * 68 + 10, set, rules));
    EXPECT_FALSE(addons_is_enabled(set, 6));
    // Profiles (the eighteenth) after scrolling to the end: unavailable, ignored.
    for (int i = 0; i < 4; ++i) modmenu_scroll(menu, -1);
    // The eighteenth entry has index 17, so row 8 on the right. Scrolled down by 4 it appears in
    // row 4, at y 191 + 4 * 68.
    const AddonSet before = set;
    EXPECT_FALSE(click(menu, 749 + 10, 191 + 4 * 68 + 10, set));
    EXPECT_EQ(set.enabled, before.enabled);
}

TEST_F(ModMenuDutch, ServerBoxCloseButtonAndOutside) {
    ModMenu menu;
    AddonSet set;
    menu.open = true;
    click(menu, 200, 600, set);
    EXPECT_TRUE(menu.rules_requested);
    EXPECT_FALSE(menu.open);
    menu.open = true;
    click(menu, 1100, 90, set);
    EXPECT_FALSE(menu.open);
    menu.open = true;
    click(menu, 500, 90, set);
    EXPECT_TRUE(menu.search_focused);
    EXPECT_TRUE(menu.open);
    // A click beside the panel closes the menu and also takes the focus the previous click gave to
    // the search.
    click(menu, 100, 300, set);
    EXPECT_FALSE(menu.open);
    EXPECT_FALSE(menu.search_focused);
}

TEST_F(ModMenuDutch, SummaryCountsActiveAddons) {
    EXPECT_EQ(modmenu_summary(addons_default_set(), {}), "9 van 20 aan");
    // Blocking zoom and hits, both on by default, takes 9 down to 7. The third name changes
    // nothing in the count.
    EXPECT_EQ(modmenu_summary(addons_default_set(), server_rules_disabled_set({"zoom", "hits", "iets"})),
              "7 van 20 aan");
}

TEST_F(ModMenuDutch, DrawingShowsThePanelCardsAndScrollBar) {
    UiDrawList list = addon_test_list();
    ModMenu menu;
    menu.open = true;
    modmenu_draw(menu, list, 1280, 720, 0, 0, addons_default_set(), {}, "mc.example.net");
    ASSERT_EQ(list.markers.size(), 1u);
    const std::vector<UiQuadBox> boxes = ui_quad_boxes(list);
    const UiColor fill = addon_ui_colour(0xFF15171C);
    // True if some box of this colour covers the point, even when another box is drawn over it.
    // Colours are compared within 1e-3 because they are floats.
    const auto has = [&](float x, float y, UiColor c) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const UiQuadBox& b) {
            return b.x <= x && b.right >= x && b.y <= y && b.bottom >= y && std::abs(b.rgba[0] - c.r) < 1e-3f &&
                   std::abs(b.rgba[1] - c.g) < 1e-3f && std::abs(b.rgba[2] - c.b) < 1e-3f;
        });
    };
    EXPECT_TRUE(has(700, 400, fill));
    // Cards start at x 370, so 370.5 lies half a unit inside the left edge, on the border and not
    // on the card's fill.
    EXPECT_TRUE(has(370.5f, 220, addon_ui_colour(0xFF23262E)));  // a card's border
    EXPECT_TRUE(has(1128, 200, addon_ui_colour(0xFF2E323B)));    // the scroll thumb
}

}  // namespace modmenu_test
}  // namespace
