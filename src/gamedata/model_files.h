// Block and item model files of the client jar, resolved into textured quads and the
// boxes of their unrotated elements. Everything is read through one AssetCache per
// loading pass, so each file is read once and each (name, turns) resolved once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/json.h"
#include "foundation/zip.h"
#include "gamedata/direction.h"
#include "gamedata/gamedata_tables.h"  // TextMap
#include "gamedata/model_box.h"
#include "net/namespaced_name.h"  // strip_minecraft_prefix: other namespaces are kept as they are

struct ModelRef {
    std::string model;  // block/stone; a leading "minecraft:" is accepted
    uint64_t x = 0;     // quarter turns about the X axis
    uint64_t y = 0;     // quarter turns about the Y axis, after the X turns
};

struct ModelQuad {
    std::optional<Direction> cullface;           // after the model's turns
    std::string texture;                         // block/stone, no namespace; may be empty
    std::array<std::array<float, 3>, 4> positions{};  // block units
    std::array<std::array<float, 2>, 4> uvs{};        // texture pixels of a 16-pixel texture
    float shade = 1.0f;
    bool tinted = false;
};

struct ResolvedModel {
    std::vector<ModelQuad> quads;  // element order, faces in Direction order
    std::vector<ModelBox> boxes;   // one per unrotated element with valid corners
};

struct ModelKey {
    std::string model;
    uint64_t x = 0;
    uint64_t y = 0;
    friend bool operator==(const ModelKey&, const ModelKey&) = default;
};

// A key to look up without copying the model's name.
struct ModelKeyView {
    std::string_view model;
    uint64_t x = 0;
    uint64_t y = 0;
};

struct ModelKeyHash {
    using is_transparent = void;
    size_t operator()(ModelKeyView key) const {
        size_t h = std::hash<std::string_view>{}(key.model);
        h ^= std::hash<uint64_t>{}(key.x * 4 + key.y) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
    size_t operator()(const ModelKey& key) const { return (*this)(ModelKeyView{key.model, key.x, key.y}); }
};

struct ModelKeyEqual {
    using is_transparent = void;
    static ModelKeyView view(const ModelKey& key) { return {key.model, key.x, key.y}; }
    static ModelKeyView view(ModelKeyView key) { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return view(a).model == view(b).model && view(a).x == view(b).x && view(a).y == view(b).y;
    }
};

// The open client jar and what one loading pass has read from it. Entries are never
// removed, so references into the maps stay valid for the whole pass.
struct AssetCache {
    ZipArchive* jar = nullptr;  // borrowed; the pass that made the cache owns it
    TextMap<std::optional<JsonValue>> model_files;
    // null: absent
    TextMap<std::shared_ptr<const JsonValue>> blockstate_files;
    std::unordered_map<ModelKey, std::shared_ptr<const ResolvedModel>, ModelKeyHash, ModelKeyEqual> resolved_models;
    // When set, every jar entry read is appended (benchmarks check each is read once).
    std::vector<std::string>* entries_read = nullptr;
};

// Reads a jar entry as text through the cache's jar, noting it in entries_read.
Result<std::string> asset_read_text(AssetCache& cache, const std::string& entry);

AssetCache asset_cache_new(ZipArchive& jar);

// At most this many model files are read along one parent chain: the only guard
// against a model that names itself (or a cycle) as its parent.
inline constexpr int kModelChainFiles = 16;
// At most this many "#name" replacements resolve one texture reference.
inline constexpr int kTextureReferenceSteps = 8;

// The parsed model file "assets/minecraft/models/<name>.json", or nothing when it
// cannot be read or parsed (remembered as well).
const JsonValue* assets_load_model_json(AssetCache& cache, std::string_view name);

// Adds the texture variables of one model file ("#name" or {"sprite": …}) that are
// not set yet: walking from a model up its parents, the child's definition wins.
void model_add_texture_variables(const JsonValue& file, std::unordered_map<std::string, std::string>& variables);

// Never fails: a model that cannot be read resolves to no quads and no boxes.
std::shared_ptr<const ResolvedModel> assets_resolve_model(AssetCache& cache, const ModelRef& ref);

// An angle of a model or blockstate file as quarter turns 0..3: truncated toward zero
// (saturating, NaN as 0), taken modulo 360 into 0..359, divided by 90. Anything but a
// number gives 0.
uint64_t json_quarter_turns(const JsonValue* value);

// The brightness of a face pointing that way.
float direction_shade(Direction face);
Direction turn_direction_x(Direction face);
Direction turn_direction_y(Direction face);
