// Every image that entity geometry samples, as the CPU side of one 256 x 256 RGBA8
// texture array: layer 0 white, then textures loaded by path from the client jar,
// player skins, default skins and capes. Also the player-shaped models fitted to
// their texture layers. Built on the boot thread, then owned by the game thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/png.h"
#include "foundation/zip.h"
#include "render/model_store.h"
#include "world/entity_store.h"

inline constexpr uint32_t kEntityLayerSide = 256;
inline constexpr size_t kEntityLayerBytes = size_t(kEntityLayerSide) * kEntityLayerSide * 4;
// The array is re-sent whole at every change and never shrinks: 512 layers are
// 128 MiB, as much as a run should ever hold. The GL limit may lower it further.
inline constexpr size_t kEntityLayerBudget = 512;

struct EntityTextureRef {
    float layer = 0;
    std::array<float, 2> extent{};  // image size / 256
};

struct SkinRef {
    uint64_t model = 0;  // index into skin_models
    float layer = 0;
};

inline constexpr uint64_t kNoSkinModel = UINT64_MAX;

using EntityLayer = std::vector<uint8_t>;  // kEntityLayerBytes

struct EntityTextures {
    EntityTextures() = default;
    EntityTextures(const EntityTextures&) = delete;
    EntityTextures& operator=(const EntityTextures&) = delete;

    std::vector<ModelLayer> skin_models;  // 0 slim player, 1 wide player, then named skins
    std::vector<SkinRef> default_skins;
    std::vector<EntityLayer> layers;
    std::unordered_map<std::string, SkinRef> named_skins;
    std::unordered_map<Uuid, SkinRef, UuidHash> player_skins;
    std::unordered_map<std::string, std::optional<EntityTextureRef>> texture_cache;
    std::unordered_map<Uuid, EntityTextureRef, UuidHash> profile_capes;
    std::unordered_map<std::string, EntityTextureRef> cosmetic_textures;
    std::unordered_map<Uuid, std::optional<std::string>, UuidHash> player_cosmetics;
    uint64_t slim_model = kNoSkinModel;
    uint64_t wide_model = kNoSkinModel;
    std::optional<ZipArchive> client_jar;
    size_t max_layers = kEntityLayerBudget;  // lowered to the GL limit once it is known
    bool textures_changed = false;

    // Made once, in entity_textures.cpp, rather than again in every file that moves or drops one.
    EntityTextures(EntityTextures&&) noexcept;
    EntityTextures& operator=(EntityTextures&&) noexcept;
    ~EntityTextures();
};

EntityTextures entity_textures_new();

// The new layer's reference; none when the image is larger than 256 x 256 or the
// array is full.
std::optional<EntityTextureRef> entity_texture_add_layer(EntityTextures& textures, const PngImage& image);

// By texture path without extension ("entity/creeper/creeper"), loaded from the jar
// at most once per run; misses are remembered too.
std::optional<EntityTextureRef> entity_texture_lookup(EntityTextures& textures, const std::string& path);

// Loads a texture into a new layer for skin_models[model] and fits that model's
// texture size to it; the layer index.
std::optional<float> model_texture_load(EntityTextures& textures, ZipArchive& jar, const std::string& path,
                                        uint64_t model);

bool player_skin_install(EntityTextures& textures, const Uuid& uuid, const PngImage& image, bool slim);

struct PlayerSkin {
    const ModelLayer* model = nullptr;
    float layer = 0;
    uint64_t model_index = 0;
};
// The installed skin, else the default skin the UUID's Java hash picks, else none.
std::optional<PlayerSkin> player_skin_for_uuid(const EntityTextures& textures, const Uuid& uuid);

std::optional<EntityTextureRef> player_cape_texture(const EntityTextures& textures, const Uuid& uuid);

// The Java hashCode of a UUID.
int32_t uuid_java_hash(const Uuid& uuid);
