// The container screens inside the game: the server's open, content and close
// messages, the inventory key, and presses, drags and keys over the slots as the
// click and close packets reach the server over loopback; and the recipe book beside
// the inventory, whose settings and place requests go the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/container_apply.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/game_drain.h"
#include "client/input_routing.h"
#include "client/queued_sends.h"
#include "client/session_contexts.h"
#include "client/tick_contexts.h"
#include "net/play_send_rig.h"
#include "hud/world_screens.h"

namespace {
namespace container_input_test {

using play_send_rig::SenderRig;
using play_send_rig::to_hex;
using Tag = WindowEventTag;

constexpr uint64_t kMs = 1'000'000;
constexpr uint32_t kBackspace = 8, kEsc = 27, kE = 69, kQ = 81, kDigit2 = 50, kW = 87;
constexpr uint32_t kDirt = 2;

WindowEvent down(uint32_t code) { return WindowEvent::plain(Tag::Key, 1, code); }
WindowEvent plain(Tag tag) { return WindowEvent::plain(tag, 0); }

// A spawned survival player in an 800 x 600 window (GUI scale 2, 400 x 300 GUI pixels).
struct ScreenRig {
    GameFixture f;
    SenderRig rig = SenderRig::make();
    FrameState state;
    GameState& game = f.game;
    uint64_t now = 1000 * kMs;

    ScreenRig() {
        state.game = &game;
        state.width = 800, state.height = 600;
        game.play_sender = rig.handles;
        game.in_game = game.spawned = true;
        game.mouse_grabbed = true;
    }
    // The frame's events, then what the frame queued goes out.
    void run(std::vector<WindowEvent> events) {
        state.events = std::move(events);
        ASSERT_TRUE(input_drain_events(state, now));
        input_flush_queued_sends(game, game, block_effects_of(game));
        now += 1000 * kMs;
    }
    void message(GameMessage value) { apply_game_message(game, std::move(value)); }
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const ReceivedPacket& p : rig.sent()) out.push_back(std::to_string(p.id) + ":" + to_hex(p.body));
        return out;
    }
};

// The pointer over a slot of a three-row chest, whose panel's corner lies at (112, 66).
WindowEvent over_chest_slot(size_t slot) {
    const float x = 112 + 8 + 18 * static_cast<float>(slot % 9) + 8;
    const float y = 66 + 18 + 18 * static_cast<float>(slot / 9) + 8;
    return WindowEvent::floats(Tag::MouseMove, x * 2, y * 2);
}

TEST(ContainerInput, ChestClicksDragsKeysAndCloseReachTheServer) {
    ScreenRig r;
    r.game.gui.chat.open = true;
    r.game.input.held_keys[kW] = true;
    r.message(GameMessage::OpenContainer{3, 2, "Kist"});
    ASSERT_TRUE(r.game.screens->container.has_value());
    EXPECT_FALSE(r.game.gui.chat.open);
    EXPECT_FALSE(r.game.input.held_keys[kW]);
    EXPECT_FALSE(r.game.mouse_grabbed);
    std::vector<ItemStack> items(63);
    items[0] = item_stack_of(kDirt, 10);
    r.message(GameMessage::ContainerContent{3, 5, items, ItemStack{}});

    // Picking up the ten: slot 0 empties, the ten are carried.
    r.run({over_chest_slot(0), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"18:0305000000000100000001020a0000"}));

    // Spread over slots 1, 2 and 3: start, three slots, end with the three changes.
    r.run({over_chest_slot(1), plain(Tag::LeftDown), over_chest_slot(2), over_chest_slot(3), plain(Tag::LeftUp)});
    const std::string carried10 = "01020a0000", carried1 = "0102010000", three = "0102030000";
    EXPECT_EQ(r.sent(), (std::vector<std::string>{
                            "18:0305fc19000500" + carried10, "18:03050001010500" + carried10,
                            "18:03050002010500" + carried10, "18:03050003010500" + carried10,
                            "18:0305fc19020503" "0001" + three + "0002" + three + "0003" + three + carried1}));
    EXPECT_EQ(r.game.screens->carried.count, 1);

    // Thrown out of the panel.
    r.run({WindowEvent::floats(Tag::MouseMove, 10, 10), plain(Tag::LeftDown)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"18:0305fc1900000000"}));
    EXPECT_TRUE(r.game.screens->carried.empty);

    // Key 2 swaps slot 1 with hotbar slot 1; the inventory follows at once.
    r.run({over_chest_slot(1), down(kDigit2)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"18:030500010102020001000037" + three + "00"}));
    EXPECT_EQ(r.game.server_hud->inventory[37].count, 3);
    r.run({over_chest_slot(2), down(kQ)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"18:03050002000401" "0002" "0102020000" "00"}));

    // A close for another window changes nothing; E closes and tells the server.
    r.message(GameMessage::CloseContainer{4});
    EXPECT_TRUE(r.game.screens->container.has_value());
    r.run({down(kE)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"19:03"}));
    EXPECT_FALSE(r.game.screens->container.has_value());
    EXPECT_TRUE(r.game.mouse_grabbed);
}

