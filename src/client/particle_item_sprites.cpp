/*
 * Joins particle images and item textures into one sprite array and gives each item model the
 * number of its icon in that array. Both functions apply the same cap of 65536 sprites, so a
 * number handed out here points at the texture the list holds there, provided the count passed to
 * the second is the size of the particle span given to the first.
 */
#include "client/particle_item_sprites.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Sprite numbers are stored as uint16_t, so a higher one would wrap around to another image.
constexpr size_t kMostSprites = size_t{UINT16_MAX} + 1;

// The texture an item's icon is drawn from, when it has one.
std::optional<uint32_t> icon_texture(const ItemModelEntry& entry) {
    if (entry.kind == ItemModelKind::Layers && !entry.layers.empty()) return entry.layers.front().texture;
    if (entry.kind == ItemModelKind::Quads && !entry.quads.empty()) return entry.quads.front().texture;
    return std::nullopt;
}

}  // namespace

std::vector<PngImage> particle_sprite_list(std::span<const PngImage> particle_textures,
                                           std::span<const PngImage> item_textures) {
    std::vector<PngImage> list(particle_textures.begin(),
                               particle_textures.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(particle_textures.size(), kMostSprites)));
    // Cannot wrap, since the first copy was capped; with 65530 particle images the room is 6.
    const size_t room = kMostSprites - list.size();
    list.insert(list.end(), item_textures.begin(),
                item_textures.begin() + static_cast<std::ptrdiff_t>(std::min(item_textures.size(), room)));
    return list;
}

void particles_take_item_sprites(ParticleSystem& system, const ItemTable& items, size_t particle_texture_count) {
    const std::vector<std::optional<ItemModelEntry>>& entries = items.models.entries;
    // Skipped models keep this empty sprite, so indexes stay aligned with the entries.
    system.item_sprites.assign(entries.size(), ItemSprite{});
    const size_t item_textures = items.models.textures.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        const std::optional<uint32_t> texture = icon_texture(*entries[i]);
        if (!texture || *texture >= item_textures) continue;
        // With 200 particle images, item texture 5 becomes sprite 205.
        const size_t sprite = particle_texture_count + *texture;
        if (sprite >= kMostSprites) continue;
        system.item_sprites[i] = ItemSprite{1, static_cast<uint16_t>(sprite)};
    }
    system.item_model_index.clear();
    for (const char* name : {"slime_ball", "snowball", "cobweb"}) {
        const auto found = items.by_name.find(name);
        if (found == items.by_name.end()) continue;
        // Item models come in protocol-id order, as the item particles' own item ids do.
        system.item_model_index[name] = found->second;
    }
}
