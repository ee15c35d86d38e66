// The item icons as particle sprites: the particle renderer's sprite list is the
// particle images followed by the item textures, so an item particle (a thrown
// snowball breaking, an item broken) draws its item's icon from the same array.
#pragma once

#include <span>
#include <vector>

#include "foundation/png.h"
#include "gamedata/item_table.h"
#include "world/particles.h"

// The particle images, then the item textures, each once; item textures that would
// take a sprite number past 65535 are left out.
std::vector<PngImage> particle_sprite_list(std::span<const PngImage> particle_textures,
                                           std::span<const PngImage> item_textures);

// Fills the system's item sprites (by item model, which is by item id: the sprite of
// its first layer's or first quad's texture, none for an entity-drawn item or a
// texture left out of the list) and the ids of the items the plain item particles use.
void particles_take_item_sprites(ParticleSystem& system, const ItemTable& items, size_t particle_texture_count);
