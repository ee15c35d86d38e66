/*
 * Checks the program's own English and Dutch texts, from the raw files up to the language in use
 * by the whole process. The file tests read each text in kLanguages twice, once with a small line
 * reader here and once with the real parser, so that order and content are both covered. Lookups
 * are then tried on separate LanguageState values, which go from the chosen language to English
 * and then to the caller's default. The last test works on shared process state, so its calls
 * depend on their order and it saves the earlier state before it starts.
 */
#include "ui/own_texts.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/lang.h"
#include "support/put_back.h"

namespace {

// The 156 keys in the order both files must hold them.
const char* const kKeys = R"(
zarn.reconnect zarn.option.fps_counter zarn.option.dxgi zarn.option.discord zarn.option.language zarn.language.restart
modmenu.title modmenu.search modmenu.rshift modmenu.playing_on modmenu.no_limits modmenu.limited_one
modmenu.limited_many modmenu.all modmenu.summary modmenu.none_found modmenu.soon modmenu.server_off
settings.default settings.preview settings.normal settings.on_target
setting.crosshair.shape.0 setting.crosshair.shape.1 setting.crosshair.shape.2 setting.crosshair.shape.3
setting.crosshair.shape setting.crosshair.color setting.crosshair.size setting.crosshair.thickness
setting.crosshair.target setting.crosshair.target.desc setting.crosshair.target_color setting.outline.color
setting.outline.thickness setting.outline.hit_color setting.outline.hit_color.desc setting.outline.hit_strength
setting.outline.shake setting.outline.shake.desc setting.hits.entities setting.hits.entities.desc setting.hits.self
setting.hits.self.desc setting.dragon.shake setting.dragon.shake.desc setting.dragon.sky setting.dragon.sky.desc
setting.dragon.hud setting.dragon.hud.desc setting.dragon.card setting.dragon.card.desc setting.motionblur.strength
setting.motionblur.strength.desc setting.chat.timestamps setting.chat.timestamps.desc setting.chat.highlight
setting.chat.highlight.desc setting.chat.copy setting.chat.copy.desc setting.durability.warn
setting.durability.warn.desc setting.durability.threshold setting.durability.threshold.desc
setting.durability.replace setting.durability.replace.desc setting.autogg.message setting.autogg.message.desc
setting.screenshots.copy setting.screenshots.copy.desc
category.all category.map category.hud category.view category.convenience category.chat
addon.minimap.name addon.minimap.desc addon.worldmap.name addon.worldmap.desc addon.waypoints.name
addon.waypoints.desc addon.hud.name addon.hud.desc addon.zoom.name addon.zoom.desc addon.fullbright.name
addon.fullbright.desc addon.freelook.name addon.freelook.desc addon.crosshair.name addon.crosshair.desc
addon.outline.name addon.outline.desc addon.motionblur.name addon.motionblur.desc addon.hits.name addon.hits.desc
addon.dragonfight.name addon.dragonfight.desc addon.itemphysics.name addon.itemphysics.desc addon.togglesprint.name
addon.togglesprint.desc addon.togglesneak.name addon.togglesneak.desc addon.durability.name addon.durability.desc
addon.screenshots.name addon.screenshots.desc addon.profiles.name addon.profiles.desc addon.chat.name
addon.chat.desc addon.autogg.name addon.autogg.desc
minimap.title minimap.move minimap.surface minimap.cave minimap.pos.cave minimap.pos.surface
minimap.legend.players minimap.legend.hostile minimap.legend.passive minimap.legend.items minimap.head.radar
minimap.head.cave minimap.head.map minimap.row.players minimap.row.players.desc minimap.row.hostile
minimap.row.hostile.desc minimap.row.passive minimap.row.passive.desc minimap.row.items minimap.row.items.desc
minimap.row.names minimap.row.names.desc minimap.row.range minimap.row.cave minimap.row.cave.desc
minimap.row.shape minimap.row.north minimap.row.coords minimap.blocks minimap.cave.auto minimap.cave.always
minimap.cave.off minimap.shape.round minimap.shape.square
dragon.defeated dragon.crystals_destroyed dragon.crystals dragon.title dragon.subtitle
)";

// Splits on any whitespace, so line breaks in kKeys carry no meaning and only the order of the
// words counts.
std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The keys of a file in the order its lines give them.
std::vector<std::string> keys_in_order(std::string_view file) {
    // A vector rather than a map, because a map could hide a key given twice and need not keep the
    // order of the lines.
    std::vector<std::string> keys;
    std::istringstream in{std::string(file)};
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t");
        // The npos test has to come first: a blank line has no character at first to look at.
        // Comment lines are dropped even when they contain an equals sign.
        if (first == std::string::npos || line[first] == '#' || line.find('=') == std::string::npos) continue;
        std::string key = line.substr(0, line.find('='));
        // The end is trimmed before the start, so first still points at the right character. For "
        // a.b = c = d" first is 2, the cut at the first equals sign gives "  a.b ", trimming gives
        // "  a.b", and substr(2) leaves "a.b".
        key.erase(key.find_last_not_of(" \t") + 1);
        keys.push_back(key.substr(first));
    }
    return keys;
}

