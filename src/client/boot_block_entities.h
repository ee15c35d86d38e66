// The boot's block-entity textures: chests, shulker boxes, the bell, decorated pots, the
// enchanting-table book and the heads become layers of the entity texture array, and
// every banner pattern image is kept whole for composing banner textures later. Read
// from the open client jar; an image that is missing, does not decode or is larger
// than a layer is left out without a word.
#pragma once

#include <string>
#include <vector>

#include "client/game_data.h"
#include "foundation/zip.h"
#include "render/entity_textures.h"

// Every block-entity texture name, in the order the layers are added.
std::vector<std::string> boot_block_entity_texture_names(const ZipArchive& jar);

BlockEntityAssets boot_load_block_entity_assets(EntityTextures& textures, ZipArchive& jar);
