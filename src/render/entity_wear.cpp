/*
 * Turns an entity's equipment into armour vertices, one worn piece at a time. For a filled slot,
 * the item name yields a material, the entity's first model name plus the piece yields a model
 * layer, and folder plus material yield one or two textures. The drawing step runs these lookups
 * in turn and hands each texture it finds to model_render with a packed light and tint colour. The
 * helpers keep no state; only the shared EntityTextures can change on the way.
 */
#include "render/entity_wear.h"

#include <algorithm>
#include <cmath>

#include "render/model_store.h"

namespace {

struct ArmourPiece {
    std::string_view name;
    // Indexes the equipment directly, so that array needs at least six entries for the helmet's
    // slot 5.
    size_t slot;  // of the entity's equipment
    std::string_view folder, baby_folder;
};
// Leggings keep their own textures on babies too.
constexpr std::array<ArmourPiece, 4> kArmourPieces{{{"helmet", 5, "humanoid", "humanoid_baby"},
                                                    {"chestplate", 4, "humanoid", "humanoid_baby"},
                                                    {"leggings", 3, "humanoid_leggings", "humanoid_leggings"},
                                                    {"boots", 2, "humanoid", "humanoid_baby"}}};

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// std::clamp lets NaN through and converting NaN to an integer is undefined, so NaN becomes 0
// first. The cast drops the fraction: 254.9 gives 254.
uint8_t wear_channel(float value) { return uint8_t(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f)); }

}  // namespace

std::optional<std::string_view> armor_layer_texture(std::string_view item_name) {
    if (!ends_with(item_name, "_helmet") && !ends_with(item_name, "_chestplate") && !ends_with(item_name, "_leggings") &&
        !ends_with(item_name, "_boots"))
        return std::nullopt;
    // The suffix check guarantees an underscore, so the head is the text before the first one:
    // "turtle_helmet" gives "turtle", which maps to "turtle_scute".
    const std::string_view head = item_name.substr(0, item_name.find('_'));
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kMaterials{{{"iron", "iron"},
                                                                                                {"golden", "gold"},
                                                                                                {"copper", "copper"},
                                                                                                {"turtle", "turtle_scute"},
                                                                                                {"leather", "leather"},
                                                                                                {"diamond", "diamond"},
                                                                                                {"chainmail", "chainmail"},
                                                                                                {"netherite", "netherite"}}};
    // The returned view points at a string literal, not into item_name. It therefore outlives the
    // temporary name that armour_render passes in.
    for (const auto& [prefix, material] : kMaterials)
        if (head == prefix) return material;
    return std::nullopt;
}

std::vector<ArmourTexture> armour_piece_textures(std::string_view folder, std::string_view material,
                                                 std::optional<uint32_t> dye) {
    const std::string base = "entity/equipment/" + std::string(folder) + "/";
    if (material != "leather") return {ArmourTexture{base + std::string(material), false, 0}};
    return {ArmourTexture{base + "leather", true, dye.value_or(kUndyedLeather) & 0xFFFFFF},
            ArmourTexture{base + "leather_overlay", false, 0}};
}

std::optional<std::string> armour_model_name(std::string_view first_model, std::string_view piece) {
    std::string_view base = first_model.substr(0, first_model.find('#'));
    std::string name = std::string(base) + "#" + std::string(piece);
    // The exact variant wins before "_slim" is removed: for "zombie_slim#main" and "boots" this
    // tries "zombie_slim#boots", then "zombie#boots".
    if (model_layer_exists(name)) return name;
    while (ends_with(base, "_slim")) base.remove_suffix(5);
    name = std::string(base) + "#" + std::string(piece);
    if (model_layer_exists(name)) return name;
    return std::nullopt;
}

uint32_t armour_colour(const ArmourTexture& texture, const std::array<float, 3>& light, uint32_t overlay) {
    uint32_t packed = 0;
    for (size_t i = 0; i < 3; ++i) {
        const float tint = texture.tinted ? float((texture.colour >> (16 - 8 * i)) & 0xFF) / 255.0f : 1.0f;
        // The source holds red in its high byte, the result in its low byte: a tint of 0xFF0000 at
        // full light packs to 0x0000FF. Only the low 24 bits are filled, so an overlay word
        // confined to the top byte is added without carrying into a channel.
        packed |= uint32_t(wear_channel(tint * light[i] * 255.0f)) << (8 * i);
    }
    return packed + overlay;
}

void armour_render(EntityTextures& textures, const Entity& entity, const ItemNameLookup& item_name,
                   const WornModel& worn, const PoseCallback& pose, std::vector<EntityVertex>& out) {
    // Calling an empty std::function would throw, so without a name lookup no armour is drawn.
    if (!item_name) return;
    for (const ArmourPiece& piece : kArmourPieces) {
        const ItemStack& stack = entity.equipment[piece.slot];
        if (stack.empty) continue;
        const std::optional<std::string_view> material = armor_layer_texture(item_name(stack.item_id));
        if (!material) continue;
        const std::optional<std::string> model_name = armour_model_name(worn.first_model, piece.name);
        if (!model_name) continue;
        const ModelLayer* model = model_layer_get(*model_name);
        if (!model) continue;
        const std::string_view folder = worn.baby ? piece.baby_folder : piece.folder;
        for (const ArmourTexture& texture : armour_piece_textures(folder, *material, stack.dyed_color)) {
            const std::optional<EntityTextureRef> ref = entity_texture_lookup(textures, texture.path);
            // Skips this texture alone, so one leather layer can still be drawn when the other is
            // missing.
            if (!ref) continue;
            model_render(*model, worn.matrix, pose, ref->layer, ref->extent, armour_colour(texture, worn.light, worn.overlay),
                         out);
        }
    }
}