// Adding, removing or moving a key means changing kKeys, both language files and the two counts of
// 156 together.
TEST(OwnTexts, BothFilesHoldTheKeysInOrder) {
    const std::vector<std::string> want = words(kKeys);
    ASSERT_EQ(want.size(), 156u);
    for (const LanguageInfo& info : kLanguages) {
        // Comparing whole vectors catches a missing, extra, repeated or misplaced key in one step.
        EXPECT_EQ(keys_in_order(info.own_texts), want) << info.code;
        OwnTextMap map;
        lang_parse_key_value_text(map, info.own_texts);
        // The real parser must find the same number of distinct keys. If it merged two of them or
        // took a comment for a key, the size would differ from 156.
        EXPECT_EQ(map.size(), 156u) << info.code;
        for (const auto& [key, text] : map) EXPECT_FALSE(text.empty()) << info.code << " " << key;
        const std::string language = info.code == "en_us" ? "English" : "Nederlands";
        // The first line is compared up to its line feed, so a carriage return before it would
        // make this fail.
        EXPECT_EQ(info.own_texts.substr(0, info.own_texts.find('\n')),
                  "# Teksten van Zarn zelf: " + language + ". Regels \"sleutel = tekst\"; zie src/lang.rs.");
        // The leading "\n\n" demands a blank line above each heading. The last entry is a key, not
        // a heading: the dragon texts only have to start a block of their own. In the second,
        // \xC3\xAB is the UTF-8 form of ë, and the escape ends there because n is not a hex digit.
        for (const char* section : {"\n\n# Algemeen, menu en mod-menu\n", "\n\n# Categorie\xC3\xABn van addons\n",
                                    "\n\n# Addons: naam en beschrijving\n", "\n\n# Instellingen van addons: label en uitleg\n",
                                    "\n\n# Minimapscherm\n", "\n\ndragon.defeated"})
            EXPECT_NE(info.own_texts.find(section), std::string_view::npos) << info.code << section;
    }
}

TEST(OwnTexts, TellingRowsVerbatim) {
    struct Row {
        const char* key;
        const char* english;
        const char* dutch;
    };
    // Placeholders such as %s and %1$s are compared as they stand, since a lookup returns the text
    // without filling them in. A change of wording in a language file has to be repeated here.
    const Row rows[] = {
        {"zarn.reconnect", "Reconnect", "Opnieuw verbinden"},
        {"zarn.option.fps_counter", "FPS counter (F3)", "FPS-teller (F3)"},
        {"zarn.option.dxgi", "Fast presentation (DXGI)", "Snelle weergave (DXGI)"},
        {"zarn.option.discord", "Status in Discord", "Status in Discord"},
        {"zarn.option.language", "Language", "Taal"},
        {"zarn.language.restart", "Language changed. Restart Zarn to see everything in %s.",
         "Taal gewijzigd. Start Zarn opnieuw om alles in het %s te zien."},
        {"modmenu.title", "Mod menu", "Mod-menu"},
        {"modmenu.limited_one", "1 feature restricted", "1 functie beperkt"},
        {"modmenu.limited_many", "%s features restricted", "%s functies beperkt"},
        {"modmenu.summary", "%1$s of %2$s on", "%1$s van %2$s aan"},
        {"modmenu.server_off", "Off on this server", "Uit door server"},
        {"settings.default", "Default", "Standaard"},
        {"category.view", "Visual", "Beeld"},
        {"minimap.blocks", "%s blocks", "%s blokken"},
        {"minimap.cave.auto", "Automatic", "Automatisch"},
        {"dragon.defeated", "Dragon defeated", "Draak verslagen"},
        {"dragon.title", "THE ENDER DRAGON", "DE ENDERDRAAK"},
        {"dragon.subtitle", "Guardian of the End", "Hoeder van de End"},
    };
    const LanguageState english = lang_state_for_option("en_us");
    const LanguageState dutch = lang_state_for_option("nl_nl");
    EXPECT_EQ(dutch.code, "nl_nl");
    for (const Row& row : rows) {
        // The default "?" matches no row, so a key absent from English shows up as a mismatch. A
        // key absent from Dutch would come back in English and fail wherever the two texts differ.
        EXPECT_EQ(own_text_in(english, row.key, "?"), row.english) << row.key;
        EXPECT_EQ(own_text_in(dutch, row.key, "?"), row.dutch) << row.key;
    }
}

