// The per-layer recipes on small geometry files written here from the published
// format: worn armour from a geometry that inherits the body it is worn on, layers cut
// from a larger geometry, variants drawn at another size, and boxes laid out for a
// texture of another size than the game's.
#include "gamedata/entity_geometry_recipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {
namespace entity_geometry_recipes_test {

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; in >> field;) out.push_back(field);
    return out;
}

// One layer converted from one file: its lines, empty when it stays a stand-in.
std::vector<std::string> layer_lines(const std::string& file, const std::string& layer, const std::string& geometry,
                                     const std::string& size, const std::string& more_facts = "") {
    const GeometryFacts facts = geometry_facts_parse("commit abc\nl " + layer + " a.geo.json " + geometry +
                                                     " likely " + size + "\n" + more_facts);
    const ConvertedModels models = entity_models_convert(facts, {{"a.geo.json", file}});
    std::vector<std::string> lines;
    std::istringstream in(models.text);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("#")) lines.push_back(line);
    return lines;
}

// Each part with the inflate of its boxes: "hat 1.5"; a part without boxes alone.
std::vector<std::string> parts_and_inflates(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string part;
    bool boxed = true;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = fields_of(line);
        if (f.empty()) continue;
        if (f[0] == "p") {
            if (!boxed) out.push_back(part);
            part = f[2];
            boxed = false;
        } else if (f[0] == "c" && f.size() > 9) {
            out.push_back(part + " " + f[9]);
            boxed = true;
        }
    }
    if (!boxed) out.push_back(part);
    return out;
}

std::string current_file(const std::string& bones, int width = 64, int height = 64, const char* id = "geometry.test") {
    return std::string(R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":")") + id +
           R"(","texture_width":)" + std::to_string(width) + R"(,"texture_height":)" + std::to_string(height) +
           R"(},"bones":[)" + bones + "]}]}";
}

