/*
 * Pins how a server's list of switched-off features becomes rules, notice texts and a log line.
 * Names are cleaned once, by server_rules_disabled_set, and the notice and query functions work on
 * that set, while the log line takes the names as sent. The tables keep apart two counts that are
 * easy to confuse: how many names the server sent and how many the player is told about.
 */
#include "addons/server_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "addons/addon_catalogue.h"

TEST(ServerRules, NamesAreTrimmedLowerCasedAndCollapsed) {
    // Six names become three: the blank ones drop out, and " zoom " and "ZOOM" fall together after
    // trimming and lowering. Lowering must cover letters beyond ASCII as well.
    const ServerRules rules = server_rules_disabled_set({" zoom ", "FullBright", "", "  ", "ZOOM", "Ärger"});
    EXPECT_EQ(rules.disabled, (std::unordered_set<std::string>{"zoom", "fullbright", "ärger"}));
    EXPECT_TRUE(server_rules_blocks(rules, "zoom"));
    // The query is not cleaned the way the list is, so callers must pass the name in lower case.
    EXPECT_FALSE(server_rules_blocks(rules, "Zoom"));
    EXPECT_TRUE(server_rules_blocks_addon(rules, addon_index::kFullbright));
    EXPECT_FALSE(server_rules_blocks_addon(rules, addon_index::kMinimap));
    EXPECT_FALSE(server_rules_blocks_addon(rules, 200));
}

TEST(ServerRules, NoticeTexts) {
    struct Case {
        std::vector<std::string> names;
        const char* title;
        const char* sentence;
    };
    // The title counts every distinct name, even unknown ones, while the sentence names only
    // features it has a label for. Up to three are written out; four become two names and "nog 2
    // andere". The order in the sentence is not that of the input: chat is sent first and comes
    // last.
    const Case cases[] = {
        {{" zoom ", "FullBright", ""}, "Deze server beperkt 2 functies",
         "Fullbright en Zoom staan hier uit. Rechter Shift voor details."},
        {{"hits"}, "Deze server beperkt 1 functie", "Alles mag hier."},
        {{"hud"}, "Deze server beperkt 1 functie", "HUD staat hier uit. Rechter Shift voor details."},
        {{"minimap", "cave", "radar_mobs", "hud"}, "Deze server beperkt 4 functies",
         "Minimap, Mobs op de radar en nog 2 andere staan hier uit. Rechter Shift voor details."},
        {{"chat", "autoreplace", "freelook"}, "Deze server beperkt 3 functies",
         "Vrij rondkijken, Vervangen bij bijna kapot en Chat-extra's staan hier uit. Rechter Shift voor details."},
        {{"onbekend", "nog-een"}, "Deze server beperkt 2 functies", "Alles mag hier."},
    };
    for (const Case& c : cases) {
        const ServerRules rules = server_rules_disabled_set(c.names);
        EXPECT_EQ(server_rules_notice_title(rules), c.title);
        EXPECT_EQ(server_rules_notice_sentence(rules), c.sentence);
    }
}

TEST(ServerRules, NoticeTimeline) {
    const ServerRules rules = server_rules_disabled_set({"zoom"});
    // Presence is the same 0.125 s after the start as at 5.875, its mirror around 3.
    EXPECT_FLOAT_EQ(server_rules_notice_presence(0.125), 0.5f);  // 344 x 0.5 = 172 units right
    EXPECT_FLOAT_EQ(server_rules_notice_presence(3), 1.0f);
    EXPECT_FLOAT_EQ(server_rules_notice_presence(5.875), 0.5f);
    EXPECT_TRUE(server_rules_notice_visible(rules, 5.9));
    EXPECT_FALSE(server_rules_notice_visible(rules, 7));
    // Every ordered comparison with NaN is false, so a test for "too late" alone would let it
    // through as visible.
    EXPECT_FALSE(server_rules_notice_visible(rules, NAN));
    EXPECT_FALSE(server_rules_notice_visible(server_rules_disabled_set({}), 1));
}

TEST(ServerRules, LabelsLogLineAndServerText) {
    EXPECT_EQ(server_feature_label("radar_items"), "Items op de radar");
    EXPECT_EQ(server_feature_label("autoreplace"), "Vervangen bij bijna kapot");
    EXPECT_EQ(server_feature_label("motionblur"), "Motion blur");
    // An unknown key is its own label.
    EXPECT_EQ(server_feature_label("iets"), "iets");
    EXPECT_EQ(server_rules_log_line({"zoom", "fullbright"}), "Zarn-plugin: uit op deze server: zoom, fullbright");
    EXPECT_EQ(server_rules_log_line({}), "Zarn-plugin: uit op deze server: niets");
    // A name is the server's text: no escape reaches the log.
    EXPECT_EQ(server_rules_log_line({"zo\x1b[2Jom"}).find('\x1b'), std::string::npos);
    // A world name wins over the address given with it.
    EXPECT_EQ(server_rules_server_text("Mijn wereld", "x", 1), "Singleplayer: Mijn wereld");
    EXPECT_EQ(server_rules_server_text("", "", 0), "Niet verbonden");
    EXPECT_EQ(server_rules_server_text("", "mc.example.net", 25565), "mc.example.net");
    // Only a port other than 25565 is shown.
    EXPECT_EQ(server_rules_server_text("", "mc.example.net", 25566), "mc.example.net:25566");
}

TEST(ServerRules, OtherCountLeavesOutRowsAndUnknownNames) {
    // hits adds nothing, as the next check shows, so the two come from zoom, hud and chat. Unlike
    // the title, this does not count every name.
    EXPECT_EQ(server_rules_other_count(server_rules_disabled_set({"zoom", "hud", "chat", "hits", "iets"})), 2u);
    EXPECT_EQ(server_rules_other_count(server_rules_disabled_set({"hits"})), 0u);
}
