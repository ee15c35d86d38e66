// The per-layer fix-ups laid over converted layers, on geometry files written here
// from the published format (no vendor file is used).
#include "gamedata/entity_geometry_fixups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <tuple>

#include "gamedata/entity_geometry.h"
#include "gamedata/entity_models_setup.h"
#include "support/fixup_geometry.h"

namespace {
namespace entity_geometry_fixups_test {

// Each "m " line switches the copying on or off, so a layer ends where the next begins. The space
// after the name keeps a longer name with the same start from matching. An unknown layer gives an
// empty list.
std::vector<std::string> layer_lines(const std::string& text, std::string_view layer) {
    std::vector<std::string> out;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("m ")) inside = line.starts_with("m " + std::string(layer) + " ");
        if (inside && !line.starts_with('#')) out.push_back(line);
    }
    return out;
}

struct TableCase {
    const char* what;
    std::string layer;
    std::vector<std::string> expected;  // the layer's lines after the fix-ups
};

TEST(EntityGeometryFixups, ConvertedLayersTakeTheValuesTheyAreDrawnWith) {
    // spin_attack and cow share one geometry file, so any difference between their converted lines
    // comes from the fix-ups and not from the conversion.
    const GeometryFacts facts = geometry_facts_parse(
        "commit abc\n"
        "f a/allay.geo.json 1 0123456789012345678901234567890123456789\n"
        "f a/swirl.geo.json 1 0123456789012345678901234567890123456789\n"
        "l allay#main a/allay.geo.json geometry.allay likely 32 32\n"
        "l spin_attack#main a/swirl.geo.json geometry.swirl partial 64 64\n"
        "l cow#main a/swirl.geo.json geometry.swirl likely 64 64\n");
    const ConvertedModels models = entity_models_convert(
        facts, {{"a/allay.geo.json", fixup_allay_geometry()}, {"a/swirl.geo.json", fixup_swirl_geometry()}});
    // A layer that failed to convert would make the comparisons below fail for a reason other than
    // the fix-ups, so the test stops here.
    ASSERT_EQ(models.converted.size(), 3u);

    // A part line holds depth, name, pivot, rotation and scale, the last three with three numbers
    // each. The allay has two parts named root, at depths 0 and 1, and the lowered pivot belongs
    // to the inner one. In the swirl the "c" lines stay the same and the part scales differ.
    const std::vector<TableCase> cases = {
        {"the nested root carries body and head, half a unit lower than its geometry puts it",
         "allay#main",
         {"m allay#main 32 32", "p 0 root 0 0 0 0 0 0 1 1 1", "p 1 root 0 23.5 0 0 0 0 1 1 1",
          "p 2 body 0 -4 0 0 0 0 1 1 1", "c 0 10 -1.5 1 -1 3 4 2 0 0 0 0 1 1 63", "p 3 right_wing -0.5 1 1 0 0 0 1 1 1",
          "c 16 14 0 -1 0 0 5 8 0 0 0 0 1 1 63", "p 2 head 0 -3 0 0 0 0 1 1 1",
          "c 0 0 -2.5 -5 -2.5 5 5 5 0 0 0 0 1 1 63"}},
        {"each ring of the riptide swirl at its own scale",
         "spin_attack#main",
         {"m spin_attack#main 64 64", "p 0 root 0 0 0 0 0 0 1 1 1", "p 1 box0 0 0 0 0 0 0 0.75 0.75 0.75",
          "c 0 0 -8 0 -8 16 32 16 0 0 0 0 1 1 63", "p 1 box1 0 0 0 0 0 0 1.5 1.5 1.5",
          "c 0 0 -8 0 -8 16 32 16 0 0 0 0 1 1 63"}},
        {"a layer without fix-ups keeps the same parts as they convert",
         "cow#main",
         {"m cow#main 64 64", "p 0 root 0 0 0 0 0 0 1 1 1", "p 1 box0 0 0 0 0 0 0 1 1 1",
          "c 0 0 -8 0 -8 16 32 16 0 0 0 0 1 1 63", "p 1 box1 0 0 0 0 0 0 1 1 1",
          "c 0 0 -8 0 -8 16 32 16 0 0 0 0 1 1 63"}},
    };
    for (const TableCase& c : cases) EXPECT_EQ(layer_lines(models.text, c.layer), c.expected) << c.what;
}

