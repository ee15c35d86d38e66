/*
 * Checks the text and colours of HUD rows made from active effects and from item statuses. Effect
 * labels go through the installed translation table, which is shared state: one test removes it to
 * get the built-in names, and another installs its own and puts the previous one back.
 */
#include "addons/hud_rows.h"

#include <gtest/gtest.h>

#include "foundation/lang.h"

namespace {

// Alpha is not compared.
void expect_colour(const UiColor& c, float r, float g, float b) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
}

TEST(HudRows, EffectsReadAsNameLevelAndTimeLeft) {
    // Without this the labels would depend on a table left installed by an earlier test.
    lang_remove_minecraft_table();
    // The fields used are id, amplifier and ticks left, at 20 ticks a second. The level is the
    // amplifier plus one, and level 1 or lower is not written. 3020 ticks are 151 seconds, "2:31",
    // and 1200 * 61 ticks are 61 minutes, "1:01:00".
    const ActiveEffect effects[] = {{0, 1, 3020, 6},  {2, 0, 200, 0},  {2, 0, 201, 0},      {23, 10, 72000, 0},
                                    {1, -3, -1, 0},    {40, 0, -7, 0}, {16, 9, 1200 * 61, 0}};
    const std::vector<HudRow> rows = hud_effect_rows(effects);
    ASSERT_EQ(rows.size(), std::size(effects));
    EXPECT_EQ(rows[0].label, "speed 2");
    EXPECT_EQ(rows[0].value, "2:31");
    expect_colour(rows[0].label_colour, 0.659f, 0.949f, 0.706f);
    expect_colour(rows[0].value_colour, 0.639f, 0.663f, 0.706f);
    EXPECT_EQ(rows[1].value, "0:10");
    // The time turns red at 200 ticks, ten seconds; 201 ticks still give the normal grey.
    expect_colour(rows[1].value_colour, 1.0f, 0.604f, 0.604f);
    expect_colour(rows[2].value_colour, 0.639f, 0.663f, 0.706f);
    EXPECT_EQ(rows[3].label, "glowing 11");
    EXPECT_EQ(rows[3].value, "1:00:00");
    expect_colour(rows[3].label_colour, 0.933f, 0.941f, 0.953f);
    EXPECT_EQ(rows[4].label, "slowness");
    // A time of -1 means without end and shows a sign instead of a time, in grey although -1 is
    // below the red limit. Other negative times, such as -7 below, read as "0:00".
    EXPECT_EQ(rows[4].value, "\xE2\x88\x9E");
    expect_colour(rows[4].label_colour, 1.0f, 0.604f, 0.604f);
    expect_colour(rows[4].value_colour, 0.639f, 0.663f, 0.706f);
    EXPECT_EQ(rows[5].label, "speed") << "an unknown id reads as speed";
    EXPECT_EQ(rows[5].value, "0:00");
    expect_colour(rows[5].label_colour, 1.0f, 0.604f, 0.604f);
    EXPECT_EQ(rows[6].label, "hunger 10");
    EXPECT_EQ(rows[6].value, "1:01:00");
}

TEST(HudRows, EffectNamesAndLevelsComeFromTheTranslations) {
    LangTable table;
    table["effect.minecraft.speed"] = "Snelheid";
    // The level key uses the shown level, so amplifier 1 looks up level 2.
    table["enchantment.level.2"] = "II";
    // The previous table goes back before the first assertion, because a failed ASSERT leaves the
    // test at once.
    const auto previous = lang_put_minecraft_table(std::make_shared<const LangTable>(table));
    const ActiveEffect effect{0, 1, 100, 0};
    const std::vector<HudRow> rows = hud_effect_rows(std::span(&effect, 1));
    (void)lang_put_minecraft_table(previous);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "Snelheid II");
}

TEST(HudRows, ItemValuesAreColouredByWear) {
    // The values sit on the limits: green needs more than half, so exactly 0.5 is already amber,
    // and 0.2 is already red. The last status has fraction 0 but no wear to show, so it must get
    // the neutral colour and not red.
    const ItemStatus statuses[] = {{"Helm", "132", true, 0.51f}, {"Kuras", "201", true, 0.5f},
                                   {"Houweel", "48", true, 0.2f}, {"Pijl", "64", false, 0}};
    const std::vector<HudRow> rows = hud_item_rows(statuses);
    ASSERT_EQ(rows.size(), 4u);
    expect_colour(rows[0].value_colour, 0.659f, 0.949f, 0.706f);
    expect_colour(rows[1].value_colour, 0.949f, 0.757f, 0.306f);
    expect_colour(rows[2].value_colour, 1.0f, 0.604f, 0.604f);
    expect_colour(rows[3].value_colour, 0.933f, 0.941f, 0.953f);
    for (const HudRow& row : rows) expect_colour(row.label_colour, 0.933f, 0.941f, 0.953f);
    EXPECT_EQ(rows[3].label, "Pijl");
    EXPECT_EQ(rows[3].value, "64");
}

}  // namespace
