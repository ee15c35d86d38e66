// The code-built player models and the default skins: what the entity textures need
// from the client jar at start-up, so that every player can be drawn before any skin
// is downloaded.
#pragma once

#include "foundation/zip.h"
#include "render/entity_textures.h"

// The player's part tree: slim arms are 3 pixels wide and hang half a pixel lower.
// Sized for a 64 x 64 skin in the top-left of a 256 x 256 layer.
ModelLayer player_model_geometry(bool slim);

// Adds the slim (index 0) and wide (index 1) player models, the default skins of
// both, and the player-shaped skins of zombie, husk and drowned, loading their
// textures from the jar. A texture that does not load is left out.
void entity_models_init(EntityTextures& textures, ZipArchive& jar);

inline constexpr std::array<const char*, 9> kDefaultSkinNames{"alex", "ari",  "efe",   "kai", "makena",
                                                              "noor", "steve", "sunny", "zuri"};
