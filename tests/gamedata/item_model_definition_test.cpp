// Reduction of item model definitions: which model each kind of node yields for the
// "gui" and hand contexts, with the stack properties that would select other branches
// (damage, custom model data, trims, a charged crossbow, bundle fullness) never read.
#include <gtest/gtest.h>

#include <cmath>

#include "gamedata/item_model_definition.h"

namespace {

// A text that does not parse records a non-fatal failure showing the text and yields a default
// JsonValue. The calling test therefore runs on, and its own comparison may fail as well.
JsonValue parse(std::string_view text) {
    Result<JsonValue> value = json_parse(text);
    EXPECT_TRUE(bool(value)) << text;
    return value ? std::move(value).value() : JsonValue{};
}

// Flattens the optional choice into one string so that a table row needs only one comparison. "-"
// stands for no choice at all, which keeps it apart from a choice whose model path is empty: the
// row with "minecraft:" alone expects "", not "-".
std::string reduce_text(std::string_view definition, std::string_view context) {
    auto choice = icons_read_item_model(parse(definition), nullptr, context);
    if (!choice) return "-";
    // The kind is appended only when it is present, so a special node without a kind reads just
    // like a plain model.
    return choice->model + (choice->special ? " special " + *choice->special : "");
}

struct ReductionCase {
    const char* what;
    const char* context;
    const char* definition;
    const char* expected;  // model [special kind], "-" for nothing
};

// The rows fix two different rules for selections. A display context that matches a case is final,
// even when that case draws nothing, so "gui" with an empty model gives "-" despite a fallback.
// For other properties the fallback is tried first, and the first case or entry serves when the
// fallback is absent or draws nothing: the charge_type row has an empty fallback and gives
// "arrow". Conditions likewise prefer on_false and turn to on_true only when on_false yields
// nothing.
const ReductionCase kCases[] = {
    {"plain model, prefix removed", "gui", R"({"type":"minecraft:model","model":"minecraft:item/stick"})", "item/stick"},
    {"model path of the prefix alone", "gui", R"({"type":"model","model":"minecraft:"})", ""},
    {"model without a string path", "gui", R"({"type":"model","model":3,"tints":[{"value":1}]})", "-"},
    {"not an object", "gui", R"("item/stick")", "-"},
    {"type not a string", "gui", R"({"type":1,"model":"item/stick"})", "-"},
    {"empty model", "gui", R"({"type":"minecraft:empty"})", "-"},
    {"bundle selected item", "gui", R"({"type":"minecraft:bundle/selected_item"})", "-"},
    {"prefix compared exactly", "gui", R"({"type":"Minecraft:model","model":"a"})", "-"},
    {"special with its kind", "gui",
     R"({"type":"minecraft:special","base":"minecraft:item/chest","model":{"type":"minecraft:chest"}})",
     "item/chest special chest"},
    {"special without a kind", "gui", R"({"type":"special","base":"item/x","model":{}})", "item/x"},
    {"special without a base", "gui", R"({"type":"special","model":{"type":"minecraft:shield"}})", "-"},
    {"composite takes its first drawable part", "gui",
     R"({"type":"composite","models":[{"type":"empty"},{"type":"model","model":"b"},{"type":"model","model":"c"}]})",
     "b"},
    {"composite of nothing", "gui", R"({"type":"composite","models":{}})", "-"},
    {"condition is false (damaged)", "gui",
     R"({"type":"condition","property":"minecraft:damaged","on_true":{"type":"model","model":"t"},
         "on_false":{"type":"model","model":"f"}})",
     "f"},
    {"condition falls to on_true", "gui",
     R"({"type":"condition","property":"minecraft:broken","on_true":{"type":"model","model":"t"},
         "on_false":{"type":"minecraft:empty"}})",
     "t"},
    {"display context, array case", "gui",
     R"({"type":"select","property":"minecraft:display_context","cases":[
         {"when":["gui","ground","fixed"],"model":{"type":"model","model":"flat"}}],
         "fallback":{"type":"model","model":"held"}})",
     "flat"},
    {"display context, other context takes fallback", "firstperson_righthand",
     R"({"type":"select","property":"display_context","cases":[
         {"when":["gui","ground","fixed"],"model":{"type":"model","model":"flat"}}],
         "fallback":{"type":"model","model":"held"}})",
     "held"},
    {"display context, when with prefix never matches", "gui",
     R"({"type":"select","property":"display_context","cases":[
         {"when":"minecraft:gui","model":{"type":"model","model":"flat"}}],
         "fallback":{"type":"model","model":"held"}})",
     "held"},
    {"display context, matching case of nothing is final", "gui",
     R"({"type":"select","property":"display_context","cases":[
         {"when":"gui","model":{"type":"empty"}}],"fallback":{"type":"model","model":"held"}})",
     "-"},
    {"custom model data select takes fallback", "gui",
     R"({"type":"select","property":"minecraft:custom_model_data","cases":[
         {"when":"x","model":{"type":"model","model":"first"}}],"fallback":{"type":"model","model":"fb"}})",
     "fb"},
    {"trim select without fallback takes first case", "gui",
     R"({"type":"select","property":"minecraft:trim_material","cases":[
         {"when":"gold","model":{"type":"model","model":"gold"}},{"when":"iron","model":{"type":"model","model":"iron"}}]})",
     "gold"},
    {"charged crossbow select, fallback of nothing", "gui",
     R"({"type":"select","property":"minecraft:charge_type","cases":[
         {"when":"arrow","model":{"type":"model","model":"arrow"}}],"fallback":{"type":"empty"}})",
     "arrow"},
    {"select with no cases and no fallback", "gui", R"({"type":"select","property":"x","cases":[]})", "-"},
    {"range dispatch (damage) takes fallback", "gui",
     R"({"type":"range_dispatch","property":"minecraft:damage","entries":[
         {"threshold":0.5,"model":{"type":"model","model":"worn"}}],"fallback":{"type":"model","model":"new"}})",
     "new"},
    {"range dispatch (bundle fullness) without fallback", "gui",
     R"({"type":"minecraft:range_dispatch","property":"minecraft:bundle/fullness","entries":[
         {"threshold":0.0,"model":{"type":"model","model":"filled"}}]})",
     "filled"},
    {"range dispatch of nothing", "gui", R"({"type":"range_dispatch","entries":"x"})", "-"},
};

