/*
 * Checks the settings from their definitions through clamping and number text to the file on disk.
 * The map holds values by key and falls back on the definition's default for a key it lacks, so an
 * empty map is a complete set of settings. Setting and parsing both bring a value into its
 * permitted range and step, and writing goes through the definitions in order, which fixes the
 * order of the lines whatever order they were read in.
 */
#include "addons/addon_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "addon_scratch.h"

TEST(AddonSettingsModel, DefinitionsAreWellFormed) {
    std::set<std::string_view> keys;
    size_t grouped = 0;
    // The group sizes must add up to the whole table, so a definition whose addon lies outside 0
    // to 19 would make the sum fall short.
    for (uint8_t addon = 0; addon < 20; ++addon) grouped += setting_group_of_addon(addon).size();
    EXPECT_EQ(grouped, kSettingCount);
    EXPECT_EQ(setting_group_of_addon(7).size(), 6u);
    EXPECT_EQ(setting_group_of_addon(7)[0].key, "crosshair.shape");
    EXPECT_EQ(setting_group_of_addon(19)[3].key, "dragon.card");
    EXPECT_TRUE(setting_group_of_addon(0).empty());
    for (const SettingDef& def : kSettingDefs) {
        EXPECT_TRUE(keys.insert(def.key).second) << def.key;
        // A default that clamping would alter could not be stored and read back as itself.
        EXPECT_EQ(setting_kind_clamp(def.kind, def.default_value), def.default_value) << def.key;
        if (def.kind.tag == SettingKindTag::Slider) {
            EXPECT_GT(def.kind.step, 0) << def.key;
        }
        if (def.kind.tag == SettingKindTag::Choice) {
            EXPECT_FALSE(def.kind.options.empty()) << def.key;
        }
    }
}

TEST(AddonSettingsModel, SetClampsByKind) {
    struct Case {
        const char* key;
        float value;
        float stored;
    };
    // Sliders snap to the nearest step, halves going up, and then stay in range: crosshair.size
    // has steps of 10 from 50 to 200, so 137 becomes 140 and 1000 becomes 200, while
    // motionblur.strength has steps of 5, so 12.5 becomes 15. Choices and colours stop at their
    // last index, switches turn on from 0.5, and NaN ends at the minimum.
    const Case cases[] = {
        {"crosshair.size", 137, 140},      {"crosshair.size", 134.9f, 130}, {"crosshair.size", 1000, 200},
        {"crosshair.size", -5, 50},        {"motionblur.strength", 12.5f, 15}, {"motionblur.strength", 12.4f, 10},
        {"crosshair.target", 0.5f, 1},     {"crosshair.target", 0.49f, 0},  {"autogg.message", 7, 2},
        {"outline.color", 9.6f, 8},        {"outline.color", -0.4f, 0},     {"crosshair.size", NAN, 50},
        {"crosshair.shape", INFINITY, 3},  {"durability.threshold", 31, 30},
    };
    for (const Case& c : cases) {
        AddonSettings settings;
        addon_setting_set(settings, c.key, c.value);
        EXPECT_EQ(addon_setting_get(settings, c.key), c.stored) << c.key << " " << c.value;
    }
    AddonSettings settings;
    EXPECT_EQ(addon_setting_get(settings, "crosshair.size"), 100);
    // An unknown key is not stored, and reading it gives 0 rather than an error.
    addon_setting_set(settings, "crosshair.colour", 3);
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(addon_setting_get(settings, "crosshair.colour"), 0);
}

TEST(AddonSettingsModel, ValueTextIsShortAndPlain) {
    EXPECT_EQ(setting_value_text(100), "100");
    EXPECT_EQ(setting_value_text(0.5f), "0.5");
    EXPECT_EQ(setting_value_text(0), "0");
    EXPECT_EQ(setting_value_text(-0.0f), "0");
    EXPECT_EQ(setting_value_text(0.1f), "0.1");
    // The digits are the exact value of the float nearest to 1e20, written without an exponent.
    // Negative zero loses its sign, and the small value below must come back as the same float
    // through strtof.
    EXPECT_EQ(setting_value_text(1e20f), "100000002004087734272");
    EXPECT_EQ(std::strtof(setting_value_text(1e-7f).c_str(), nullptr), 1e-7f);
}

