// The working state of one build of the block state table: the table under
// construction and the caches that make every jar file, model, texture and cube test
// cost one read or one computation per build.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/zip.h"
#include "gamedata/block_list.h"
#include "gamedata/block_state_table.h"
#include "gamedata/block_textures.h"
#include "gamedata/block_tint_kind.h"
#include "gamedata/blockstate_files.h"
#include "gamedata/model_files.h"

// What the full-cube test found in one model.
struct CubeFaces {
    std::array<std::string, 6> textures;  // Direction order
    std::array<uint8_t, 6> tinted{};
    uint8_t force_translucent = 0;
};

using BoxKey = std::vector<std::array<int32_t, 6>>;

struct BlockTableBuilder {
    BlockStateTable table;
    ZipArchive* jar = nullptr;
    AssetCache assets;
    BlockTextureStore textures;
    TextMap<std::optional<CubeFaces>> cube_cache;
    // The particle texture of a model's chain, by the model's name: most states share
    // their model with others.
    TextMap<std::optional<std::string>> particle_names;
    std::unordered_map<std::string, uint32_t> model_keys;
    std::map<BoxKey, uint16_t> box_shapes;
    uint32_t visible = 0;
    uint32_t invisible = 0;
    std::vector<std::string> untextured;  // in order of first occurrence
    std::unordered_set<std::string> untextured_seen;
};

// How the model path left a state.
enum class ModelOutcome { Drawn, Hidden, PlainColour };

// Model files and their parents, child first, as far as they can be read: at most
// kModelChainFiles files.
std::vector<const JsonValue*> model_chain(AssetCache& assets, std::string_view model);