TEST(ItemModelDefinition, ReducesEveryNodeKind) {
    // EXPECT lets the remaining rows run after a mismatch, and the row's description tells which
    // one failed.
    for (const ReductionCase& c : kCases) EXPECT_EQ(reduce_text(c.definition, c.context), c.expected) << c.what;
}

// The one definition is reduced under two contexts, so the context must be carried down through
// the composite and the condition to reach the select node. The condition has no on_true, which
// leaves on_false as the only way down.
TEST(ItemModelDefinition, NestedNodesReachTheirLeaf) {
    // A selection inside a condition inside a composite, as the shipped bow and crossbow nest them.
    const char* definition = R"({"type":"composite","models":[{"type":"condition","property":"using_item",
        "on_false":{"type":"select","property":"display_context","cases":[
            {"when":"firstperson_righthand","model":{"type":"model","model":"hand"}}],
            "fallback":{"type":"special","base":"item/trident","model":{"type":"minecraft:trident"}}}}]})";
    // "gui" matches no case, so the fallback is taken: the special node gives its base as the
    // model and its kind with the prefix removed.
    EXPECT_EQ(reduce_text(definition, "gui"), "item/trident special trident");
    EXPECT_EQ(reduce_text(definition, "firstperson_righthand"), "hand");
}

// The deep tree is assembled from values in memory, so it does not pass through the text parser
// and the depth limit is tested on the model reader itself.
TEST(ItemModelDefinition, TreesDeeperThanTheReaderAllowsYieldNothing) {
    // Four times the depth the reader follows: deep enough that a reader without the limit
    // would reduce it to its leaf, shallow enough that the tree's own destruction (which
    // recurses) stays far from the stack's end in an unoptimised build.
    JsonValue node = parse(R"({"type":"model","model":"leaf"})");
    // Each turn puts the tree so far into a composite with a single part. Every wrapper adds two
    // levels of JSON, an object and an array, while the leaf stays the only thing that could be
    // drawn.
    for (int i = 0; i < 4 * kJsonMaxDepth; ++i) {
        JsonObject wrapper;
        wrapper.insert_or_assign("type", "composite");
        JsonArray parts;
        parts.push_back(std::move(node));
        wrapper.insert_or_assign("models", JsonValue(std::move(parts)));
        // node was moved from when it became the part, so it must be given the new wrapper before
        // the next turn uses it again.
        node = JsonValue(std::move(wrapper));
    }
    EXPECT_FALSE(icons_read_item_model(node, nullptr, "gui"));
    // What the reader can hold still reduces.
    std::string text = R"({"type":"model","model":"leaf"})";
    // Twenty wrappers plus the leaf object nest 41 levels deep. Because this shape still gives
    // "leaf", the empty result above comes from the depth and not from composites inside
    // composites.
    for (int i = 0; i < 20; ++i) text = R"({"type":"composite","models":[)" + text + "]}";
    EXPECT_EQ(reduce_text(text, "gui"), "leaf");
}

