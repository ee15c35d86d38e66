// Armour on every humanoid model that has armour layers: per worn piece its material
// from the item's name, its model layer beside the entity's own ("zombie#helmet",
// baby and slim variants falling back to the plain one) and its textures, leather
// tinted by its dye with the untinted overlay on top.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/entity_textures.h"
#include "render/model_render.h"
#include "world/entity_store.h"

// The armour material that texture paths use for an item name without namespace
// ("golden_boots" -> "gold"); none for anything that is not a helmet, chestplate,
// leggings or boots of a known material.
std::optional<std::string_view> armor_layer_texture(std::string_view item_name);

struct ArmourTexture {
    std::string path;  // entity texture path
    bool tinted = false;
    uint32_t colour = 0;  // 0xRRGGBB, when tinted
};

inline constexpr uint32_t kUndyedLeather = 0xA06540;

// The textures of one piece in drawing order, from the entity's texture folder.
std::vector<ArmourTexture> armour_piece_textures(std::string_view folder, std::string_view material,
                                                 std::optional<uint32_t> dye);

// The piece's model layer for an entity whose first layer is `first_model`: "{base}#{piece}"
// with base the model name up to its "#", else with every trailing "_slim" taken off
// the base; none when neither is in the model store.
std::optional<std::string> armour_model_name(std::string_view first_model, std::string_view piece);

// The vertex colour of one armour texture: light x 255 (times the tint), plus the overlay word.
uint32_t armour_colour(const ArmourTexture& texture, const std::array<float, 3>& light, uint32_t overlay);

// Item names by protocol id; empty when unknown.
using ItemNameLookup = std::function<std::string(uint32_t item_id)>;

struct WornModel {
    std::string_view first_model;  // the entity's first layer's model name
    bool baby = false;
    Mat4 matrix{};
    std::array<float, 3> light{1, 1, 1};
    uint32_t overlay = 0;
};

// Draws every worn piece (helmet, chestplate, leggings, boots, in that order) posed by
// `pose`; a piece whose material, model or texture cannot be found is skipped alone.
void armour_render(EntityTextures& textures, const Entity& entity, const ItemNameLookup& item_name,
                   const WornModel& worn, const PoseCallback& pose, std::vector<EntityVertex>& out);
