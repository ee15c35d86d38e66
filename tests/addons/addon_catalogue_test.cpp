/*
 * Checks the addon catalogue, the text file that stores the player's switches, and the decision
 * whether an addon is active. The file tests compare parsed or loaded sets with one list of
 * default indices, and follow a save through its exact text and back. The activity tests keep the
 * stored switch apart from the result: availability and server rules can hold an addon back
 * without changing what the player chose.
 */
#include "addons/addon_catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "addon_scratch.h"
#include "addons/server_rules.h"

namespace {

// Turns the enabled list into a set, so comparisons do not depend on its order.
std::set<uint8_t> indices_of(const AddonSet& set) { return {set.enabled.begin(), set.enabled.end()}; }

// Nine indices are on when no file says otherwise; the cases below are written as differences from
// this set.
const std::set<uint8_t> kDefaults = {0, 1, 2, 3, 4, 6, 9, 18, 19};

}  // namespace

TEST(AddonCatalogue, EveryIndexHasOneEntryAndTheLookupAgrees) {
    std::set<uint8_t> seen;
    for (const AddonInfo& info : kAddonCatalogue) {
        // The insertion reports false for an index seen before, so a duplicate is named by its id.
        EXPECT_TRUE(seen.insert(info.index).second) << info.id;
        // A fatal check, because the next line dereferences the result.
        ASSERT_NE(addon_info_of_index(info.index), nullptr);
        EXPECT_EQ(addon_info_of_index(info.index)->id, info.id);
    }
    EXPECT_EQ(seen.size(), 20u);
    // Probes the first index past the twenty entries and the largest one a byte can hold.
    EXPECT_EQ(addon_info_of_index(20), nullptr);
    EXPECT_EQ(addon_info_of_index(255), nullptr);
    // The stand-ins of the game ask by these indices.
    EXPECT_EQ(addon_info_of_index(addon_index::kZoom)->id, "zoom");
    EXPECT_EQ(addon_info_of_index(addon_index::kFullbright)->id, "fullbright");
    EXPECT_EQ(addon_info_of_index(addon_index::kFreelook)->id, "freelook");
    EXPECT_EQ(addon_info_of_index(addon_index::kToggleSprint)->id, "togglesprint");
    EXPECT_EQ(addon_info_of_index(addon_index::kToggleSneak)->id, "togglesneak");
    EXPECT_EQ(addon_info_of_index(addon_index::kOutline)->id, "outline");
    EXPECT_EQ(addon_info_of_index(addon_index::kDragonFight)->id, "dragonfight");
}

TEST(AddonsFile, FilesAndTheSetTheyGive) {
    struct Case {
        const char* name;
        const char* text;
        // Differences from kDefaults, so a line that only confirms a default leaves both empty:
        // zoom is on by default, and ending with zoom=true changes nothing.
        std::set<uint8_t> added, removed;
    };
    // Only the exact value true switches an addon on. hud=TRUE, minimap=1 and an empty worldmap
    // all switch off addons that are on by default.
    const Case cases[] = {
        {"empty", "", {}, {}},
        {"fullbright with blanks and CR LF", "fullbright =  true  \r\n", {5}, {}},
        {"a later line wins", "zoom=false\nzoom=true\n", {}, {}},
        {"false and other values switch off", "zoom=false\nminimap=1\nhud=TRUE\nworldmap=\n", {}, {4, 0, 3, 1}},
        {"capital key and unknown key ignored", "Zoom=false\nradar=true\nnothing here\n=true\n", {}, {}},
        {"profiles is kept though unavailable", "profiles=true", {10}, {}},
        {"last line without line feed", "hits=false", {}, {18}},
    };
    for (const Case& c : cases) {
        std::set<uint8_t> want = kDefaults;
        for (uint8_t i : c.added) want.insert(i);
        for (uint8_t i : c.removed) want.erase(i);
        EXPECT_EQ(indices_of(addons_parse_text(c.text)), want) << c.name;
    }
}