TEST(EntityGeometryFixups, PartPathsAxesAndFieldsSetOnlyWhatTheyName) {
    // Depth gives the parent: the second arm, at depth 2, follows the leg at depth 1, so its chain
    // is root/leg/arm, while the first arm's is root/arm. Their different pivots show which of
    // them a fix-up reached.
    const std::string text =
        "# head\n"
        "m a#main 16 16\n"
        "p 0 root 0 0 0 0 0 0 1 1 1\n"
        "p 1 arm 1 2 3 0 0 0 1 1 1\n"
        "c 0 0 0 0 0 1 1 1 0 0 0 0 1 1 63\n"
        "p 1 leg 4 5 6 0 0 0 1 1 1\n"
        "p 2 arm 7 8 9 0 0 0 1 1 1\n"
        "m b#main 16 16\n"
        "p 0 root 0 0 0 0 0 0 1 1 1\n"
        "p 1 arm 1 2 3 0 0 0 1 1 1";  // no final line feed
    // A path is matched against the end of a part's chain, so "leg/arm" need not start at the
    // root. The first two entries both reach the leg's arm and must add up there, one setting its
    // rotation and the other its pivot.
    const std::vector<LayerFixup> fixups = {
        // a path: only the arm under the leg
        {"a#main", "leg/arm", FixupField::Rotation, 0, -1.5707964},
        // a bare name: every arm of the layer, one axis
        {"a#main", "arm", FixupField::Pivot, 2, -0.5},
        {"b#main", "root", FixupField::Scale, kFixupAllAxes, 2},
        // a part the layer lacks is a miss; a layer the text lacks is none
        {"b#main", "tail", FixupField::Scale, kFixupAllAxes, 2},
        {"c#main", "arm", FixupField::Scale, kFixupAllAxes, 2},
        // a longer path than the chain matches nothing
        {"a#main", "x/root/arm", FixupField::Scale, kFixupAllAxes, 2},
    };
    const FixedModelText fixed = layer_fixups_apply(text, fixups);
    // Values are replaced, not added: pivot z goes from 3 and from 9 to -0.5. Scaling the root of
    // b#main leaves its arm at 1 1 1, as children keep their own numbers. The comment line and the
    // absent final line feed come through unchanged.
    EXPECT_EQ(fixed.text,
              "# head\n"
              "m a#main 16 16\n"
              "p 0 root 0 0 0 0 0 0 1 1 1\n"
              "p 1 arm 1 2 -0.5 0 0 0 1 1 1\n"
              "c 0 0 0 0 0 1 1 1 0 0 0 0 1 1 63\n"
              "p 1 leg 4 5 6 0 0 0 1 1 1\n"
              "p 2 arm 7 8 -0.5 -1.5707964 0 0 1 1 1\n"
              "m b#main 16 16\n"
              "p 0 root 0 0 0 0 0 0 2 2 2\n"
              "p 1 arm 1 2 3 0 0 0 1 1 1");
    // Misses come in table order. The entry for c#main is not among them, because the text has no
    // such layer.
    ASSERT_EQ(fixed.missed.size(), 2u);
    EXPECT_EQ(fixed.missed[0]->part, "tail");
    EXPECT_EQ(fixed.missed[1]->part, "x/root/arm");
    EXPECT_EQ(layer_fixups_apply("", fixups).text, "");
}

TEST(EntityGeometryFixups, TheBuiltInTableNamesRealLayersOnce) {
    const GeometryFacts& facts = geometry_facts_builtin();
    // Two entries with the same layer, part, field and axis would set the same number twice. An
    // all-axes entry beside a single-axis one counts as different and passes.
    std::set<std::tuple<std::string_view, std::string_view, FixupField, int>> seen;
    for (const LayerFixup& fix : layer_fixups_builtin()) {
        // A misspelt layer name has to be caught here, since applying the table reports no miss
        // for a layer the text lacks.
        EXPECT_TRUE(std::any_of(facts.layers.begin(), facts.layers.end(),
                                [&](const GeometryLayerFact& l) { return l.layer == fix.layer; }))
            << fix.layer;
        // A slash at either end would leave an empty name in the path.
        EXPECT_FALSE(fix.part.empty() || fix.part.starts_with('/') || fix.part.ends_with('/')) << fix.layer;
        EXPECT_TRUE(fix.axis == kFixupAllAxes || (fix.axis >= 0 && fix.axis < 3)) << fix.layer << ' ' << fix.part;
        EXPECT_TRUE(seen.insert({fix.layer, fix.part, fix.field, fix.axis}).second) << fix.layer << ' ' << fix.part;
    }
}

}  // namespace entity_geometry_fixups_test
}  // namespace
