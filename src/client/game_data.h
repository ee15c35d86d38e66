// Everything the boot thread loads for the game thread, handed over once, whole, on
// the boot channel. The game thread takes it apart into its consumers; nothing in it
// is shared with the boot thread afterwards. A stage that fails leaves its fields
// empty (or the block table's plain-colour fallback) and says why in log_lines, so
// the record is always complete.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/png.h"
#include "gamedata/block_state_table.h"
#include "gamedata/item_models.h"
#include "gamedata/item_table.h"
#include "net/registry.h"
#include "render/entity_textures.h"
#include "ui/bitmap_font.h"
#include "ui/sprite_atlas.h"
#include "world/entity_store.h"

// Where a block-entity texture sits in the entity texture array.
struct BlockEntityLayer {
    uint32_t layer = 0;
    float width = 0;  // fractions of the 256-pixel layer
    float height = 0;
};

struct BlockEntityAssets {
    std::unordered_map<std::string, BlockEntityLayer> texture_layers;
    std::unordered_map<std::string, PngImage> banner_patterns;  // by file stem
    uint64_t random_state = 1;  // 0x9e3779b97f4a7c15 once the client jar opened
};

inline constexpr size_t kCrackStageBytes = 16 * 16 * 4;
using CrackStage = std::array<uint8_t, kCrackStageBytes>;

struct GameData {
    GameData() = default;
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    BlockStateTable blocks;
    ItemTable items;
    EntityStore entities;
    EntityTextures entity_textures = entity_textures_new();
    BlockEntityAssets block_entity_assets;
    std::vector<GuiSprite> sprites;  // sorted by name; "zarn/logo" is always there
    std::vector<std::string> splashes;
    BitmapFontData font;
    std::vector<PngImage> celestial;
    std::vector<CrackStage> crack_stages;
    std::vector<Timeline> timelines;
    std::vector<PngImage> particle_textures;
    std::vector<std::string> log_lines;  // in the order the boot produced them
    std::optional<std::vector<PngImage>> panorama;  // all six faces, or none
    std::optional<PngImage> clouds;
    std::optional<std::pair<PngImage, PngImage>> weather;  // rain and snow, both or none
    std::map<std::string, std::vector<uint16_t>> particle_sprites;

    // Made once, in game_data.cpp, rather than again in every file that moves or drops one.
    GameData(GameData&&) noexcept;
    GameData& operator=(GameData&&) noexcept;
    ~GameData();
};
