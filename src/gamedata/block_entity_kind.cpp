/*
 * Turns a block name into a block-entity kind by comparing text only. A name passes through exact
 * matches first, then the sign suffixes, the coloured suffixes and finally the heads; the first
 * rule that fits decides, so the order of the rules matters. The texts in a result come from the
 * constant tables here, not from the caller's name, so a kind stays usable after that name is
 * gone.
 */
#include "gamedata/block_entity_kind.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::string_view, 16> kDyeColours = {
    "white", "orange", "magenta", "light_blue", "yellow", "lime", "pink", "gray",
    "light_gray", "cyan", "purple", "blue", "brown", "green", "red", "black"};

// Floor block name, then the head text stored in the kind. Wall forms are not listed; is_wall_form
// derives them.
constexpr std::pair<std::string_view, std::string_view> kHeads[] = {
    {"skeleton_skull", "skeleton"}, {"wither_skeleton_skull", "wither_skeleton"},
    {"zombie_head", "zombie"},      {"creeper_head", "creeper"},
    {"dragon_head", "dragon"},      {"piglin_head", "piglin"},
    {"player_head", "player"}};

BlockEntityKind kind_of(BlockEntityTag tag) { return block_entity_kind(tag); }

BlockEntityKind chest(std::string_view texture) { return block_entity_kind(BlockEntityTag::Chest, texture); }

BlockEntityKind sign(bool wall, bool hanging) {
    return block_entity_kind(BlockEntityTag::Sign, {}, {}, {}, wall, hanging);
}

// The head table's name with "_skull" turned into "_wall_skull" and "_head" into
// "_wall_head".
bool is_wall_form(std::string_view name, std::string_view floor_name) {
    for (std::string_view suffix : {std::string_view("_skull"), std::string_view("_head")}) {
        if (!floor_name.ends_with(suffix)) continue;
        const std::string_view stem = floor_name.substr(0, floor_name.size() - suffix.size());
        // The 5 is the length of "_wall". For "zombie_head" the stem is "zombie", so the name must
        // have 6 + 5 + 5 = 16 characters, as "zombie_wall_head" has; the exact length rules out
        // extra text between the parts.
        return name.size() == stem.size() + 5 + suffix.size() && name.starts_with(stem) &&
               name.substr(stem.size(), 5) == "_wall" && name.ends_with(suffix);
    }
    return false;
}

}  // namespace

std::optional<std::string_view> dye_color_name(std::string_view text) {
    // Returns the table's own text rather than the argument, so the result does not depend on the
    // caller's string.
    for (std::string_view colour : kDyeColours)
        if (colour == text) return colour;
    return std::nullopt;
}

std::optional<BlockEntityKind> block_entity_kind_for_block(std::string_view name) {
    // Makes "waxed_copper_chest" match as "copper_chest"; only this local view is shortened.
    if (name.starts_with("waxed_")) name.remove_prefix(6);

    static constexpr std::pair<std::string_view, std::string_view> kChests[] = {
        {"chest", "normal"},
        {"ender_chest", "ender"},
        {"copper_chest", "copper"},
        {"trapped_chest", "trapped"},
        {"exposed_copper_chest", "copper_exposed"},
        {"weathered_copper_chest", "copper_weathered"},
        {"oxidized_copper_chest", "copper_oxidized"}};
    for (const auto& [block, texture] : kChests)
        if (name == block) return chest(texture);
    if (name == "bell") return kind_of(BlockEntityTag::Bell);
    if (name == "lectern") return kind_of(BlockEntityTag::Lectern);
    if (name == "shulker_box") return kind_of(BlockEntityTag::ShulkerBox);
    if (name == "decorated_pot") return kind_of(BlockEntityTag::DecoratedPot);
    if (name == "enchanting_table") return kind_of(BlockEntityTag::EnchantingTable);

    // Longest suffix first: "oak_wall_hanging_sign" also ends with "_hanging_sign" and "_sign",
    // and would lose its wall flag under either.
    if (name.ends_with("_wall_hanging_sign")) return sign(true, true);
    if (name.ends_with("_hanging_sign")) return sign(false, true);
    if (name.ends_with("_wall_sign")) return sign(true, false);
    if (name.ends_with("_sign")) return sign(false, false);

    struct ColouredSuffix {
        std::string_view suffix;
        BlockEntityTag tag;
        bool wall;
    };
    // "_wall_banner" must precede "_banner", or "red_wall_banner" would leave "red_wall", which is
    // no dye colour, and give none.
    static constexpr ColouredSuffix kColoured[] = {{"_shulker_box", BlockEntityTag::ShulkerBox, false},
                                                   {"_wall_banner", BlockEntityTag::Banner, true},
                                                   {"_banner", BlockEntityTag::Banner, false}};
    for (const ColouredSuffix& rule : kColoured) {
        if (!name.ends_with(rule.suffix)) continue;
        const auto colour = dye_color_name(name.substr(0, name.size() - rule.suffix.size()));
        // A matching suffix settles the search, so an unknown colour gives none without trying the
        // later rules.
        if (!colour) return std::nullopt;
        return block_entity_kind(rule.tag, {}, *colour, {}, rule.wall);
    }

    for (const auto& [block, head] : kHeads) {
        if (name == block) return block_entity_kind(BlockEntityTag::Skull, {}, {}, head);
        if (is_wall_form(name, block)) return block_entity_kind(BlockEntityTag::Skull, {}, {}, head, true);
    }
    return std::nullopt;
}
