// The creative inventory inside the game: the inventory key in creative mode, typing
// into the search, picking with the number keys, presses on tabs and slots and
// closing, with the set-slot packets that reach the server over loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/input_routing.h"
#include "client/queued_sends.h"
#include "client/tick_contexts.h"
#include "gamedata/gamedata_tables.h"
#include "hud/creative_screen.h"
#include "hud/world_screens.h"
#include "net/play_send_rig.h"

namespace {
namespace creative_input_test {

using play_send_rig::SenderRig;
using play_send_rig::to_hex;
using Tag = WindowEventTag;

constexpr uint64_t kMs = 1'000'000;
constexpr uint32_t kEsc = 27, kE = 69, kShift = 16, kBackspace = 8, kDigit4 = 52;

WindowEvent down(uint32_t code) { return WindowEvent::plain(Tag::Key, 1, code); }
WindowEvent up(uint32_t code) { return WindowEvent::plain(Tag::Key, 0, code); }
WindowEvent typed(char32_t c) { return WindowEvent::plain(Tag::Char, 0, c); }
WindowEvent plain(Tag tag) { return WindowEvent::plain(tag, 0); }

// Items 0 air, 1 stone, 2 ender_pearl (stacks to 16).
ItemTable creative_input_items() {
    ItemTable items;
    const char* names[][2] = {{"air", "Air"}, {"stone", "Stone"}, {"ender_pearl", "Ender Pearl"}};
    for (auto [name, display] : names) {
        items.by_name[name] = static_cast<uint32_t>(items.entries.size());
        items.entries.push_back(ItemEntry{name, display, std::nullopt});
    }
    return items;
}

constexpr const char* kCreativeInputTable =
    "tab\tbuilding_blocks\tCATEGORY\tTOP\t0\tfalse\ttrue\ttrue\tstone\tx\n"
    "stone\t1\t\t0\t\t\n"
    "ender_pearl\t1\t\t0\t\t\n"
    "tab\tsearch\tSEARCH\tTOP\t6\ttrue\ttrue\ttrue\tstone\tx\n"
    "tab\tinventory\tINVENTORY\tBOTTOM\t6\ttrue\tfalse\tfalse\tstone\tx\n";

// A spawned creative player in an 800 x 600 window: GUI scale 2, 400 x 300 GUI units,
// the creative panel's corner at (102, 82).
struct CreativeRig {
    // The built-in item table gives each item's stack size.
    const GamedataTables* tables_before = gamedata_install(gamedata_init());
    GameFixture f;
    SenderRig rig = SenderRig::make();
    FrameState state;
    GameState& game = f.game;
    uint64_t now = 1000 * kMs;

    CreativeRig() {
        state.game = &game;
        state.width = 800, state.height = 600;
        game.play_sender = rig.handles;
        game.in_game = game.spawned = true;
        game.mouse_grabbed = true;
        game.game_mode = 1;
        game.items = std::make_shared<const ItemTable>(creative_input_items());
        game.gui.creative = creative_screen_new(kCreativeInputTable, *game.items);
    }
    void run(std::vector<WindowEvent> events) {
        state.events = std::move(events);
        ASSERT_TRUE(input_drain_events(state, now));
        input_flush_queued_sends(game, game, block_effects_of(game));
        now += 1000 * kMs;
    }
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const ReceivedPacket& p : rig.sent()) out.push_back(std::to_string(p.id) + ":" + to_hex(p.body));
        return out;
    }
    const CreativeScreen& screen() const { return *game.gui.creative; }
    ~CreativeRig() { gamedata_restore(tables_before); }
};

// The pointer at a point of the panel.
WindowEvent at_panel(float x, float y) { return WindowEvent::floats(Tag::MouseMove, (102 + x) * 2, (82 + y) * 2); }

TEST(CreativeInput, TheInventoryKeyOpensWithoutTypingItsLetterAndEscapeThrowsTheCarriedStack) {
    CreativeRig r;
    r.game.gui.creative->selected_tab = 1;  // search
    r.run({down(kE), typed('e')});
    EXPECT_TRUE(r.game.screens->creative_open);
    EXPECT_FALSE(r.game.mouse_grabbed);
    EXPECT_EQ(r.screen().search_text, "");
    // On the search tab E is a letter, not the closing key.
    r.run({down(kE), typed('e'), typed('a'), typed(U'\x7f'), typed(U'\x9f')});
    EXPECT_TRUE(r.game.screens->creative_open);
    EXPECT_EQ(r.screen().search_text, "ea");
    EXPECT_EQ(r.screen().visible.size(), 1u);  // only the ender pearl holds both
    r.run({down(kBackspace), down(kBackspace), down(kBackspace)});
    EXPECT_EQ(r.screen().search_text, "");
    EXPECT_EQ(r.screen().visible.size(), 2u);
    // The 51st character is not taken.
    std::vector<WindowEvent> fifty_one(51, typed('x'));
    r.run(fifty_one);
    EXPECT_EQ(r.screen().search_text, std::string(50, 'x'));
    EXPECT_TRUE(r.sent().empty());

    r.game.screens->carried = item_stack_of(1, 5);
    r.run({down(kEsc)});
    EXPECT_FALSE(r.game.screens->creative_open);
    EXPECT_TRUE(r.game.mouse_grabbed);
    EXPECT_TRUE(r.game.screens->carried.empty);
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"57:ffff0501" "0000"}));
}

TEST(CreativeInput, NumberKeysTabsAndSlotPressesQueueTheSetSlots) {
    CreativeRig r;
    r.run({down(kE)});
    ASSERT_TRUE(r.game.screens->creative_open);
    // 4 over the pearl (cell 1): a full stack of 16 into hotbar slot 3, inventory slot 39.
    r.run({at_panel(27 + 8, 18 + 8), down(kDigit4)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"57:00271002" "0000"}));
    EXPECT_EQ(r.game.server_hud->inventory[39].count, 16);
    // 4 over nothing and over the tab row sends nothing.
    r.run({at_panel(100, 100), down(kDigit4), at_panel(10, -10), down(kDigit4)});
    EXPECT_TRUE(r.sent().empty());

    // A press on the grid takes the stone (local), one on the hotbar puts it down.
    r.run({at_panel(9 + 8, 18 + 8), plain(Tag::LeftDown), plain(Tag::LeftUp), at_panel(9 + 8, 112 + 8),
           plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"57:00240101" "0000"}));
    EXPECT_TRUE(r.game.screens->carried.empty);
    // Shift on a hotbar slot of a grid tab deletes it.
    r.run({down(kShift), at_panel(54 + 8, 112 + 8), plain(Tag::LeftDown), up(kShift)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"57:002700"}));

    // A press on the search tab selects it and starts an empty search; E closes
    // elsewhere again.
    r.game.gui.creative->search_text = "st";
    r.run({at_panel(170, -20), plain(Tag::LeftDown)});
    EXPECT_EQ(r.screen().selected_tab, 1u);
    EXPECT_EQ(r.screen().search_text, "");
    r.run({at_panel(180, 140), plain(Tag::LeftDown), down(kE)});
    EXPECT_EQ(r.screen().selected_tab, 2u);
    EXPECT_FALSE(r.game.screens->creative_open);
    EXPECT_TRUE(r.sent().empty());
}

}  // namespace creative_input_test
}  // namespace