TEST(ContainerInput, InventoryKeyUnsupportedMenusBooksAndServerClose) {
    ScreenRig r;
    r.run({down(kE)});
    ASSERT_TRUE(r.game.screens->container.has_value());
    EXPECT_EQ(r.game.screens->container->menu_type, -1);
    EXPECT_FALSE(r.game.mouse_grabbed);
    r.run({down(kEsc)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"19:00"}));
    EXPECT_FALSE(r.game.screens->container.has_value());

    // Spectators open nothing.
    r.game.game_mode = 3;
    r.run({down(kE)});
    EXPECT_FALSE(r.game.screens->container.has_value());

    for (int32_t type : {25, -2}) {
        r.message(GameMessage::OpenContainer{5, type, "?"});
        EXPECT_FALSE(r.game.screens->container.has_value());
        EXPECT_EQ(r.sent(), (std::vector<std::string>{"19:05"}));
        EXPECT_EQ(r.f.log.back(), "Venster van soort " + std::to_string(type) + " wordt nog niet ondersteund");
    }

    // E leaves a book open; Escape closes it without a packet, the client opened it.
    r.message(GameMessage::OpenBook{0});
    r.run({down(kE)});
    EXPECT_TRUE(r.game.screens->container.has_value());
    r.run({down(kEsc)});
    EXPECT_FALSE(r.game.screens->container.has_value());
    EXPECT_TRUE(r.sent().empty());

    // The server's close drops the screen and the carried stack and grabs the pointer.
    r.message(GameMessage::OpenContainer{6, 14, "Oven"});
    r.message(GameMessage::CursorItem{item_stack_of(kDirt, 1)});
    r.message(GameMessage::ContainerProperty{6, 0, 100});
    EXPECT_EQ(r.game.screens->container->data[0], 100);
    r.message(GameMessage::CloseContainer{6});
    EXPECT_FALSE(r.game.screens->container.has_value());
    EXPECT_TRUE(r.game.screens->carried.empty);
    EXPECT_TRUE(r.game.mouse_grabbed);
    EXPECT_TRUE(r.sent().empty());
}

// The pointer at a point of the open screen's panel (GUI pixels from its corner).
WindowEvent over_panel(const GameState& game, float x, float y) {
    const PanelOrigin o = container_panel_origin(*game.screens->container, 400, 300);
    return WindowEvent::floats(Tag::MouseMove, (static_cast<float>(o.left) + x) * 2, (static_cast<float>(o.top) + y) * 2);
}

TEST(ContainerInput, TradeListScrollsAndSendsTheChosenOffer) {
    ScreenRig r;
    r.message(GameMessage::OpenContainer{4, 19, "Boer"});
    MerchantOffer offer;
    offer.cost = item_stack_of(kDirt, 3);
    offer.result = item_stack_of(kDirt, 1);
    r.message(GameMessage::MerchantOffers{4, std::vector<MerchantOffer>(12, offer), 1, 0, true, true});

    // Four notches down, then row 3 is offer 7.
    r.run({over_panel(r.game, 50, 18 + 60 + 5), WindowEvent::floats(Tag::Wheel, -4, 0), plain(Tag::LeftDown),
           plain(Tag::LeftUp)});
    EXPECT_EQ(r.game.screens->container->scroll_offset, 4u);
    EXPECT_EQ(r.game.screens->container->selected_offer, 7u);
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"52:07"}));

    // The scroller follows the pointer to the track's end and lets go on the release;
    // a later move scrolls no more.
    r.run({over_panel(r.game, 96, 20), plain(Tag::LeftDown), over_panel(r.game, 96, 31.5f)});
    EXPECT_TRUE(r.game.screens->container->scroller_dragging);
    EXPECT_EQ(r.game.screens->container->scroll_offset, 0u);
    r.run({over_panel(r.game, 96, 200), plain(Tag::LeftUp), over_panel(r.game, 96, 31.5f)});
    EXPECT_FALSE(r.game.screens->container->scroller_dragging);
    EXPECT_EQ(r.game.screens->container->scroll_offset, 5u);
    EXPECT_TRUE(r.sent().empty());

    // Fewer offers keep the selection and the scroll within the list.
    r.message(GameMessage::MerchantOffers{4, std::vector<MerchantOffer>(6, offer), 1, 0, true, true});
    EXPECT_EQ(r.game.screens->container->selected_offer, 0u);
    EXPECT_EQ(r.game.screens->container->scroll_offset, 0u);
    r.run({WindowEvent::floats(Tag::Wheel, -3, 0), over_panel(r.game, 50, 18 + 120 + 5), plain(Tag::LeftDown)});
    EXPECT_EQ(r.game.screens->container->scroll_offset, 0u);
    EXPECT_TRUE(r.sent().empty());
}

