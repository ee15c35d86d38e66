// Reads arbitrary bytes as a vendor geometry file and converts every geometry in it
// under a few recipes, with fix-ups laid over: nothing may crash or loop, and what
// comes out must be model text whose lines are whole and whose parts nest one level
// at a time.
#include <cstdint>
#include <string>
#include <string_view>

#include "gamedata/entity_geometry.h"
#include "gamedata/entity_geometry_fixups.h"
#include "support/fuzz_agree.h"

namespace {
namespace entity_geometry_fuzz {

size_t field_count(std::string_view line) {
    size_t fields = 1;
    for (char c : line) fields += c == ' ';
    return fields;
}

void check_text(const std::string& text) {
    if (text.empty()) return;
    agree(text.starts_with("m ") && text.ends_with('\n'));
    size_t start = 0;
    long depth = -1;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.starts_with("m ")) {
            agree(field_count(line) == 4);
        } else if (line.starts_with("p ")) {
            agree(field_count(line) == 12);
            const long next = std::stol(std::string(line.substr(2, line.find(' ', 2) - 2)));
            agree(next <= depth + 1 && (depth >= 0 || next == 0));
            depth = next;
        } else {
            agree(line.starts_with("c ") && field_count(line) == 16 && depth >= 0);
        }
    }
}

}  // namespace entity_geometry_fuzz
}  // namespace

int entity_geometry_fuzz_one_input(const uint8_t* data, size_t size) {
    using namespace entity_geometry_fuzz;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto geometries = geometry_file_parse(input);
    if (!geometries) return 0;
    BoneNames names;
    names.renames = {{"head", "body"}, {"leg0", "left_arm"}};
    names.left_out = {"waist"};
    LayerRecipe scaled;
    scaled.scale_divisor = 4.5;
    scaled.body_turn = {90, 0, 0};
    LayerRecipe only;
    only.only = {"head", "body"};
    // Fix-ups on whatever parts the file names; the text must stay whole.
    static constexpr LayerFixup kFixups[] = {{"fuzz#main", "root/body", FixupField::Rotation, 0, 1.5},
                                             {"fuzz#main", "left_arm", FixupField::Scale, kFixupAllAxes, 0.5},
                                             {"fuzz#main", "root", FixupField::Pivot, 1, -2}};
    for (const Geometry& geometry : *geometries)
        for (const LayerRecipe& recipe : {LayerRecipe{}, scaled, only}) {
            const std::string text = geometry_layer_text(geometry, "fuzz#main", names, recipe);
            check_text(text);
            check_text(layer_fixups_apply(text, kFixups).text);
        }
    return 0;
}