TEST(OwnTexts, ParsingLines) {
    OwnTextMap map;
    // Only the first equals sign splits a line, so "a = b = c" gives the key a with the text "b =
    // c". Spaces around key and text go, as does the carriage return after "second". An empty key
    // is still stored, a line without an equals sign is skipped, the later of two equal keys wins,
    // and the last line counts without a line feed.
    lang_parse_key_value_text(map,
                              "# comment = not a key\n"
                              "   # indented comment = neither\n"
                              "\n"
                              "  spaced.key   =   some text  \n"
                              "a = b = c\n"
                              "= empty key\n"
                              "no equals sign\n"
                              "dup = first\n"
                              "dup = second\r\n"
                              "last=no line feed");
    const OwnTextMap want = {{"spaced.key", "some text"}, {"a", "b = c"}, {"", "empty key"}, {"dup", "second"},
                             {"last", "no line feed"}};
    EXPECT_EQ(map, want);
}

TEST(OwnTexts, FallsBackToEnglishThenTheDefault) {
    LanguageState dutch = lang_state_for_option("nl_nl");
    // The erase touches only this local state, so the English text has to come from somewhere
    // other than the state passed in.
    dutch.own_texts.erase("modmenu.title");
    // The default is spelled "Mod-menu" and the English text "Mod menu", so the result tells which
    // of the two was used.
    EXPECT_EQ(own_text_in(dutch, "modmenu.title", "Mod-menu"), "Mod menu");
    EXPECT_EQ(own_text_in(dutch, "modmenu.all", "x"), "Alle addons");
    EXPECT_EQ(own_text_in(dutch, "nothing.here", "standaard"), "standaard");
    // Any other option is English.
    EXPECT_EQ(lang_state_for_option("de_de").code, "en_us");
    EXPECT_EQ(own_text_in(lang_state_for_option("de_de"), "modmenu.all", "x"), "All addons");
}

TEST(OwnTexts, LanguageNamesAndCycling) {
    // Each row is a code, its display name and the code that follows it. An unsupported code such
    // as fr_fr counts as English, so its successor is nl_nl, just as for en_us.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"en_us", "English", "nl_nl"}, {"nl_nl", "Nederlands", "en_us"}, {"fr_fr", "English", "nl_nl"}, {"", "English", "nl_nl"}};
    for (const auto& [code, name, next] : cases) {
        EXPECT_EQ(language_display_name(code), name) << code;
        EXPECT_EQ(language_next_code(code), next) << code;
    }
}

// The process-wide state: the first reader sets English, each install replaces the
// language, texts handed out earlier stay valid, and a restore brings the earlier one
// back together with the selected code.
TEST(OwnTexts, EachInstallReplacesTheLanguageAndARestoreBringsTheEarlierBack) {
    const PutBack put_back{[before = lang_installed_state()] { lang_restore_language(before); }};
    // The capture above has already read the installed state by now, so this reset does not lose
    // it. Null means no language is installed, which lets the test see the first read install one.
    lang_restore_language(nullptr);
    EXPECT_EQ(lang_installed_state(), nullptr);
    // This read is what installs English, so it must come before the pointer is fetched again
    // below.
    EXPECT_EQ(own_text("zarn.reconnect", "x"), "Reconnect");
    const LanguageState* english = lang_installed_state();
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->code, "en_us");

    // An install returns the state it replaced, here the very object that the first read had set
    // up.
    EXPECT_EQ(lang_install_language("nl_nl"), english);
    // This view is kept across the next install on purpose. It owns no characters, so a replaced
    // state must stay in memory for the later comparison to be valid.
    const std::string_view dutch = own_text("zarn.reconnect", "x");
    EXPECT_EQ(dutch, "Opnieuw verbinden");
    EXPECT_EQ(lang_selected_code(), "nl_nl");
    const LanguageState* replaced = lang_install_language("en_us");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->code, "nl_nl");
    EXPECT_EQ(own_text("zarn.reconnect", "x"), "Reconnect");
    EXPECT_EQ(lang_selected_code(), "en_us");
    EXPECT_EQ(dutch, "Opnieuw verbinden");  // still readable

    // Restoring takes a pointer from an earlier install, and both the texts and the selected code
    // have to follow it.
    lang_restore_language(replaced);
    EXPECT_EQ(own_text("zarn.reconnect", "x"), "Opnieuw verbinden");
    EXPECT_EQ(lang_selected_code(), "nl_nl");
    // The English state was replaced two steps ago and can still be restored, so going back is not
    // limited to the latest one.
    lang_restore_language(english);
    EXPECT_EQ(lang_state().code, "en_us");
    EXPECT_EQ(lang_selected_code(), "en_us");
}

}  // namespace