TEST(ContainerInput, LecternButtonsAskTheServerAndTheHandsBookTurnsItself) {
    ScreenRig r;
    std::vector<std::string> sounds;
    r.game.sounds.play_event = [&sounds](const SoundRequest& request) { sounds.push_back(request.event); };
    ItemStack book = item_stack_of(kDirt, 1);
    book.book_pages = {"een", "twee", "drie"};
    r.message(GameMessage::OpenContainer{5, 17, "Lessenaar"});
    r.message(GameMessage::ContainerContent{5, 1, {book}, ItemStack{}});
    r.message(GameMessage::ContainerProperty{5, 0, 1});

    // GUI 400 x 300: the book's corner at x 104; arrows at y 159, buttons at y 196.
    const auto at = [](float x, float y) { return WindowEvent::floats(Tag::MouseMove, x * 2, y * 2); };
    std::vector<uint8_t> categories;
    r.game.sounds.play_event = [&sounds, &categories](const SoundRequest& request) {
        sounds.push_back(request.event);
        categories.push_back(request.category);
    };
    r.run({at(150, 160), plain(Tag::LeftDown), at(225, 160), plain(Tag::LeftDown), at(250, 200), plain(Tag::LeftDown)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"17:0501", "17:0502", "17:0503"}));
    // The page buttons turn with the page sound; "Take Book" only clicks.
    EXPECT_EQ(sounds, (std::vector<std::string>{"item.book.page_turn", "item.book.page_turn"}));
    EXPECT_EQ(r.game.screens->container->data[0], 1);  // the lectern's page is the server's to change
    // E leaves the book open; "Done" closes it as Escape does.
    r.run({down(kE), at(150, 200), plain(Tag::LeftDown)});
    EXPECT_FALSE(r.game.screens->container.has_value());
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"19:05"}));

    // A book from the hand turns its own pages, with the page sound, and says nothing.
    r.game.server_hud->inventory[kHotbarFirstSlot] = book;
    r.message(GameMessage::OpenBook{0});
    sounds.clear();
    r.run({at(225, 160), plain(Tag::LeftDown), plain(Tag::LeftUp), plain(Tag::LeftDown)});
    EXPECT_EQ(r.game.screens->container->data[0], 2);
    EXPECT_TRUE(r.sent().empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"item.book.page_turn", "item.book.page_turn"}));
    // The page sound is the interface's, with its own volume.
    EXPECT_EQ(categories.back(), sound_category::kInterface);
    r.run({at(150, 160), plain(Tag::LeftDown)});
    EXPECT_EQ(r.game.screens->container->data[0], 1);
}

SlotDisplay item_display(int32_t id) { return SlotDisplay{SlotDisplay::Item{id}}; }

// A 1 x 1 recipe of category 2 making item 3 from one dirt.
RecipeBookEntry dirt_recipe(int32_t id) {
    RecipeDisplay::Shaped shaped;
    shaped.width = 1, shaped.height = 1;
    shaped.ingredients = {item_display(kDirt)};
    shaped.result = item_display(3);
    RecipeBookEntry entry;
    entry.display_id = id;
    entry.display.value = std::move(shaped);
    entry.category = 2;
    entry.ingredients = std::vector<IdSet>{IdSet{IdSet::Ids{{static_cast<int32_t>(kDirt)}}}};
    return entry;
}

// A survival player with the two dirt recipes 7 and 300 in the book.
struct BookRig : ScreenRig {
    BookRig() {
        game.mouse_grabbed = false;
        RecipeAdditions additions;
        additions.entries.emplace_back(dirt_recipe(7), 0);
        additions.entries.emplace_back(dirt_recipe(300), 0);
        message(GameMessage::RecipesAdded{std::move(additions)});
    }
};

// The pointer at a point in GUI pixels of the 800 x 600 window (GUI scale 2).
WindowEvent at(float x, float y) { return WindowEvent::floats(Tag::MouseMove, x * 2, y * 2); }
WindowEvent typed(char32_t c) { return WindowEvent::plain(Tag::Char, 0, static_cast<uint32_t>(c)); }

