// Which blocks the block-entity renderer draws instead of the chunk mesher (chests,
// shulker boxes, banners, heads, bells, enchanting tables, lecterns, signs, decorated
// pots), decided from the block name alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class BlockEntityTag : uint8_t {
    Chest = 0,
    ShulkerBox = 1,
    Banner = 2,
    Skull = 3,
    Bell = 4,
    EnchantingTable = 5,
    Lectern = 6,
    Sign = 7,
    DecoratedPot = 8,
};

// The texts point at static strings; the record owns nothing. Fields a tag does not
// use stay empty or false.
struct BlockEntityKind {
    BlockEntityTag tag = BlockEntityTag::Chest;
    std::string_view texture;  // Chest: "normal", "trapped", "ender", "copper", ...
    std::string_view colour;   // ShulkerBox (empty for the plain box), Banner
    std::string_view head;     // Skull: "skeleton", "zombie", ..., "player"
    bool wall = false;         // Banner, Skull, Sign
    bool hanging = false;      // Sign
    friend bool operator==(const BlockEntityKind&, const BlockEntityKind&) = default;
};

// The block's kind (name without namespace, an optional "waxed_" ignored), or none.
std::optional<BlockEntityKind> block_entity_kind_for_block(std::string_view name);

// Builds a kind field by field; the fields a tag does not use stay empty.
inline BlockEntityKind block_entity_kind(BlockEntityTag tag, std::string_view texture = {},
                                         std::string_view colour = {}, std::string_view head = {},
                                         bool wall = false, bool hanging = false) {
    BlockEntityKind kind;
    kind.tag = tag;
    kind.texture = texture;
    kind.colour = colour;
    kind.head = head;
    kind.wall = wall;
    kind.hanging = hanging;
    return kind;
}

// One of the sixteen dye colour names, exactly as written; else none.
std::optional<std::string_view> dye_color_name(std::string_view text);
