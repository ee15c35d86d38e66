/*
 * Picks a tint number for a block from its name, and reads colormap images out of the jar. Names
 * with a fixed tint come from a table; the others are tested one by one after it, and a name that
 * matches nothing gets kTintNone. For growing stems and redstone wire a property is added to a
 * base number, so the kind also carries the age or power.
 */
#include "gamedata/block_tint_kind.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

struct NamedTint {
    std::string_view name;
    TintKind kind;
};

// The size has to follow the rows: with fewer rows the rest would be entries with an empty name
// and kind 0.
constexpr std::array<NamedTint, 20> kNamedTints = {{
    {"grass_block", 1}, {"short_grass", 1}, {"tall_grass", 1}, {"fern", 1}, {"large_fern", 1},
    {"potted_fern", 1}, {"bush", 1}, {"sugar_cane", 1}, {"pink_petals", 1}, {"wildflowers", 1},
    {"oak_leaves", 2}, {"jungle_leaves", 2}, {"acacia_leaves", 2}, {"dark_oak_leaves", 2},
    {"mangrove_leaves", 2}, {"vine", 2}, {"leaf_litter", 2},
    {"birch_leaves", 3}, {"spruce_leaves", 4}, {"water_cauldron", 5},
}};

}  // namespace

namespace {

// The first such property as an unsigned 8-bit number; 0 when absent or unreadable.
uint8_t property_small_number(const PropertyPairs& properties, std::string_view name) {
    std::optional<std::string_view> value = block_property_find(properties, name);
    return value ? block_property_u8(*value).value_or(0) : 0;
}

}  // namespace

TintKind blocks_tint_kind(std::string_view block, const PropertyPairs& properties) {
    for (const NamedTint& entry : kNamedTints)
        if (entry.name == block) return entry.kind;
    if (block == "lily_pad") return 6;
    if (block == "attached_melon_stem" || block == "attached_pumpkin_stem") return 7;
    // Capping the age at 7 keeps stems within 32 to 39: age=3 gives 35, while an uncapped 9 would
    // give 41, the number of wire at power 1.
    if (block == "melon_stem" || block == "pumpkin_stem")
        return static_cast<TintKind>(kTintStemBase + std::min<uint8_t>(property_small_number(properties, "age"), 7));
    if (block == "redstone_wire")
        return static_cast<TintKind>(kTintRedstoneBase +
                                     std::min<uint8_t>(property_small_number(properties, "power"), 15));
    return kTintNone;
}

std::optional<PngImage> blocks_load_colormap(ZipArchive& jar, std::string_view name) {
    Result<std::vector<uint8_t>> bytes =
        zip_read(jar, "assets/minecraft/textures/colormap/" + std::string(name) + ".png");
    if (!bytes) return std::nullopt;
    Result<PngImage> image = png_decode(*bytes);
    if (!image) return std::nullopt;
    return std::move(image).value();
}