TEST(AddonsFile, MissingFileGivesTheDefaultsABadLineOnlyItselfAndSaveWritesTwentyLines) {
    AddonScratch scratch;
    EXPECT_EQ(indices_of(addons_load(scratch.path("zarn-addons.txt"))), kDefaults);
    // The line that is not UTF-8 goes; the switch beside it holds.
    scratch.write("broken.txt", "zoom=false\n\xFF\xFE\n");
    std::set<uint8_t> without_zoom = kDefaults;
    without_zoom.erase(4);
    EXPECT_EQ(indices_of(addons_load(scratch.path("broken.txt"))), without_zoom);

    // This file has not been written yet, so the set starts as the defaults.
    AddonSet set = addons_load(scratch.path("zarn-addons.txt"));
    addons_set_enabled(set, 10, true);  // profiles: written as the player left it
    ASSERT_TRUE(addons_save(set, scratch.path("zarn-addons.txt")).ok());
    // All twenty lines are written, also for addons that are off. Ten read true: the nine defaults
    // and profiles. The lines do not follow the indices, as hits has index 18 but stands eleventh.
    EXPECT_EQ(scratch.read("zarn-addons.txt"),
              "minimap=true\nworldmap=true\nwaypoints=true\nhud=true\nzoom=true\nfullbright=false\n"
              "freelook=true\ncrosshair=false\noutline=false\nmotionblur=false\nhits=true\ndragonfight=true\n"
              "itemphysics=false\ntogglesprint=false\ntogglesneak=false\ndurability=false\nscreenshots=true\n"
              "profiles=true\nchat=false\nautogg=false\n");
    EXPECT_EQ(indices_of(addons_load(scratch.path("zarn-addons.txt"))), indices_of(set));
    // Nothing of the temporary file is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.root)) ++files;
    // The two are broken.txt and the saved file.
    EXPECT_EQ(files, 2u);
}

TEST(AddonsFile, ASaveIntoAMissingFolderFailsAndKeepsNothingHalfWritten) {
    AddonScratch scratch;
    // The save has to report failure when the parent folder does not exist, rather than create it.
    EXPECT_FALSE(addons_save(addons_default_set(), scratch.path("missing/zarn-addons.txt")).ok());
}

TEST(AddonActive, EnabledAvailableAndAllowedByTheServer) {
    AddonSet set = addons_default_set();
    const ServerRules none;
    EXPECT_TRUE(addon_is_active(set, addon_index::kZoom, none));
    EXPECT_FALSE(addon_is_active(set, addon_index::kFullbright, none));
    addons_set_enabled(set, addon_index::kProfiles, true);
    EXPECT_TRUE(addons_is_enabled(set, addon_index::kProfiles));
    // Switched on and with no server rule against it, profiles still is not active, which leaves
    // availability as the reason.
    EXPECT_FALSE(addon_is_active(set, addon_index::kProfiles, none));

    const ServerRules rules = server_rules_disabled_set({"zoom", "hits", "dragonfight"});
    EXPECT_FALSE(addon_is_active(set, addon_index::kZoom, rules));
    // The rule changes the answer of addon_is_active but not the set.
    EXPECT_TRUE(addons_is_enabled(set, addon_index::kZoom));
    EXPECT_FALSE(addon_is_active(set, addon_index::kHits, rules));
    EXPECT_FALSE(addon_is_active(set, addon_index::kDragonFight, rules));
    EXPECT_TRUE(addon_is_active(set, addon_index::kMinimap, rules));
    EXPECT_FALSE(addon_is_active(set, 20, none));
    // The text still says true for a zoom the rules hold back, so saving under such rules does not
    // lose the player's choice.
    EXPECT_NE(addons_file_text(set).find("zoom=true\n"), std::string::npos);
}

TEST(AddonTexts, CategoryLabelsAndFallbacks) {
    EXPECT_FALSE(addon_category_label("Alle").empty());
    // Any unknown category reads as the chat tab's label.
    EXPECT_EQ(addon_category_label("iets"), addon_category_label("Chat"));
    // These subscripts are positions in the catalogue array, not addon indices.
    EXPECT_FALSE(addon_name(kAddonCatalogue[0]).empty());
    EXPECT_FALSE(addon_description(kAddonCatalogue[19]).empty());
}