// The expected colour is red, green and blue, each from 0 to 1.
struct TintCase {
    const char* what;
    const char* tint;
    ItemTint expected;
};

TEST(ItemModelDefinition, TintColours) {
    // Colours are packed integers whose low 24 bits are red, green and blue. -12012264 is
    // 0xFF48B518 in 32-bit two's complement, giving 0x48, 0xB5 and 0x18; 16711680 is 0xFF0000,
    // pure red. 1e300 fits no integer type and converting it directly would be undefined in C++,
    // so it has to be clamped first.
    const TintCase cases[] = {
        {"negative opaque ARGB value", R"({"type":"minecraft:dye","value":-12012264})", {0x48 / 255.0f, 0xB5 / 255.0f, 0x18 / 255.0f}},
        {"only a default", R"({"type":"dye","default":16711680})", {1, 0, 0}},
        {"value wins over default", R"({"type":"dye","default":255,"value":65280})", {0, 1, 0}},
        {"neither gives white", R"({"type":"minecraft:potion"})", {1, 1, 1}},
        {"not an object gives white", R"(7)", {1, 1, 1}},
        {"huge value saturates", R"({"type":"constant","value":1e300})", {1, 1, 1}},
        {"grass without a colormap", R"({"type":"minecraft:grass","temperature":0.9})", {0.57f, 0.74f, 0.35f}},
    };
    for (const TintCase& c : cases) {
        const ItemTint colour = item_tint_colour(parse(c.tint), nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(colour[i], c.expected[i]) << c.what << " channel " << i;
    }
}

TEST(ItemModelDefinition, GrassTintReadsTheColormap) {
    // Each pixel holds its own column and row, so the colour names the pixel read.
    PngImage colormap;
    // With 256 columns and rows, every coordinate fits a colour byte exactly, so no two pixels
    // share the same red and green.
    colormap.width = colormap.height = 256;
    // Rows must be the outer loop because pixels are stored row by row: pixel (x, y) starts at
    // byte (y * 256 + x) * 4.
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            colormap.rgba.insert(colormap.rgba.end(), {uint8_t(x), uint8_t(y), 7, 255});
    // Both inputs are clamped to 0..1, and downfall is then multiplied by temperature. Column is
    // (1 - temperature) * 255 and row is (1 - product) * 255, both cut to whole numbers. For 0.75
    // and 0.4 the column is 63.75, so 63; the product is 0.3 and the row 178.5, so 178. Missing
    // inputs act as 0.5 and 1.0.
    struct Case {
        const char* tint;
        int column, row;
    } cases[] = {
        {R"({"type":"grass","temperature":0.5,"downfall":1.0})", 127, 127},
        {R"({"type":"minecraft:grass"})", 127, 127},
        {R"({"type":"grass","temperature":2,"downfall":-1})", 0, 255},
        {R"({"type":"grass","temperature":0,"downfall":0.3})", 255, 255},
        {R"({"type":"grass","temperature":0.75,"downfall":0.4})", 63, 178},
    };
    for (const Case& c : cases) {
        const ItemTint colour = item_tint_colour(parse(c.tint), &colormap);
        // Rounding recovers the stored byte even if the float product lands just below the whole
        // number.
        EXPECT_EQ(std::lround(colour[0] * 255), c.column) << c.tint;
        EXPECT_EQ(std::lround(colour[1] * 255), c.row) << c.tint;
    }
    // A small colormap clamps to its last column and row.
    PngImage tiny{{9, 8, 7, 255, 1, 2, 3, 255}, 2, 1};
    // Temperature 0 asks for column 255 and row 255 of an image two pixels wide and one high.
    // Clamping gives column 1, row 0, whose red is 1; the first pixel would give 9.
    const ItemTint colour = item_tint_colour(parse(R"({"type":"grass","temperature":0})"), &tiny);
    EXPECT_FLOAT_EQ(colour[0], 1 / 255.0f);
}

TEST(ItemModelDefinition, TintsFollowTheModelNodeInOrder) {
    auto choice = icons_read_item_model(
        parse(R"({"type":"model","model":"item/leather_helmet","tints":[{"type":"dye","default":-6265536},{"value":255}]})"),
        nullptr, "gui");
    // A fatal check, since the lines below dereference the choice; the size check after it guards
    // the indexing in the same way.
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->tints.size(), 2u);
    // -6265536 is 0xFFA06540, so the first tint's red is 0xA0. The second tint has no type, yet
    // its value 255 is still read as pure blue.
    EXPECT_FLOAT_EQ(choice->tints[0][0], 0xA0 / 255.0f);
    EXPECT_FLOAT_EQ(choice->tints[1][2], 1.0f);
    EXPECT_FALSE(choice->special);
}

}  // namespace
