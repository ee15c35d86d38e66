// The scene the entity benches share: an entity store at a fixed instant and entity
// textures that hold both player models and the two default skins, lit by full light.
#pragma once

#include <array>
#include <cstdint>

#include "render/entity_pass.h"
#include "render/player_models.h"

struct PlayerScene {
    EntityStore store;
    EntityTextures textures = entity_textures_new();
    EntityRenderContext context;
};

inline PlayerScene player_scene_new() {
    PlayerScene s;
    s.store.clock = [] { return EntityTime{10'000'000'000}; };
    s.textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    s.textures.slim_model = 0;
    s.textures.wide_model = 1;
    s.textures.default_skins = {SkinRef{0, 1}, SkinRef{1, 2}};
    s.context.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; };
    return s;
}
