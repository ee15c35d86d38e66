// Blockstate files of the client jar: which models a block state shows, from the
// "variants" object or the "multipart" cases, and the condition evaluator of the
// cases.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "gamedata/block_list.h"
#include "gamedata/model_files.h"

using PropertyPairs = std::span<const BlockProperty>;

// One block state as "blocks.txt" gives it; borrows the line's name and properties.
struct StateProperties {
    std::string_view block;    // without "minecraft:"
    PropertyPairs properties;  // in the order of the state's property text
};

// "assets/minecraft/blockstates/<block>.json", parsed; null when it cannot be read or
// parsed (remembered as well).
std::shared_ptr<const JsonValue> assets_load_blockstate_json(AssetCache& cache, std::string_view block);

// The models the state shows; nothing when the file is missing, no model applies, or
// a selected case holds an empty list.
std::optional<std::vector<ModelRef>> assets_read_blockstate(AssetCache& cache, const StateProperties& state);

bool blockstate_when_matches(const JsonValue& condition, const StateProperties& state);

// Whether the state has a property of that name whose value is one of the
// alternatives of the text ("north|south").
bool blockstate_value_matches(const PropertyPairs& properties, std::string_view name, std::string_view alternatives);

// Whether a "variants" key ("facing=east,half=top") selects the state; alternatives
// are allowed in the values. The empty key matches every state.
bool blockstate_variant_key_matches(std::string_view key, const PropertyPairs& properties);
