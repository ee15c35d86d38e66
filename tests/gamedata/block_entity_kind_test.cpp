/*
 * Checks how a block name is turned into a block entity kind, and which names give none. The
 * expected kinds come from block_entity_kind through small helpers that fill in just the arguments
 * their tag uses, so the table compares two routes to the same value. A separate test covers the
 * colour names by themselves.
 */
#include <gtest/gtest.h>

#include "gamedata/block_entity_kind.h"

namespace {

using Tag = BlockEntityTag;

BlockEntityKind chest(std::string_view texture) { return block_entity_kind(Tag::Chest, texture); }
// The wood is not an argument, so signs of different woods share a kind when wall and hanging
// agree.
BlockEntityKind sign(bool wall, bool hanging) { return block_entity_kind(Tag::Sign, {}, {}, {}, wall, hanging); }
BlockEntityKind skull(std::string_view head, bool wall) { return block_entity_kind(Tag::Skull, {}, {}, head, wall); }
BlockEntityKind banner(std::string_view colour, bool wall) { return block_entity_kind(Tag::Banner, {}, colour, {}, wall); }
BlockEntityKind shulker(std::string_view colour) { return block_entity_kind(Tag::ShulkerBox, {}, colour); }
BlockEntityKind plain(Tag tag) { return block_entity_kind(tag); }

TEST(BlockEntityKind, NamesAndTheirKinds) {
    // A waxed chest gets the kind of its unwaxed stage, and the stage moves behind the metal:
    // "exposed_copper_chest" uses "copper_exposed". Skeletons have skulls and zombies have heads,
    // so the swapped forms give nothing, as does an unknown colour such as "plaid". A bare
    // "waxed_" leaves no name to match.
    const std::pair<const char*, std::optional<BlockEntityKind>> cases[] = {
        {"chest", chest("normal")},
        {"trapped_chest", chest("trapped")},
        {"ender_chest", chest("ender")},
        {"copper_chest", chest("copper")},
        {"exposed_copper_chest", chest("copper_exposed")},
        {"waxed_weathered_copper_chest", chest("copper_weathered")},
        {"waxed_oxidized_copper_chest", chest("copper_oxidized")},
        {"bell", plain(Tag::Bell)},
        {"lectern", plain(Tag::Lectern)},
        {"enchanting_table", plain(Tag::EnchantingTable)},
        {"decorated_pot", plain(Tag::DecoratedPot)},
        {"oak_wall_hanging_sign", sign(true, true)},
        {"oak_hanging_sign", sign(false, true)},
        {"oak_wall_sign", sign(true, false)},
        {"oak_sign", sign(false, false)},
        {"waxed_oak_wall_sign", sign(true, false)},
        {"shulker_box", shulker("")},
        {"red_shulker_box", shulker("red")},
        {"light_blue_shulker_box", shulker("light_blue")},
        {"rainbow_shulker_box", std::nullopt},
        {"light_gray_wall_banner", banner("light_gray", true)},
        {"white_banner", banner("white", false)},
        {"plaid_banner", std::nullopt},
        {"player_wall_head", skull("player", true)},
        {"skeleton_skull", skull("skeleton", false)},
        {"wither_skeleton_wall_skull", skull("wither_skeleton", true)},
        {"dragon_head", skull("dragon", false)},
        {"piglin_wall_head", skull("piglin", true)},
        {"skeleton_wall_head", std::nullopt},
        {"zombie_wall_skull", std::nullopt},
        {"stone", std::nullopt},
        {"furnace", std::nullopt},
        {"", std::nullopt},
        {"waxed_", std::nullopt},
        {"waxed_stone", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(block_entity_kind_for_block(name), kind) << name;
}

TEST(BlockEntityKind, DyeColourNamesAreExact) {
    EXPECT_EQ(dye_color_name("light_gray"), "light_gray");
    EXPECT_EQ(dye_color_name("black"), "black");
    // Capitals, a space for the underscore and the spelling "grey" are all refused; no normalising
    // takes place.
    EXPECT_FALSE(dye_color_name("Light_Gray"));
    EXPECT_FALSE(dye_color_name("light gray"));
    EXPECT_FALSE(dye_color_name("grey"));
    EXPECT_FALSE(dye_color_name(""));
}

}  // namespace