TEST(AddonSettingsModel, CrosshairGroupOfAnEmptyMap) {
    std::string out;
    // An empty map still writes a line for each definition of the group, with its default as the
    // value.
    addon_settings_write_group(out, {}, setting_group_of_addon(7));
    EXPECT_EQ(out,
              "crosshair.shape=0\ncrosshair.color=0\ncrosshair.size=100\ncrosshair.thickness=2\n"
              "crosshair.target=1\ncrosshair.target_color=2\n");
}

TEST(AddonSettingsFile, LinesReadOneByOne) {
    struct Case {
        const char* name;
        const char* text;
        const char* key;
        float value;
    };
    // Rejected lines show up as the default, 100 for crosshair.size. The hex case matters because
    // strtof would accept 0x80 as 128, which would then snap to 130. 155 lies halfway between two
    // steps and goes up to 160.
    const Case cases[] = {
        {"padded key", " crosshair.size = 150 \r\n", "crosshair.size", 150},
        {"snapped", "crosshair.size=155", "crosshair.size", 160},
        {"to the maximum", "crosshair.size=1000", "crosshair.size", 200},
        {"exponent", "motionblur.strength=5e1", "motionblur.strength", 50},
        {"later line wins", "dragon.shake=10\ndragon.shake=20\n", "dragon.shake", 20},
        {"not a number", "crosshair.size=groot\n", "crosshair.size", 100},
        {"hex is no decimal", "crosshair.size=0x80\n", "crosshair.size", 100},
        {"no equals sign", "crosshair.size 150\n", "crosshair.size", 100},
        {"unknown key", "crosshair.grootte=150\n", "crosshair.size", 100},
        {"a bad line leaves the next", "chat.copy=\nchat.copy=0\n", "chat.copy", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(addon_setting_get(addon_settings_parse_text(c.text), c.key), c.value) << c.name;
    // The second key is a byte that is not valid UTF-8; it is passed over like an unknown name.
    EXPECT_TRUE(addon_settings_parse_text("onzin=1\n\xFF=2\n").empty());
}

TEST(AddonSettingsFile, SaveWritesAll27LinesInOrder) {
    AddonScratch scratch;
    const std::string path = scratch.path("zarn-instellingen.txt");
    // A missing file loads as an empty map, not as a failure.
    AddonSettings settings = addon_settings_load(path);
    EXPECT_TRUE(settings.empty());
    // Two lines in the reverse of the definition order, so the save has to reorder them and fill
    // in the other 25 defaults.
    scratch.write("zarn-instellingen.txt", "dragon.card=0\ncrosshair.size=70\n");
    settings = addon_settings_load(path);
    ASSERT_TRUE(addon_settings_save(settings, path).ok());
    const std::string text = scratch.read("zarn-instellingen.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 27);
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the file.
    EXPECT_EQ(text.rfind("crosshair.shape=0\ncrosshair.color=0\ncrosshair.size=70\n", 0), 0u);
    EXPECT_NE(text.find("motionblur.strength=40\nchat.timestamps=1\n"), std::string::npos);
    EXPECT_NE(text.find("autogg.message=0\nscreenshots.copy=0\nhits.entities=1\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("dragon.hud=1\ndragon.card=0\n"));
    const AddonSettings again = addon_settings_load(path);
    // Compared through the getter, since the first map leaves most keys to their defaults while
    // the file spells them all out.
    for (const SettingDef& def : kSettingDefs) EXPECT_EQ(addon_setting_get(again, def.key), addon_setting_get(settings, def.key));
}
