/*
 * Draws the HUD from hand-set server and client state and checks the quads that come out: their
 * places, number, order, colour and alpha. A test sets fields on its Hud, draws at a chosen GUI
 * tick and reads the list back as named quads, which the helpers filter by sprite name or turn
 * into GUI units. Drawing is not free of side effects: gui_draw itself starts, keeps or drops the
 * timer of the held item's name, so draws that depend on it must stay in the order written. The
 * crosshair has its own draw call, which starts the list afresh, and is tested apart from the
 * rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hud/chat_lines.h"
#include "hud/container_screen.h"
#include "hud/gui_draw.h"
#include "hud/hud_test_support.h"

namespace {
namespace gui_draw_test {

// At 1280 x 720 the GUI scale is 3: 427 x 240 units, centre 213. Every expected place
// below is in GUI units and compared after multiplying by 3.
constexpr float k = 3;
constexpr uint32_t kWidth = 1280, kHeight = 720;
// The hotbar is 182 units wide, so around centre 213 it runs from 122 to 304. Hearts and armour
// count rightwards from kLeft, food and air leftwards from kRight. kTop = 201 is the lowest heart
// row; further rows and the air bubbles go up from there.
constexpr float kLeft = 213 - 91, kRight = 213 + 91, kTop = 240 - 39;

struct Hud : HudFixture {
    // The interface drawn `ticks` GUI ticks after the clock's origin.
    std::vector<NamedQuad> draw_at_ticks(uint64_t ticks) {
        // Twenty ticks make a second, so one tick is 50 ms and tick 30 lies 1.5 seconds after the
        // origin. The list is refilled on each call, so keep the returned quads, not the list, to
        // compare two draws.
        gui_draw(state, server, screens, list, items, kWidth, kHeight, state.gui_clock_origin + ticks * kSecond / 20);
        return named_quads(list);
    }
};

// Keeps the order of drawing, which the tests use to tell icons of one name apart. Dividing by the
// scale is exact for whole GUI units, such as 366 / 3 = 122, so the results can be compared with
// ==.
std::vector<std::pair<float, float>> places(const std::vector<NamedQuad>& quads, std::string_view name) {
    std::vector<std::pair<float, float>> out;
    for (const NamedQuad& q : quads_named(quads, name)) out.emplace_back(q.left / k, q.top / k);
    return out;
}

TEST(GuiDraw, HotbarSelectionAndItsStacks) {
    Hud h;
    h.server.selected_slot = 2;
    // Inventory slots 36 to 44 are the hotbar, so these two stacks sit at its far left and far
    // right.
    h.server.inventory[36] = item_stack_of(0, 64);
    h.server.inventory[44] = item_stack_of(2, 1);
    const std::vector<NamedQuad> quads = h.draw_at_ticks(0);
    EXPECT_EQ(places(quads, "hud/hotbar"), (std::vector<std::pair<float, float>>{{122, 218}}));
    // Slots are 20 units apart and the frame sticks out by one: 122 + 2 x 20 - 1 = 161, and 218 -
    // 1 = 217.
    EXPECT_EQ(places(quads, "hud/hotbar_selection"), (std::vector<std::pair<float, float>>{{161, 217}}));
    EXPECT_TRUE(places(quads, "hud/hotbar_offhand_left").empty());
    std::vector<std::pair<float, float>> icons;
    for (const NamedQuad& q : quads)
        if (q.kind == float(UiVertexKind::Icon)) icons.emplace_back(q.left / k, q.top / k);
    // Icons lie 3 units inside the hotbar: 122 + 3 = 125 for the first slot, 125 + 8 x 20 = 285
    // for the ninth. The empty slots between them add no icon.
    EXPECT_EQ(icons, (std::vector<std::pair<float, float>>{{125, 221}, {285, 221}}));
}

TEST(GuiDraw, HeartRowsAbsorptionAndArmour) {
    Hud h;
    std::vector<NamedQuad> quads = h.draw_at_ticks(100);
    EXPECT_EQ(quads_named(quads, "hud/heart/container").size(), 10u);
    EXPECT_EQ(quads_named(quads, "hud/heart/full").size(), 10u);
    EXPECT_TRUE(quads_named(quads, "hud/armor_empty").empty());

    // Two points make a heart, so 19 gives nine full ones and a half one at index 9, 9 x 8 = 72
    // units from the left.
    h.server.health = 19;
    quads = h.draw_at_ticks(100);
    EXPECT_EQ(quads_named(quads, "hud/heart/full").size(), 9u);
    EXPECT_EQ(places(quads, "hud/heart/half"), (std::vector<std::pair<float, float>>{{kLeft + 72, kTop}}));

    h.server.health = 20;
    h.server.max_health = 40;
    // 40 points of maximum health are 20 hearts and 10 of absorption are 5 more, hence the 25
    // containers below.
    h.server.absorption = 10;
    h.server.armor = 5;
    quads = h.draw_at_ticks(100);
    // Three rows of height 9; absorption fills hearts 20 to 24 on the third row.
    EXPECT_EQ(quads_named(quads, "hud/heart/container").size(), 25u);
    const auto absorbing = places(quads, "hud/heart/absorbing_full");
    ASSERT_EQ(absorbing.size(), 5u);
    // Hearts are drawn from the highest index down, so the last absorbing one is heart 20, the
    // first of the third row, 2 x 9 = 18 above the lowest.
    EXPECT_EQ(absorbing.back(), (std::pair<float, float>{kLeft, kTop - 18}));
    // Armour sits 10 units above the topmost heart row: 18 + 10 = 28. With a single row of hearts
    // it would be lower.
    EXPECT_EQ(places(quads, "hud/armor_full").front(), (std::pair<float, float>{kLeft, kTop - 28}));
    // Five points at two per icon are two full icons and a half one; the other seven of the ten
    // are empty.
    EXPECT_EQ(quads_named(quads, "hud/armor_full").size(), 2u);
    EXPECT_EQ(quads_named(quads, "hud/armor_half").size(), 1u);
    EXPECT_EQ(quads_named(quads, "hud/armor_empty").size(), 7u);
}

TEST(GuiDraw, LowHealthAndHungerShake) {
    Hud h;
    h.server.health = 4;
    // At tick 0 heart 1 has bit 3 of 7t - i set, heart 0 has not.
    std::vector<NamedQuad> quads = h.draw_at_ticks(0);
    const auto containers = places(quads, "hud/heart/container");
    ASSERT_EQ(containers.size(), 10u);
    // Containers come out from heart 9 down to heart 0, so index 8 is heart 1. For it 7 x 0 - 1 =
    // -1 has every bit set, bit 3 included, and it drops by one unit.
    EXPECT_EQ(containers[8], (std::pair<float, float>{kLeft + 8, kTop + 1}));
    EXPECT_EQ(containers[9], (std::pair<float, float>{kLeft, kTop}));
    // One point above the 4 that shook: the row must now lie still at the same tick.
    h.server.health = 5;
    for (const auto& [x, y] : places(h.draw_at_ticks(0), "hud/heart/container")) EXPECT_EQ(y, kTop);

    // Food 20 at saturation 0 shakes on ticks where t mod 61 = 0, each icon up or down
    // by bit 3 of 7t + 12 + 15i.
    h.server.saturation = 0;
    auto food = places(h.draw_at_ticks(0), "hud/food_empty");
    ASSERT_EQ(food.size(), 10u);
    // Icon 0 at tick 0 gives 12, binary 1100: bit 3 is set, so it moves down.
    EXPECT_EQ(food[0], (std::pair<float, float>{kRight - 9, kTop + 1}));
    // Icon 5 gives 12 + 75 = 87, binary 1010111: bit 3 is clear, so it moves up. Its place is 5 x
    // 8 + 9 = 49 left of the edge.
    EXPECT_EQ(food[5], (std::pair<float, float>{kRight - 49, kTop - 1}));
    // The next shaking tick: 7 x 61 + 12 = 439 has bit 3 clear, so icon 0 now goes up instead of
    // down.
    food = places(h.draw_at_ticks(61), "hud/food_empty");
    EXPECT_EQ(food[0], (std::pair<float, float>{kRight - 9, kTop - 1}));
    for (const auto& [x, y] : places(h.draw_at_ticks(1), "hud/food_empty")) EXPECT_EQ(y, kTop);
    // Any saturation left stops the shaking, even on a tick that would otherwise shake.
    h.server.saturation = 0.5f;
    for (const auto& [x, y] : places(h.draw_at_ticks(0), "hud/food_empty")) EXPECT_EQ(y, kTop);
}

TEST(GuiDraw, AirBubblesUnderWater) {
    Hud h;
    struct Case {
        int32_t air;
        bool in_water;
        size_t full, bursting, empty;
    };
    // Bubbles show when the air is below 300 or the eyes are in water, so full air on land draws
    // none and 299 draws ten. A bubble stands for 30 air: 31 is one full bubble plus a remainder
    // of 1 that shows as bursting. Negative air counts as none.
    const Case cases[] = {{300, false, 0, 0, 0}, {299, false, 10, 0, 0}, {31, true, 1, 1, 8},
                          {0, true, 0, 0, 10},   {-5, true, 0, 0, 10},   {300, true, 10, 0, 0}};
    for (const Case& c : cases) {
        h.server.air = c.air;
        h.server.eyes_in_water = c.in_water;
        const std::vector<NamedQuad> quads = h.draw_at_ticks(0);
        EXPECT_EQ(quads_named(quads, "hud/air").size(), c.full) << c.air;
        EXPECT_EQ(quads_named(quads, "hud/air_bursting").size(), c.bursting) << c.air;
        EXPECT_EQ(quads_named(quads, "hud/air_empty").size(), c.empty) << c.air;
    }
    h.server.air = 31;
    const std::vector<NamedQuad> quads = h.draw_at_ticks(0);
    // The bursting bubble is the second from the right, 9 + 8 = 17 units from the edge, in the row
    // 10 above the hearts.
    EXPECT_EQ(places(quads, "hud/air_bursting"), (std::vector<std::pair<float, float>>{{kRight - 17, kTop - 10}}));
}

TEST(GuiDraw, ExperienceBarAndLevelWithItsOutline) {
    Hud h;
    h.server.xp_progress = 0.5f;
    h.server.xp_level = 7;
    const std::vector<NamedQuad> quads = h.draw_at_ticks(0);
    EXPECT_EQ(places(quads, "hud/experience_bar_background"), (std::vector<std::pair<float, float>>{{122, 211}}));
    const auto progress = quads_named(quads, "hud/experience_bar_progress");
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].right - progress[0].left, 91 * k);  // floor(0.5 x 183) = 91 columns
    // "7" is the test font's question mark, 5 wide: x = floor((427 - 5) / 2) = 211.
    std::vector<NamedQuad> glyphs;
    for (const NamedQuad& q : quads)
        if (q.name.empty() && q.kind == 0) glyphs.push_back(q);
    // Five copies of one digit: four black ones shifted by one unit to the right, left, down and
    // up, then the green one unshifted. The green one has to come last, or the outline would cover
    // it.
    ASSERT_EQ(glyphs.size(), 5u);
    const std::pair<float, float> offsets[] = {{212, 205}, {210, 205}, {211, 206}, {211, 204}, {211, 205}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(glyphs[i].left / k, offsets[i].first);
        EXPECT_EQ(glyphs[i].top / k, offsets[i].second);
        EXPECT_EQ(glyphs[i].color.g, i < 4 ? 0.0f : 1.0f);
    }
    EXPECT_FLOAT_EQ(glyphs[4].color.r, 0.502f);
    EXPECT_FLOAT_EQ(glyphs[4].color.b, 0.125f);
    // At zero progress the layer is left out altogether, not drawn with zero width.
    h.server.xp_level = 0;
    h.server.xp_progress = 0;
    const std::vector<NamedQuad> bare = h.draw_at_ticks(0);
    EXPECT_TRUE(quads_named(bare, "hud/experience_bar_progress").empty());
}

TEST(GuiDraw, EffectIconsBeneficialAboveHarmful) {
    Hud h;
    // The last field decides about the icon: 4 shows it, 0 does not. Effect 1 is therefore
    // skipped, and four effects give three backgrounds.
    h.server.effects = {{0, 0, 1000, 4}, {2, 0, 1000, 4}, {18, 0, 1000, 4}, {1, 0, 1000, 0}};
    std::vector<NamedQuad> quads = h.draw_at_ticks(0);
    const auto backgrounds = places(quads, "hud/effect_background");
    ASSERT_EQ(backgrounds.size(), 3u);
    // Sorted by colour within equal durations: haste (0xD9C043) before speed (0x33EBFF).
    EXPECT_EQ(places(quads, "mob_effect/haste"), (std::vector<std::pair<float, float>>{{405, 4}}));
    // Icons go leftwards from the right edge in steps of 25, so the second of the upper row is at
    // 405 - 25 = 380. The harmful row lies 26 lower, at 4 + 26 = 30.
    EXPECT_EQ(places(quads, "mob_effect/speed"), (std::vector<std::pair<float, float>>{{380, 4}}));
    EXPECT_EQ(places(quads, "mob_effect/poison"), (std::vector<std::pair<float, float>>{{405, 30}}));
    // Flicker: with 100 ticks left the icon is part transparent, with 201 opaque.
    h.server.effects = {{0, 0, 100, 4}};
    quads = h.draw_at_ticks(0);
    EXPECT_NEAR(quads_named(quads, "mob_effect/speed")[0].color.a, 0.625f, 1e-4);
    h.server.effects = {{0, 0, 201, 4}};
    EXPECT_EQ(quads_named(h.draw_at_ticks(0), "mob_effect/speed")[0].color.a, 1.0f);
    h.state.effects_hidden = true;
    EXPECT_TRUE(quads_named(h.draw_at_ticks(0), "hud/effect_background").empty());
}

// The alpha of the first glyph of the interface's texts.
float first_text_alpha(const std::vector<NamedQuad>& quads) {
    // Text glyphs carry no sprite name and have kind 0. A result of 0 means either a fully
    // transparent glyph or no text at all; the fading tests accept both.
    for (const NamedQuad& q : quads)
        if (q.name.empty() && q.kind == 0) return q.color.a;
    return 0;
}

TEST(GuiDraw, HeldItemNameFadesAfterASecondAndAHalf) {
    Hud h;
    h.server.inventory[36] = item_stack_of(0, 1);
    h.draw_at_ticks(0);  // the name starts showing now
    ASSERT_TRUE(h.server.held_item_name);
    EXPECT_EQ(first_text_alpha(h.draw_at_ticks(30)), 1.0f);
    // Halfway through the ten fading ticks the alpha is 128 of 255, slightly more than 0.5.
    EXPECT_NEAR(first_text_alpha(h.draw_at_ticks(35)), 128.0f / 255.0f, 1e-3);
    EXPECT_EQ(first_text_alpha(h.draw_at_ticks(40)), 0.0f);
    // Another stack of the same item and name keeps the timer.
    h.server.inventory[37] = item_stack_of(0, 5);
    h.server.selected_slot = 1;
    h.draw_at_ticks(41);
    // Slot 37 holds five of the same item, and the draw at tick 41 still finds the old start time.
    // Were the timer restarted, the name would flash up again on moving between like stacks.
    EXPECT_EQ(h.server.held_item_name->since, h.state.gui_clock_origin);
    h.server.selected_slot = 2;
    h.draw_at_ticks(42);
    // An empty slot clears the name, so a later stack starts with a fresh timer.
    EXPECT_FALSE(h.server.held_item_name);
}

TEST(GuiDraw, ActionBarAndTitlesFadeOnTime) {
    Hud h;
    h.server.game_mode = 1;  // no bars: the texts are the only glyphs
    hud_set_action_bar(h.server, "A", h.state.gui_clock_origin);
    EXPECT_EQ(first_text_alpha(h.draw_at_ticks(40)), 1.0f);
    // The action bar lasts 60 ticks and fades over the last 20, so at tick 50 half is left.
    EXPECT_NEAR(first_text_alpha(h.draw_at_ticks(50)), 0.5f, 1e-3);
    EXPECT_EQ(first_text_alpha(h.draw_at_ticks(60)), 0.0f);

    // The action bar would be opaque again at tick 0 and first_text_alpha would pick up its glyph,
    // so it has to go before the titles are tested.
    h.server.action_bar.reset();
    title_set_subtitle(h.server.title, "B");
    EXPECT_EQ(first_text_alpha(h.draw_at_ticks(0)), 0.0f);  // a subtitle alone shows nothing
    title_set_title(h.server.title, "A", h.state.gui_clock_origin);
    // The untouched title times are 10 ticks in, 70 staying and 20 out. Tick 5 is 5 / 10 of the
    // way in, 80 the last opaque moment, and 90 leaves 10 / 20 of the fade.
    const struct {
        uint64_t ticks;
        float alpha;
    } cases[] = {{5, 0.5f}, {10, 1}, {80, 1}, {90, 0.5f}, {100, 0}};
    for (const auto& c : cases) EXPECT_NEAR(first_text_alpha(h.draw_at_ticks(c.ticks)), c.alpha, 1e-3) << c.ticks;
    // The title at four times, the subtitle at twice the scale.
    std::vector<NamedQuad> glyphs;
    for (const NamedQuad& q : h.draw_at_ticks(20))
        if (q.name.empty() && q.kind == 0) glyphs.push_back(q);
    // Each letter comes as a shadow followed by the glyph itself, so 1 and 3 are the real "A" and
    // "B".
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[1].right - glyphs[1].left, 5 * 4 * k);  // "A" is 5 wide
    // Both offsets grow with the scale from the centre at 120: 10 font units up at four times is
    // 40, 5 down at twice is 10.
    EXPECT_EQ(glyphs[1].top, (120 - 40) * k);
    EXPECT_EQ(glyphs[3].right - glyphs[3].left, 4 * 2 * k);  // "B" is 4 wide
    EXPECT_EQ(glyphs[3].top, (120 + 10) * k);
}

TEST(GuiDraw, SpectatorsSeeNoHotbarBarsOrName) {
    Hud h;
    h.server.game_mode = 3;
    // A held stack that would show its name in other modes; without it the test for absent text
    // would prove nothing.
    h.server.inventory[36] = item_stack_of(0, 1);
    h.server.effects = {{0, 0, 1000, 4}};
    const std::vector<NamedQuad> quads = h.draw_at_ticks(0);
    EXPECT_TRUE(quads_named(quads, "hud/hotbar").empty());
    EXPECT_EQ(count_prefix(quads, "hud/heart"), 0u);
    EXPECT_EQ(count_prefix(quads, "hud/food"), 0u);
    EXPECT_EQ(first_text_alpha(quads), 0.0f);
    // Effect icons are the part of the HUD tested here that spectators keep.
    EXPECT_EQ(quads_named(quads, "hud/effect_background").size(), 1u);
}

TEST(GuiDraw, BadServerValuesKeepTheListSmallAndFinite) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float health, max_health, absorption, progress;
        int32_t food, air, level, armor;
    };
    // Infinities, NaN, huge and negative values for the fields a server sends. The smallest int32
    // is written as -2147483647 - 1 because 2147483648 does not fit an int, so negating it would
    // not give an int.
    const Case cases[] = {
        {inf, 20, 0, 0, 20, 300, 0, 0},          {-inf, 20, 0, 0, 20, 300, 0, 0},
        {nan, nan, nan, nan, 20, 300, 0, 0},      {1e30f, 1e30f, 1e9f, 1e30f, 1431655765, -5, 2147483647, 2147483647},
        {5, -1e30f, -1e9f, -inf, -1, 2147483647, -2147483647 - 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        Hud h;
        hud_update_health(h.server, h.state, c.health, c.food, 0, h.state.gui_clock_origin);
        h.server.max_health = c.max_health;
        h.server.absorption = c.absorption;
        h.server.xp_progress = c.progress;
        h.server.xp_level = c.level;
        h.server.armor = c.armor;
        h.server.air = c.air;
        h.server.eyes_in_water = true;
        title_set_times(h.state.title_times, -5, -5, -5);
        title_set_title(h.server.title, "A", h.state.gui_clock_origin);
        h.server.effects = {{255, 0, 5, 4}, {-7, 1, -1, 5}};
        // An item id far past the table and damage at the int32 limit, so both the icon lookup and
        // the durability bar meet values outside their range.
        h.server.inventory[36] = item_stack_of(100000, 3);
        h.server.inventory[36].damage = 2147483647;
        for (uint64_t tick : {uint64_t{0}, uint64_t{30}}) {
            const std::vector<NamedQuad> quads = h.draw_at_ticks(tick);
            // A count taken straight from a maximum health of 1e30 would ask for endless hearts;
            // this bound fails if the number of hearts is no longer capped.
            EXPECT_LT(quads.size(), 8000u) << c.health;
            for (const NamedQuad& q : quads)
                ASSERT_TRUE(std::isfinite(q.left) && std::isfinite(q.top) && std::isfinite(q.right) &&
                            std::isfinite(q.bottom) && std::isfinite(q.color.a))
                    << c.health;
        }
    }
}

// The closed chat's fading lines lie under an open container screen.
TEST(GuiDraw, TheClosedChatsLinesLieUnderAContainerScreen) {
    Hud h;
    chat_add_message(h.state.chat, "hallo", h.state.gui_clock_origin, {12, 0});
    // Finds the first chat line's background by its shape, a fill from the left edge 328 units
    // wide, and returns its index in drawing order. Without one it returns the size of the list,
    // which the ASSERT_LT below catches.
    const auto chat_fill = [](const std::vector<NamedQuad>& quads) {
        for (size_t i = 0; i < quads.size(); ++i)
            if (quads[i].name == "fill" && quads[i].left == 0 && std::abs(quads[i].right - 328 * k) < 0.5f) return i;
        return quads.size();
    };
    const std::vector<NamedQuad> bare = h.draw_at_ticks(0);
    const size_t alone = chat_fill(bare);
    ASSERT_LT(alone, bare.size());
    h.screens.container = container_screen_layout(3, 5, "Grote kist");
    const std::vector<NamedQuad> with_chest = h.draw_at_ticks(0);
    // Makes sure the chest really added quads; otherwise equal indices would say nothing about the
    // order.
    ASSERT_GT(with_chest.size(), bare.size());
    EXPECT_EQ(chat_fill(with_chest), alone) << "drawn before the chest's screen";
}

TEST(Crosshair, InTheMiddleUnlessAScreenOrTheViewHidesIt) {
    Hud h;
    hud_draw_vanilla_crosshair(h.state, 0, h.screens, h.list, kWidth, kHeight);
    // The sprite is 15 units wide and high: (427 - 15) / 2 = 206, and (240 - 15) / 2 = 112.5 is
    // rounded down to 112. At scale 3 that is 45 pixels.
    EXPECT_EQ(places(named_quads(h.list), "hud/crosshair"), (std::vector<std::pair<float, float>>{{206, 112}}));
    EXPECT_EQ(test_quads(h.list)[0].right - test_quads(h.list)[0].left, 45.0f);
    // Sets one flag at a time on a copy, so that each is shown to hide the crosshair by itself.
    // The list still held a quad from the call above, so an empty list also shows that it is
    // cleared when nothing is drawn.
    for (bool GuiState::*hidden : {&GuiState::menu_open, &GuiState::third_person}) {
        GuiState state = h.state;
        state.*hidden = true;
        hud_draw_vanilla_crosshair(state, 0, h.screens, h.list, kWidth, kHeight);
        EXPECT_TRUE(h.list.vertices.empty());
    }
    WorldScreens creative;
    creative.creative_open = true;
    hud_draw_vanilla_crosshair(h.state, 0, creative, h.list, kWidth, kHeight);
    EXPECT_TRUE(h.list.vertices.empty());
    // The debug crosshair takes the place of the sprite, so this list stays empty as well.
    GuiState axes = h.state;
    axes.debug_crosshair = DebugCrosshair{};
    hud_draw_vanilla_crosshair(axes, 0, h.screens, h.list, kWidth, kHeight);
    EXPECT_TRUE(h.list.vertices.empty());
    WorldScreens chest;
    chest.container = container_screen_layout(1, 2, "Kist");
    hud_draw_vanilla_crosshair(h.state, 0, chest, h.list, kWidth, kHeight);
    EXPECT_TRUE(h.list.vertices.empty());
    hud_draw_vanilla_crosshair(h.state, 3, h.screens, h.list, kWidth, kHeight);  // spectating
    EXPECT_TRUE(h.list.vertices.empty());
}

}  // namespace gui_draw_test
}  // namespace
