// The recipe book inside the game: the server's recipe news kept for the book, its
// button and panel on the inventory screen, and the settings and place-recipe packets
// as they reach the server over loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/container_apply.h"
#include "client/frame_loop.h"
#include "client/game_drain.h"
#include "client/game_fixture.h"
#include "client/input_routing.h"
#include "client/queued_sends.h"
#include "net/play_send_rig.h"

namespace {

using play_send_rig::SenderRig;
using play_send_rig::to_hex;
using Tag = WindowEventTag;

constexpr uint64_t kMs = 1'000'000;
constexpr uint32_t kBackspace = 8, kEsc = 27, kE = 69;
constexpr uint32_t kDirt = 2;

WindowEvent down(uint32_t code) { return WindowEvent::plain(Tag::Key, 1, code); }
WindowEvent typed(char32_t c) { return WindowEvent::plain(Tag::Char, 0, static_cast<uint32_t>(c)); }
WindowEvent plain(Tag tag) { return WindowEvent::plain(tag, 0); }
// The pointer at a point in GUI pixels of the 800 x 600 window (GUI scale 2).
WindowEvent at(float x, float y) { return WindowEvent::floats(Tag::MouseMove, x * 2, y * 2); }

SlotDisplay item(int32_t id) { return SlotDisplay{SlotDisplay::Item{id}}; }

// A 1 x 1 recipe of category 2 making item 3 from one dirt.
RecipeBookEntry dirt_recipe(int32_t id) {
    RecipeDisplay::Shaped shaped;
    shaped.width = 1, shaped.height = 1;
    shaped.ingredients = {item(kDirt)};
    shaped.result = item(3);
    RecipeBookEntry entry;
    entry.display_id = id;
    entry.display.value = std::move(shaped);
    entry.category = 2;
    entry.ingredients = std::vector<IdSet>{IdSet{IdSet::Ids{{static_cast<int32_t>(kDirt)}}}};
    return entry;
}

struct BookRig {
    GameFixture f;
    SenderRig rig = SenderRig::make();
    FrameState state;
    GameState& game = f.game;
    uint64_t now = 1000 * kMs;

    BookRig() {
        state.game = &game;
        state.width = 800, state.height = 600;
        game.play_sender = rig.handles;
        game.in_game = game.spawned = true;
        RecipeAdditions additions;
        additions.entries.emplace_back(dirt_recipe(7), 0);
        additions.entries.emplace_back(dirt_recipe(300), 0);
        message(GameMessage::RecipesAdded{std::move(additions)});
    }
    void run(std::vector<WindowEvent> events) {
        state.events = std::move(events);
        ASSERT_TRUE(input_drain_events(state, now));
        input_flush_queued_sends(game);
        now += 1000 * kMs;
    }
    void message(GameMessage::Value value) { apply_game_message(game, GameMessage{std::move(value)}); }
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const ReceivedPacket& p : rig.sent()) out.push_back(std::to_string(p.id) + ":" + to_hex(p.body));
        return out;
    }
};

// The book's panel corner in the 400 x 300 GUI, and its first two recipe slots.
constexpr float kBookX = 40, kBookY = 67;
WindowEvent over_recipe(size_t i) { return at(kBookX + 11 + 25 * float(i) + 12, kBookY + 31 + 12); }

TEST(RecipeBookInput, ServerNewsFillsTheBook) {
    BookRig r;
    EXPECT_EQ(r.game.gui.recipe_book.recipes.size(), 2u);
    r.message(GameMessage::RecipesRemoved{{7, 8}});
    EXPECT_EQ(r.game.gui.recipe_book.recipes.size(), 1u);
    r.message(GameMessage::ItemTags{{{"planks", {4, 5}}}});
    EXPECT_EQ(r.game.gui.item_tags.at("planks"), (std::vector<int32_t>{4, 5}));
    container_open_player_inventory(r.game);
    GameMessage::RecipeBookSettings settings;
    settings.flags[0] = true;
    settings.flags[3] = true;
    r.message(settings);
    EXPECT_TRUE(r.game.gui.container->recipe_book_open);
    EXPECT_TRUE(recipe_book_filtering(r.game.gui.recipe_book, RecipeBookType::Furnace));
    r.message(GameMessage::GhostRecipe{RecipeDisplay{}, 0});
    EXPECT_TRUE(r.game.gui.recipe_book_ui.ghost);
    EXPECT_EQ(r.game.gui.recipe_book_ui.ghost_container, 0);
}

