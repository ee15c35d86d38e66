// How a mob looks this frame: the model layers to draw, each with its texture path,
// colour tint and whether it ignores the light, and the scale of the whole model.
// Chosen from the entity's kind, its synced data, the server's variant registries and
// the baby flag; nothing is drawn here and nothing fails: every missing or odd value
// falls back to the kind's default look.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/registry.h"
#include "world/entity_store.h"

struct MobLayer {
    std::string model;    // "kind#layer" key of the model store
    std::string texture;  // asset path without extension
    std::array<float, 3> tint{1, 1, 1};
    bool emissive = false;  // eyes: drawn at full brightness
};

struct MobAppearance {
    std::vector<MobLayer> layers;  // base layer first
    float scale = 1.0f;
};

// Keeps a registry the server sent; a later one of the same name replaces it.
void variant_registries_put(VariantRegistries& registries, VariantRegistry registry);

struct DyeColor {
    std::string_view name;
    uint32_t rgb = 0;
};
extern const std::array<DyeColor, 16> kDyeColors;

std::optional<MobAppearance> mobs_render(const Entity& entity, const VariantRegistries& registries, bool baby);

// kind + "_baby#main" for a baby when the model store has it, else kind + "#main".
std::string mob_model_key(std::string_view kind, bool baby);
std::string baby_texture(std::string_view path, bool baby);
MobAppearance mob_single_layer(std::string_view kind, bool baby, std::string_view path);

const VariantEntry* variant_registry_entry(const VariantRegistries& registries, std::string_view registry,
                                           int32_t index);
std::optional<std::string> variant_model_field(const VariantRegistries& registries, std::string_view registry,
                                               int32_t index);
std::string variant_texture(const VariantRegistries& registries, std::string_view registry, int32_t index,
                            bool baby, std::string_view default_path);
// The wolf texture an entry names under "baby_assets" or "assets" for the state word.
std::optional<std::string> wolf_variant_asset(const VariantEntry& entry, bool baby, std::string_view state);
std::string wolf_default_texture(bool angry, bool tame, bool baby);
// The model base a pig or chicken variant's "model" word names: "normal" is the kind itself.
std::string pig_model_base(std::string model);
std::string chicken_model_base(std::string model);
std::string shulker_texture(int32_t colour);
