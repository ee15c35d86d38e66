// What the server says about the HUD, applied by the game: health with its blink,
// effects of the local player only, experience, titles and their times, the action
// bar, the tab list's texts, and the effect list kept bounded.
#include <gtest/gtest.h>

#include "client/game_fixture.h"
#include "menu/in_game_menu.h"

namespace {

constexpr uint64_t kS = 1'000'000'000;

void apply(GameState& game, GameMessage value) { apply_game_message(game, std::move(value)); }

TEST(HudSession, StatusExperienceAndTextsReachTheInterface) {
    GameFixture f;
    GameState& g = f.game;
    g.gui = gui_state_new(10 * kS);
    g.now_nanos = 12 * kS;
    apply(g, GameMessage::Health{7.0f, 6, 0.0f});
    EXPECT_EQ(g.server_hud->health, 7.0f);
    EXPECT_EQ(g.server_hud->food, 6);
    EXPECT_FLOAT_EQ(g.server_hud->blink_until, 60.0f);  // tick 40 and 20 for the fall
    apply(g, GameMessage::Experience{0.25f, 7, 160});
    EXPECT_EQ(g.server_hud->xp_level, 7);
    EXPECT_EQ(g.server_hud->xp_total, 160);
    apply(g, GameMessage::ActionBar{"balk"});
    EXPECT_EQ(g.server_hud->action_bar, (std::pair<std::string, Instant>{"balk", 12 * kS}));
    apply(g, GameMessage::TitleTimes{-5, 40, 10});
    apply(g, GameMessage::Subtitle{"onder"});
    apply(g, GameMessage::Title{"boven"});
    EXPECT_EQ(g.gui.title_times.fade_in, 0.0f);
    EXPECT_EQ(g.gui.title_times.stay, 40.0f);
    EXPECT_EQ(g.server_hud->title.subtitle, "onder");
    EXPECT_EQ(g.server_hud->title.start, 12 * kS);
    apply(g, GameMessage::ClearTitles{});
    EXPECT_FALSE(g.server_hud->title.title || g.server_hud->title.subtitle);
    EXPECT_EQ(g.gui.title_times.fade_out, 10.0f);
    apply(g, GameMessage::TabList{"kop", "voet"});
    EXPECT_EQ(g.server_hud->player_list_header, "kop");
    EXPECT_EQ(g.server_hud->player_list_footer, "voet");
}

TEST(HudSession, EffectsCountOnlyForTheLocalPlayer) {
    GameFixture f;
    GameState& g = f.game;
    apply(g, GameMessage::EffectAdded{5, 1, 0, 100, 4});  // the local id is not known yet
    EXPECT_TRUE(g.effects.empty());
    apply(g, GameMessage::LocalEntityId{5});
    apply(g, GameMessage::EffectAdded{6, 1, 0, 100, 4});
    EXPECT_TRUE(g.effects.empty());
    apply(g, GameMessage::EffectAdded{5, 1, 0, 100, 4});
    apply(g, GameMessage::EffectAdded{5, 1, 2, 300, 4});  // replaces
    ASSERT_EQ(g.effects.size(), 1u);
    EXPECT_EQ(g.effects[0].amplifier, 2);
    apply(g, GameMessage::EffectRemoved{6, 1});
    EXPECT_EQ(g.effects.size(), 1u);
    apply(g, GameMessage::EffectRemoved{5, 1});
    EXPECT_TRUE(g.effects.empty());
    // A server inventing effect ids without end fills the list only so far.
    for (int32_t id = 0; id < 5000; ++id) apply(g, GameMessage::EffectAdded{5, id, 0, 10, 4});
    EXPECT_EQ(g.effects.size(), 256u);
    apply(g, GameMessage::EffectAdded{5, 3, 9, 10, 4});  // a known one still changes
    EXPECT_EQ(g.effects[3].amplifier, 9);
}

}  // namespace

namespace {

TEST(HudSession, DeathOpensTheDeathScreenWithTheExperienceAsScoreAndFreesTheMouse) {
    GameFixture f;
    GameState& g = f.game;
    g.now_nanos = 30 * kS;
    g.mouse_grabbed = true;
    g.gui.chat.open = true;
    g.input.held_keys[87] = true;
    apply(g, GameMessage::Experience{0.5f, 3, 42});
    g.in_game_menu->page = InGamePage::Options;
    apply(g, GameMessage::Death{"Steve viel uit de wereld"});
    EXPECT_EQ(g.in_game_menu->page, InGamePage::DeathScreen);
    EXPECT_EQ(g.in_game_menu->death_message, "Steve viel uit de wereld");
    EXPECT_EQ(g.in_game_menu->died_at, 30 * kS);
    EXPECT_EQ(g.in_game_menu->score, 42u);
    EXPECT_FALSE(g.gui.chat.open);
    EXPECT_FALSE(g.input.held_keys[87]);
    EXPECT_FALSE(g.mouse_grabbed);
}

}  // namespace
