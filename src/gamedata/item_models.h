// How every item is drawn and placed: built once on the boot thread from the client jar
// and the item names, then only read. An item is a flat stack of texture layers, the
// quads of a model with elements, or an entity model (shield, trident).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/json.h"
#include "foundation/png.h"
#include "foundation/zip.h"
#include "gamedata/item_model_definition.h"

enum class DisplayContext : uint8_t {
    FirstPersonRightHand = 0,
    ThirdPersonRightHand = 1,
    Ground = 2,
    Fixed = 3,
    Head = 4,
    Gui = 5,
};
inline constexpr size_t kStoredDisplayContexts = 5;  // all but Gui

struct DisplayTransform {
    std::array<float, 3> rotation{0, 0, 0};     // degrees
    std::array<float, 3> translation{0, 0, 0};  // blocks
    std::array<float, 3> scale{1, 1, 1};
    friend bool operator==(const DisplayTransform&, const DisplayTransform&) = default;
};

struct ItemLayer {
    uint32_t texture = 0;  // into ItemModels::textures
    ItemTint tint{1, 1, 1};
};

struct ItemQuad {
    std::array<std::array<float, 2>, 4> uvs{};        // texture pixels 0..16
    std::array<std::array<float, 3>, 4> positions{};  // block units
    uint32_t texture = 0;
    ItemTint tint{1, 1, 1};
};

enum class ItemModelKind : uint8_t { Layers = 0, Quads = 1, Entity = 2 };

struct ItemModelEntry {
    ItemModelKind kind = ItemModelKind::Layers;
    std::vector<ItemLayer> layers;  // Layers: 1 to 8, drawn first to last
    std::vector<ItemQuad> quads;    // Quads: at least one
    DisplayTransform gui_transform;  // Quads
    bool gui_light_side = true;      // Quads
    const char* model_key = nullptr;     // Entity: "shield#main" or "trident#main"
    const char* texture_path = nullptr;  // Entity
    std::array<DisplayTransform, kStoredDisplayContexts> transforms{};
};

struct ItemModels {
    std::vector<PngImage> textures;
    // Items by protocol id, then the four item-frame models, then the in-hand entries.
    std::vector<std::optional<ItemModelEntry>> entries;
    std::unordered_map<uint32_t, uint32_t> in_hand;  // item -> its separate hand entry
    uint32_t icon_entry_count = 0;                   // items + 4: the entries with icons
};

struct ItemModelTransform {
    ItemModelKind kind = ItemModelKind::Layers;
    DisplayTransform transform;
    const ItemModelEntry* entry = nullptr;
};

// The item-frame models follow the items in this order.
inline constexpr std::array<const char*, 4> kItemFrameModels = {
    "block/item_frame", "block/glow_item_frame", "block/item_frame_map", "block/glow_item_frame_map"};

// Builds the table; never fails. Items whose definition, models or textures are missing
// have no entry (or a simpler one).
ItemModels assets_load_item_models(const std::vector<std::string>& item_names, ZipArchive& jar,
                                   const PngImage* grass_colormap);

// Nothing when the index is out of range or its entry (or its hand entry) is absent.
std::optional<ItemModelTransform> item_model_display_transform(const ItemModels& models, uint32_t entry,
                                                               DisplayContext context);

DisplayTransform display_transform_parse(const JsonValue& value);

// Texture names already tried: their index, or nothing when they failed to load.
using ItemTextureNames = std::unordered_map<std::string, std::optional<uint32_t>>;
std::optional<uint32_t> item_texture_load(ItemTextureNames& names, ZipArchive& jar, std::vector<PngImage>& textures,
                                          std::string_view name);
