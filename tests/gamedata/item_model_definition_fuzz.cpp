// Reduces item model definitions made of arbitrary bytes for every display context, with
// and without a colormap: nothing may crash or recurse without bound, and every tint that
// comes out must be a colour in 0..1.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_agree.h"
#include "gamedata/item_model_definition.h"

int item_model_definition_fuzz_one_input(const uint8_t* data, size_t size) {
    Result<JsonValue> definition = json_parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!definition) return 0;
    PngImage colormap{std::vector<uint8_t>(3 * 2 * 4, 200), 3, 2};
    for (const PngImage* map : {static_cast<const PngImage*>(nullptr), static_cast<const PngImage*>(&colormap)}) {
        for (std::string_view context : {"gui", "firstperson_righthand", "ground", ""}) {
            auto choice = icons_read_item_model((*definition)["model"], map, context);
            if (!choice) continue;
            agree(!choice->special || choice->tints.empty());
            for (const ItemTint& tint : choice->tints)
                for (float c : tint) agree(c >= 0.0f && c <= 1.0f);
        }
    }
    return 0;
}