// The book's panel corner in the 400 x 300 GUI, and its first two recipe slots.
constexpr float kBookX = 40, kBookY = 67;
WindowEvent over_recipe(size_t i) { return at(kBookX + 11 + 25 * float(i) + 12, kBookY + 31 + 12); }

TEST(RecipeBookInput, ServerNewsFillsTheBook) {
    BookRig r;
    EXPECT_EQ(r.game.server_hud->recipe_book.recipes.size(), 2u);
    r.message(GameMessage::RecipesRemoved{{7, 8}});
    EXPECT_EQ(r.game.server_hud->recipe_book.recipes.size(), 1u);
    r.message(GameMessage::ItemTags{{{"planks", {4, 5}}}});
    EXPECT_EQ(r.game.server_hud->item_tags.at("planks"), (std::vector<int32_t>{4, 5}));
    container_open_player_inventory(screen_records_of(r.game));
    GameMessage::RecipeBookSettings settings;
    settings.flags[0] = true;
    settings.flags[3] = true;
    r.message(settings);
    EXPECT_TRUE(r.game.screens->container->recipe_book_open);
    EXPECT_TRUE(recipe_book_filtering(r.game.server_hud->recipe_book, RecipeBookType::Furnace));
    r.message(GameMessage::GhostRecipe{RecipeDisplay{}, 0});
    EXPECT_TRUE(r.game.screens->recipe_picks.ghost);
    EXPECT_EQ(r.game.screens->recipe_picks.ghost_container, 0);
}

TEST(RecipeBookInput, ButtonFilterAndRecipesReachTheServer) {
    BookRig r;
    container_open_player_inventory(screen_records_of(r.game));
    // The inventory's panel sits at (112, 67); its book button 104 right, 22 above the middle.
    r.run({at(112 + 104 + 5, 150 - 22 + 5), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"47:000100"}));
    EXPECT_TRUE(r.game.screens->container->recipe_book_open);

    // An uncraftable recipe is asked for once; the second press sends nothing.
    r.run({over_recipe(0), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"39:000700"}));
    r.run({over_recipe(0), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_TRUE(r.sent().empty());
    r.run({over_recipe(1), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"39:00ac0200"}));

    // With dirt in the inventory the recipe can be made: Shift asks for all of it.
    r.game.screens->container->slots[20] = item_stack_of(kDirt, 3);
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
    EXPECT_FALSE(r.game.screens->recipe_picks.ghost);
    EXPECT_FALSE(r.game.screens->recipe_picks.last_placed);
    r.sent();

    // The button moved with the panel; pressing it again closes the book.
    r.run({at(left + 104 + 5, 150 - 22 + 5), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"47:000001"}));
    EXPECT_FALSE(r.game.screens->container->recipe_book_open);
}

TEST(RecipeBookInput, SearchTakesTheKeysUntilEscape) {
    BookRig r;
    r.game.server_hud->recipe_book.settings[0][0] = true;
    container_open_player_inventory(screen_records_of(r.game));
    r.run({at(kBookX + 30, kBookY + 20), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    ASSERT_TRUE(r.game.gui.recipe_book_ui.search_focused);
    // E is typed, not a close; Backspace takes the last letter.
    r.run({down(kE), typed(U'e'), typed(U'r'), typed(U'\x01'), down(kBackspace), typed(U'd')});
    EXPECT_EQ(r.game.gui.recipe_book_ui.search_text, "ed");
    EXPECT_TRUE(r.game.screens->container);
    r.run({down(kEsc)});
    EXPECT_FALSE(r.game.screens->container);
    EXPECT_FALSE(r.game.gui.recipe_book_ui.search_focused);
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"19:00"}));
}

TEST(RecipeBookInput, ANarrowWindowGivesTheBookEveryPress) {
    BookRig r;
    r.state.width = 700;  // 350 GUI pixels: the book covers the container
    r.game.server_hud->recipe_book.settings[0][0] = true;
    container_open_player_inventory(screen_records_of(r.game));
    r.game.screens->container->slots[9] = item_stack_of(kDirt, 3);
    // The inventory's slot 9 peeks out left of the book (which starts at x 101); a press
    // there is eaten all the same.
    const float left = 87, top = 67;
    r.run({at(left + 8 + 3, top + 84 + 8), plain(Tag::LeftDown), plain(Tag::LeftUp)});
    EXPECT_TRUE(r.sent().empty());
    EXPECT_TRUE(r.game.screens->carried.empty);
    EXPECT_EQ(r.game.screens->container->slots[9].count, 3);
}

}  // namespace container_input_test
}  // namespace