std::string box(const char* name, const char* parent, const char* pivot, const char* cubes) {
    return std::string(R"({"name":")") + name + R"(","parent":")" + parent + R"(","pivot":[)" + pivot +
           R"(],"cubes":[)" + cubes + "]}";
}

// The older layout as the vendor writes worn armour: the body's bones, an armour
// geometry inheriting them with an inflate per bone, and a piece per slot inheriting
// that; the leggings inherit the body directly with their own inflates. Nothing in a
// piece takes the other parts' boxes away.
const std::string kArmourFile = std::string(R"({"format_version":"1.8.0",)") +
    R"("geometry.body":{"texturewidth":64,"textureheight":32,"bones":[)" +
    R"({"name":"waist","pivot":[0,12,0]},)" +
    box("body", "waist", "0,24,0", R"({"origin":[-4,12,-2],"size":[8,12,4],"uv":[16,16]})") + "," +
    box("head", "body", "0,24,0", R"({"origin":[-4,24,-4],"size":[8,8,8],"uv":[0,0]})") + "," +
    box("hat", "head", "0,24,0", R"({"origin":[-4,24,-4],"size":[8,8,8],"uv":[32,0]})") + "," +
    box("rightArm", "body", "-5,22,0", R"({"origin":[-8,12,-2],"size":[4,12,4],"uv":[40,16]})") + "," +
    box("leftArm", "body", "5,22,0", R"({"origin":[4,12,-2],"size":[4,12,4],"uv":[40,16],"mirror":true})") + "," +
    box("rightLeg", "body", "-1.9,12,0", R"({"origin":[-3.9,0,-2],"size":[4,12,4],"uv":[0,16]})") + "," +
    box("leftLeg", "body", "1.9,12,0", R"({"origin":[-0.1,0,-2],"size":[4,12,4],"uv":[0,16],"mirror":true})") + "," +
    R"({"name":"rightItem","parent":"rightArm","pivot":[-6,15,1]}]},)" +
    R"("geometry.body.armor:geometry.body":{"bones":[)" +
    R"({"name":"head","parent":"body","pivot":[0,24,0],"inflate":1,"cubes":[{"origin":[-4,24,-4],"size":[8,8,8],"uv":[0,0]}]},)" +
    R"({"name":"hat","parent":"head","pivot":[0,24,0],"inflate":1.5,"cubes":[{"origin":[-4,24,-4],"size":[8,8,8],"uv":[32,0]}]},)" +
    R"({"name":"body","parent":"waist","pivot":[0,24,0],"inflate":1.01,"cubes":[{"origin":[-4,12,-2],"size":[8,12,4],"uv":[16,16]}]},)" +
    R"({"name":"rightArm","parent":"body","pivot":[-5,22,0],"inflate":1,"cubes":[{"origin":[-8,12,-2],"size":[4,12,4],"uv":[40,16]}]},)" +
    R"({"name":"leftArm","parent":"body","pivot":[5,22,0],"inflate":1,"mirror":true,"cubes":[{"origin":[4,12,-2],"size":[4,12,4],"uv":[40,16]}]},)" +
    R"({"name":"rightLeg","parent":"body","pivot":[-1.9,12,0],"inflate":1,"cubes":[{"origin":[-3.9,0,-2],"size":[4,12,4],"uv":[0,16]}]},)" +
    R"({"name":"leftLeg","parent":"body","pivot":[1.9,12,0],"inflate":1,"mirror":true,"cubes":[{"origin":[-0.1,0,-2],"size":[4,12,4],"uv":[0,16]}]}]},)" +
    R"("geometry.body.armor.helmet:geometry.body.armor":{"bones":[]},)" +
    R"("geometry.body.armor.chestplate:geometry.body.armor":{"bones":[]},)" +
    R"("geometry.body.armor.boots:geometry.body.armor":{"bones":[]},)" +
    R"("geometry.body.armor.leggings:geometry.body":{"bones":[)" +
    R"({"name":"body","parent":"waist","pivot":[0,24,0],"inflate":0.5,"cubes":[{"origin":[-4,12,-2],"size":[8,12,4],"uv":[16,16]}]},)" +
    R"({"name":"rightLeg","parent":"body","pivot":[-1.9,12,0],"inflate":0.49,"cubes":[{"origin":[-3.9,0,-2],"size":[4,12,4],"uv":[0,16]}]},)" +
    R"({"name":"leftLeg","parent":"body","pivot":[1.9,12,0],"inflate":0.49,"mirror":true,"cubes":[{"origin":[-0.1,0,-2],"size":[4,12,4],"uv":[0,16]}]}]}})";

TEST(EntityGeometryRecipes, EachArmourPieceKeepsThePartsItCoversWithTheirInflate) {
    struct Case {
        const char* layer;
        const char* geometry;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {"zombie#helmet", "geometry.body.armor.helmet", {"root", "head 1", "hat 1.5"}},
        {"zombie#chestplate", "geometry.body.armor.chestplate", {"root", "body 1.01", "left_arm 1", "right_arm 1"}},
        {"zombie#leggings", "geometry.body.armor.leggings", {"root", "body 0.5", "left_leg 0.49", "right_leg 0.49"}},
        {"zombie#boots", "geometry.body.armor.boots", {"root", "left_leg 1", "right_leg 1"}},
        // The small stand's armour is the armour at half its size, inflate included.
        {"armor_stand_small#helmet", "geometry.body.armor.helmet", {"root", "head 0.5", "hat 0.75"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = layer_lines(kArmourFile, c.layer, c.geometry, "64 32");
        ASSERT_FALSE(lines.empty()) << c.layer;
        EXPECT_EQ(lines[0], "m " + std::string(c.layer) + " 64 32");
        EXPECT_EQ(parts_and_inflates(lines), c.parts) << c.layer;
    }
    // The pieces sit where the wearer's parts pivot, the wearer made from the body the
    // armour inherits: each armour part line is one of the body's, an arm at its
    // shoulder, the hat under the head.
    const std::vector<std::string> body = layer_lines(kArmourFile, "zombie#main", "geometry.body", "64 32");
    for (const char* piece : {"helmet", "chestplate", "leggings", "boots"}) {
        const std::vector<std::string> worn = layer_lines(kArmourFile, std::string("zombie#") + piece,
                                                          std::string("geometry.body.armor.") + piece, "64 32");
        for (const std::string& line : worn) {
            if (line.starts_with("p ")) {
                EXPECT_NE(std::find(body.begin(), body.end(), line), body.end()) << line;
            }
        }
    }
    const std::vector<std::string> chest =
        layer_lines(kArmourFile, "zombie#chestplate", "geometry.body.armor.chestplate", "64 32");
    EXPECT_NE(std::find(chest.begin(), chest.end(), "p 1 right_arm -5 2 0 0 0 0 1 1 1"), chest.end());
    const std::vector<std::string> helmet = layer_lines(kArmourFile, "zombie#helmet", "geometry.body.armor.helmet", "64 32");
    EXPECT_NE(std::find(helmet.begin(), helmet.end(), "p 2 hat 0 0 0 0 0 0 1 1 1"), helmet.end());
}

TEST(EntityGeometryRecipes, LayersCutFromALargerGeometryTakeTheirOwnBoxes) {
    struct Case {
        const char* layer;
        const char* geometry;
        std::string file;
        const char* size;
        std::vector<std::string> parts;
    };
    const std::string camel = current_file(
        box("body", "", "0,20,0", R"({"origin":[-7,14,-8],"size":[14,10,16],"uv":[0,0]})") + "," +
        box("head", "body", "0,22,-8", R"({"origin":[-3,20,-14],"size":[6,6,6],"uv":[0,30]})") + "," +
        box("saddle", "body", "0,24,0", R"({"origin":[-5,24,-4],"size":[10,2,8],"uv":[60,0],"inflate":0.1})") + "," +
        box("bridle", "head", "0,22,-8", R"({"origin":[-3,20,-14],"size":[6,6,6],"uv":[60,20],"inflate":0.1})") + "," +
        box("reinsLeft", "bridle", "3,22,-10", R"({"origin":[3,22,-10],"size":[0,2,8],"uv":[90,0]})"),
        128, 128, "geometry.camel");
    const std::string parched = current_file(
        box("head", "", "0,24,0",
            R"({"origin":[-4,24,-4],"size":[8,8,8],"uv":[0,0]},)"
            R"({"origin":[-4,24,-4],"size":[8,8,8],"uv":[32,0],"inflate":0.25})") + "," +
        box("body", "", "0,24,0", R"({"origin":[-4,12,-2],"size":[8,12,4],"uv":[16,16]})"),
        64, 64, "geometry.parched");
    const std::string sulfur = current_file(
        box("cube", "", "0,0,0",
            R"({"origin":[-3,1,-3],"size":[6,6,6],"uv":[0,16]},{"origin":[-4,0,-4],"size":[8,8,8],"uv":[0,0]})"),
        64, 64, "geometry.sulfur_cube");
    const std::string piglin = current_file(
        box("body", "", "0,24,0", R"({"origin":[-4,12,-2],"size":[8,12,4],"uv":[16,16]})") + "," +
        box("head", "body", "0,24,0", R"({"origin":[-5,24,-4],"size":[10,8,8],"uv":[0,0]})") + "," +
        box("leftear", "head", "4.5,30,0", R"({"origin":[4,25,-2],"size":[1,5,4],"uv":[51,6]})"),
        64, 64, "geometry.piglin");
    const std::string dragon = current_file(
        box("head", "", "0,4,0", R"({"origin":[-6,4,-14],"size":[12,5,16],"uv":[0,0]})") + "," +
        box("jaw", "", "0,4,-8", R"({"origin":[-6,0,-24],"size":[12,4,16],"uv":[0,20]})"),
        256, 256, "geometry.dragon_head");
    const std::vector<Case> cases = {
        // The saddle is the tack with the parts it hangs from, which the wearer moves; the
        // body leaves the tack out.
        {"camel#saddle", "geometry.camel", camel, "128 128", {"root", "body", "saddle 0.1", "head", "bridle 0.1", "reins_left 0"}},
        {"camel#main", "geometry.camel", camel, "128 128", {"root", "body 0", "head 0"}},
        // Outer boxes kept as the inflated second boxes of the body's bones.
        {"parched#outer", "geometry.parched", parched, "64 64", {"root", "head 0.25"}},
        {"parched#main", "geometry.parched", parched, "64 64", {"root", "body 0", "head 0"}},
        // One bone with the body and what shows inside it.
        {"sulfur_cube#main", "geometry.sulfur_cube", sulfur, "64 64", {"root", "cube 0"}},
        {"sulfur_cube#inner", "geometry.sulfur_cube", sulfur, "64 64", {"root", "cube 0"}},
        // A mob's head as a skull: the head and what hangs from it.
        {"piglin_head#main", "geometry.piglin", piglin, "64 64", {"root", "head 0", "left_ear 0"}},
        // A collar the vendor paints on the body stands just off the body's boxes.
        {"cat#collar", "geometry.parched", parched, "64 64", {"root", "body 0.1", "head 0.1", "head 0.35"}},
        // The skull's jaw moves with its head.
        {"dragon_skull#main", "geometry.dragon_head", dragon, "256 256", {"root", "head 0", "jaw 0"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines =
            layer_lines(c.file, c.layer, c.geometry, c.size, "n geometry.piglin leftear left_ear\n");
        EXPECT_EQ(parts_and_inflates(lines), c.parts) << c.layer;
    }
    // Which of the sulfur cube's boxes: the large one outside, the small one within.
    EXPECT_EQ(layer_lines(sulfur, "sulfur_cube#main", "geometry.sulfur_cube", "64 64").at(3).substr(0, 6), "c 0 0 ");
    EXPECT_EQ(layer_lines(sulfur, "sulfur_cube#inner", "geometry.sulfur_cube", "64 64").at(3).substr(0, 7), "c 0 16 ");
    EXPECT_EQ(layer_lines(dragon, "dragon_skull#main", "geometry.dragon_head", "256 256").at(4), "p 2 jaw 0 0 -8 0 0 0 1 1 1");
}

TEST(EntityGeometryRecipes, BoxesLandOnTheGameTextureOrTheLayerStaysAStandIn) {
    // Laid out for 64 x 32 but inside the left 48 columns: the game's narrower texture
    // takes the same pixels.
    const std::string narrow = current_file(
        box("head", "", "0,8,0", R"({"origin":[-4,4,-3],"size":[8,6,6],"uv":[1,5]})") + "," +
        box("tail", "", "0,8,6", R"({"origin":[-2,2,6],"size":[4,9,5],"uv":[30,0]})"),
        64, 32);
    const std::vector<std::string> fox = layer_lines(narrow, "fox#main", "geometry.test", "48 32");
    ASSERT_FALSE(fox.empty());
    EXPECT_EQ(fox[0], "m fox#main 48 32");
    EXPECT_EQ(fields_of(fox[3])[1], "1");
    EXPECT_EQ(fields_of(fox[5])[1], "30");
    // A box reaching past column 48 would sample beside the game's texture.
    const std::string wide = current_file(box("tail", "", "0,8,6", R"({"origin":[-2,2,6],"size":[4,9,5],"uv":[31,0]})"), 64, 32);
    EXPECT_TRUE(layer_lines(wide, "fox#main", "geometry.test", "48 32").empty());
    // The same for a face of its own.
    const std::string face = current_file(
        box("ear", "", "0,8,0", R"({"origin":[0,8,0],"size":[2,2,1],"uv":{"north":{"uv":[46,0],"uv_size":[3,2]}}})"), 64, 32);
    EXPECT_TRUE(layer_lines(face, "fox#main", "geometry.test", "48 32").empty());
    EXPECT_FALSE(layer_lines(face, "fox#main", "geometry.test", "64 32").empty());

    // The sheep's skin and wool, packed by the vendor into one texture (the wool below),
    // land on the game's two textures of 32 rows.
    const std::string shorn = current_file(box("body", "", "0,19,2", R"({"origin":[-4,13,-5],"size":[8,16,6],"uv":[28,8]})"));
    const std::string woolly =
        current_file(box("body", "", "0,19,2", R"({"origin":[-4,13,-5],"size":[8,16,6],"uv":[28,40],"inflate":1.75})"));
    const std::vector<std::string> skin = layer_lines(shorn, "sheep#main", "geometry.test", "64 64");
    const std::vector<std::string> wool = layer_lines(woolly, "sheep#wool", "geometry.test", "64 64");
    ASSERT_EQ(skin.size(), 4u);
    ASSERT_EQ(wool.size(), 4u);
    EXPECT_EQ(skin[0], "m sheep#main 64 32");
    EXPECT_EQ(fields_of(skin[3])[2], "8");
    EXPECT_EQ(wool[0], "m sheep#wool 64 32");
    EXPECT_EQ(fields_of(wool[3])[2], "8");
    EXPECT_TRUE(layer_lines(shorn, "sheep#wool", "geometry.test", "64 64").empty()) << "no wool in the lower half";
    EXPECT_TRUE(layer_lines(woolly, "sheep#main", "geometry.test", "64 64").empty()) << "below the skin's rows";

    // A head drawn with its mob's texture: the mob's size, here taller than the head's.
    const std::string head = current_file(
        box("head", "", "0,0,0", R"({"origin":[-4,0,-4],"size":[8,8,8],"uv":[0,0]})"), 64, 32, "geometry.mob_head");
    EXPECT_EQ(layer_lines(head, "creeper_head#main", "geometry.mob_head", "64 32", "l creeper#main - - none 64 64\n").at(0),
              "m creeper_head#main 64 64");
    EXPECT_EQ(layer_lines(head, "zombie_head#main", "geometry.mob_head", "64 32").at(0), "m zombie_head#main 64 64");
    // The zombie's skin has the player's 64 x 64 layout, whose upper half is the vendor's.
    EXPECT_EQ(layer_lines(head, "zombie#main", "geometry.mob_head", "64 32").at(0), "m zombie#main 64 64");
    // A baby's leggings on the grown-up leggings texture.
    const std::string baby_legs = current_file(
        box("right_leg", "", "-1,6,0", R"({"origin":[-2,0,-1],"size":[2,6,2],"uv":[0,16],"inflate":0.25})"), 64, 64);
    EXPECT_EQ(layer_lines(baby_legs, "zombie_baby#leggings", "geometry.test", "64 64",
                          "l zombie#leggings - - none 64 32\n")
                  .at(0),
              "m zombie_baby#leggings 64 32");
}

TEST(EntityGeometryRecipes, VariantsDrawnAtAnotherSizeAndTheArrowRows) {
    // The vendor's happy ghast, stored four times larger: the grown one divided back,
    // its young kept at the stored size (drawn at 0.2375 against the grown one's 4).
    const std::string ghast = current_file(
        box("body", "", "0,32,0", R"({"origin":[-32,32,-32],"size":[64,64,64],"uv":[0,0]})"), 64, 64,
        "geometry.happy_ghast");
    EXPECT_EQ(layer_lines(ghast, "happy_ghast#main", "geometry.happy_ghast", "64 64").at(2),
              "p 1 body 0 16 0 0 0 0 1 1 1");
    EXPECT_EQ(layer_lines(ghast, "happy_ghast_baby#main", "geometry.happy_ghast", "64 64").at(2),
              "p 1 body 0 -8 0 0 0 0 1 1 1");
    // The small armour stand: half the stand, still on its feet (y 24).
    const std::string stand = current_file(
        box("base", "", "0,0,0", R"({"origin":[-6,0,-6],"size":[12,1,12],"uv":[0,32]})") + "," +
        box("head", "", "0,24,0", R"({"origin":[-1,24,-1],"size":[2,7,2],"uv":[0,0]})"));
    EXPECT_EQ(layer_lines(stand, "armor_stand_small#main", "geometry.test", "64 64"),
              (std::vector<std::string>{"m armor_stand_small#main 64 64", "p 0 root 0 0 0 0 0 0 1 1 1",
                                        "p 1 base 0 24 0 0 0 0 1 1 1", "c 0 32 -3 -0.5 -3 6 0.5 6 0 0 0 0 1 1 63",
                                        "p 1 head 0 12 0 0 0 0 1 1 1", "c 0 0 -0.5 -3.5 -0.5 1 3.5 1 0 0 0 0 1 1 63"}));
    // Every box of the arrow stretches the texture's rows: the row scale 0.8.
    const std::string arrow = current_file(
        box("body", "", "0,24,0", R"({"origin":[-8,22,0],"size":[16,4,0],"uv":[0,0]},{"origin":[0,22,-2],"size":[0,4,4],"uv":[0,5]})"),
        32, 32);
    for (const std::string& line : layer_lines(arrow, "arrow#main", "geometry.test", "32 32"))
        if (line.starts_with("c ")) {
            EXPECT_EQ(fields_of(line).at(14), "0.8") << line;
        }
}

// The recipes reach the real layers through the built-in facts: names and sizes as the
// model text and the vendor's files have them.
TEST(EntityGeometryRecipes, TheBuiltInLayersGetTheirRecipes) {
    const GeometryFacts& facts = geometry_facts_builtin();
    auto recipe_of = [&](std::string_view name) {
        const GeometryLayerFact* layer = geometry_layer_fact(facts, name);
        EXPECT_NE(layer, nullptr) << name;
        return layer ? layer_recipe(*layer, facts) : LayerRecipe{};
    };
    struct Case {
        const char* layer;
        double width, height, scale_divisor, v_scale;
    };
    const std::vector<Case> cases = {
        {"fox#main", 48, 32, 1, 1},          {"zombie#main", 64, 64, 1, 1},
        {"zombie#helmet", 64, 32, 1, 1},     {"zombie_baby#leggings", 64, 32, 1, 1},
        {"zombie_head#main", 64, 64, 1, 1},  {"skeleton_skull#main", 64, 32, 1, 1},
        {"sheep#wool", 64, 32, 1, 1},        {"armor_stand_small#boots", 64, 32, 2, 1},
        {"happy_ghast#main", 64, 64, 4, 1},  {"happy_ghast_baby#main", 64, 64, 1, 1},
        {"happy_ghast_baby_ropes#main", 64, 64, 1, 1}, {"arrow#main", 32, 32, 1, 0.8},
    };
    for (const Case& c : cases) {
        const LayerRecipe recipe = recipe_of(c.layer);
        EXPECT_EQ(recipe.texture_width, c.width) << c.layer;
        EXPECT_EQ(recipe.texture_height, c.height) << c.layer;
        EXPECT_EQ(recipe.scale_divisor, c.scale_divisor) << c.layer;
        EXPECT_EQ(recipe.v_scale, c.v_scale) << c.layer;
    }
    EXPECT_EQ(armour_piece_parts("leggings"), (std::vector<std::string>{"body", "right_leg", "left_leg"}));
    EXPECT_TRUE(armour_piece_parts("saddle").empty());
}

}  // namespace entity_geometry_recipes_test
}  // namespace
