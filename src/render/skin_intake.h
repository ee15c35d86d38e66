// The game thread's side of the skin and cosmetics workers, once a frame before the
// entity pass: queue what the player list and the entities ask for, then take in
// every finished image without waiting.
#pragma once

#include <cstdint>

#include "render/cosmetics_worker.h"
#include "render/entity_textures.h"
#include "render/skins_worker.h"
#include "world/entity_store.h"

// True when the entity texture array changed, so that the caller sends it to the GPU
// once however many images arrived.
bool skin_intake_frame(SkinsClient& skins, CosmeticsClient& cosmetics, EntityTextures& textures,
                       const EntityStore& store, uint64_t now_nanos);