TEST(RecipeBookInput, ButtonFilterAndRecipesReachTheServer) {
    BookRig r;
    container_open_player_inventory(r.game);
    // The inventory's panel sits at (112, 67); its book button 104 right, 22 above the middle.
    r.run({at(112 + 104 + 5, 150 - 22 + 5), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"47:000100"}));
    EXPECT_TRUE(r.game.gui.container->recipe_book_open);

    // An uncraftable recipe is asked for once; the second press sends nothing.
    r.run({over_recipe(0), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"39:000700"}));
    r.run({over_recipe(0), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_TRUE(r.sent().empty());
    r.run({over_recipe(1), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"39:00ac0200"}));

    // With dirt in the inventory the recipe can be made: Shift asks for all of it.
    r.game.gui.container->slots[20] = item_stack_of(kDirt, 3);
    r.game.input.shift_held = true;
    r.run({over_recipe(0), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"39:000701"}));
    r.game.input.shift_held = false;

    // The filter button tells the server the new flag.
    r.run({at(kBookX + 115, kBookY + 15), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"47:000101"}));

    // A ghost stays until the player presses on the crafting grid.
    r.message(GameMessage::GhostRecipe{RecipeDisplay{}, 0});
    const float left = 189, top = 67;  // the inventory's panel beside the open book
    r.run({at(left + 120, top + 24), plain(Tag::LeftDown), plain(Tag::LeftUp)});  // grid slot 2
    EXPECT_FALSE(r.game.gui.recipe_book_ui.ghost);
    EXPECT_FALSE(r.game.gui.recipe_book_ui.last_placed);
    r.sent();

    // The button moved with the panel; pressing it again closes the book.
    r.run({at(left + 104 + 5, 150 - 22 + 5), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"47:000001"}));
    EXPECT_FALSE(r.game.gui.container->recipe_book_open);
}

TEST(RecipeBookInput, SearchTakesTheKeysUntilEscape) {
    BookRig r;
    r.game.gui.recipe_book.settings[0][0] = true;
    container_open_player_inventory(r.game);
    r.run({at(kBookX + 30, kBookY + 20), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    ASSERT_TRUE(r.game.gui.recipe_book_ui.search_focused);
    // E is typed, not a close; Backspace takes the last letter.
    r.run({down(kE), typed(U'e'), typed(U'r'), typed(U'\x01'), down(kBackspace), typed(U'd')});
    EXPECT_EQ(r.game.gui.recipe_book_ui.search_text, "ed");
    EXPECT_TRUE(r.game.gui.container);
    r.run({down(kEsc)});
    EXPECT_FALSE(r.game.gui.container);
    EXPECT_FALSE(r.game.gui.recipe_book_ui.search_focused);
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"19:00"}));
}

TEST(RecipeBookInput, ANarrowWindowGivesTheBookEveryPress) {
    BookRig r;
    r.state.width = 700;  // 350 GUI pixels: the book covers the container
    r.game.gui.recipe_book.settings[0][0] = true;
    container_open_player_inventory(r.game);
    r.game.gui.container->slots[9] = item_stack_of(kDirt, 3);
    // The inventory's slot 9 peeks out left of the book (which starts at x 101); a press
    // there is eaten all the same.
    const float left = 87, top = 67;
    r.run({at(left + 8 + 3, top + 84 + 8), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_TRUE(r.sent().empty());
    EXPECT_TRUE(r.game.gui.carried.empty);
    EXPECT_EQ(r.game.gui.container->slots[9].count, 3);
}

}  // namespace
