/*
 * Pins the text form of the minimap settings: what the parser makes of odd lines, what a save
 * writes and a load reads back, and which minimap parts remain once server rules disable some. The
 * tests share no state, and the save test keeps its files in a scratch folder of its own.
 */
#include <gtest/gtest.h>

#include "addons/minimap_settings.h"
#include "addons/server_rules.h"
#include "addon_scratch.h"

TEST(MinimapSettingsFile, ValuesFallBackFieldByField) {
    struct Case {
        const char* text;
        uint32_t range;
        CaveMode cave;
        bool hostile;
    };
    // A range that parses is fitted to 16..128 in steps of 8: 7 becomes 16, 129 becomes 128 and
    // 100 becomes 96, twelve whole steps. One that does not parse, such as -8 or 5000000000, which
    // needs more than 32 bits, leaves the default 64. A switch has no such fallback: hostile is on
    // by default, yet TRUE and 1 turn it off.
    const Case cases[] = {
        {"", 64, CaveMode::Auto, true},
        {"range=+40\n", 40, CaveMode::Auto, true},
        {"range=-8\n", 64, CaveMode::Auto, true},
        {"range=5000000000\n", 64, CaveMode::Auto, true},
        {"range=\n", 64, CaveMode::Auto, true},
        {"range=129\n", 128, CaveMode::Auto, true},
        {"range=23\nrange=100\n", 96, CaveMode::Auto, true},  // the later line wins
        {"range=7\n", 16, CaveMode::Auto, true},
        {"hostile=TRUE\n", 64, CaveMode::Auto, false},
        {"hostile=1\n", 64, CaveMode::Auto, false},
        {"cave=  off  \n", 64, CaveMode::Off, true},
        {"cave=always\r\nhostile=true\r\n", 64, CaveMode::Always, true},
        {"cave=never\nunknown=1\nno equals sign\n", 64, CaveMode::Auto, true},
    };
    for (const Case& c : cases) {
        const MinimapSettings s = minimap_settings_parse_text(c.text);
        EXPECT_EQ(s.range, c.range) << c.text;
        EXPECT_EQ(s.cave, c.cave) << c.text;
        EXPECT_EQ(s.hostile, c.hostile) << c.text;
    }
    // The table compares only three fields, so the remaining defaults are checked here.
    const MinimapSettings defaults = minimap_settings_parse_text("");
    EXPECT_FALSE(defaults.players);
    EXPECT_TRUE(defaults.passive && defaults.items && defaults.names && defaults.round && defaults.north_up &&
                defaults.coords);
}

TEST(MinimapSettingsFile, SavedFileHasTheTenLinesAndReadsBack) {
    AddonScratch scratch;
    const std::string path = scratch.path("zarn-minimap.txt");
    EXPECT_EQ(minimap_settings_load(path), MinimapSettings{});  // no file yet

    // Four fields leave their defaults, so a save that ignored its argument would fail. 112 is 14
    // steps of 8 and survives the reading unchanged.
    MinimapSettings s;
    s.players = true;
    s.range = 112;
    s.cave = CaveMode::Always;
    s.round = false;
    minimap_settings_save(s, path);
    EXPECT_EQ(scratch.read("zarn-minimap.txt"),
              "players=true\nhostile=true\npassive=true\nitems=true\nnames=true\nrange=112\ncave=always\n"
              "round=false\nnorth_up=true\ncoords=true\n");
    EXPECT_EQ(minimap_settings_load(path), s);

    // Saving to the same path again must replace what the first save stored there.
    s.cave = CaveMode::Off;
    minimap_settings_save(s, path);
    EXPECT_EQ(minimap_settings_load(path).cave, CaveMode::Off);
    // A folder that does not exist: nothing written, nothing thrown.
    minimap_settings_save(s, scratch.path("missing/zarn-minimap.txt"));
}

TEST(MinimapSettingsFile, ServerAllowances) {
    EXPECT_EQ(minimap_server_allowances(ServerRules{}), (MinimapAllowances{true, true, true, true}));
    EXPECT_EQ(minimap_server_allowances(server_rules_disabled_set({"cave"})), (MinimapAllowances{true, true, true, false}));
    EXPECT_EQ(minimap_server_allowances(server_rules_disabled_set({"radar_players", "radar_mobs", "radar_items"})),
              (MinimapAllowances{false, false, false, true}));
}
