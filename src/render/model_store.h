// The model store: every entity and block-entity model as a tree of named parts with
// textured boxes, parsed once from the built-in model text (data/entity_models.txt)
// and, when the data folder has one, an "entity-models.txt" whose layers replace the
// built-in ones of the same name. Read-only once built.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/math.h"

// One textured box, in model units (1/16 block, y down).
struct ModelCube {
    float u = 0, v = 0;               // top-left of the UV layout, texture pixels
    float u_scale = 1, v_scale = 1;   // divisors of the texture size
    Vec3 origin{};                    // minimum corner
    Vec3 size{};                      // also the UV layout's extents
    Vec3 inflate{};                   // added on each side of the drawn box
    uint8_t faces = 63;               // bit 0 -y, 1 +y, 2 -z, 3 +z, 4 -x, 5 +x
    bool mirror = false;
};

// Which walk-animation role a part plays, from its name.
enum class PartLimb : uint8_t { None, Head, RightArm, LeftArm, RightLeg, LeftLeg, RightFrontLeg, LeftFrontLeg };

struct ModelPart {
    std::string name;
    std::vector<ModelCube> cubes;
    std::vector<ModelPart> children;
    Vec3 pivot{};
    Vec3 rotation{};  // radians about x, y, z
    Vec3 scale{1, 1, 1};
    PartLimb limb = PartLimb::None;
};

struct ModelLayer {
    ModelPart root;
    float texture_width = 0, texture_height = 0;
    float base_texture_width = 0, base_texture_height = 0;  // kept when a copy is fitted to a layer
    float arm_swing = 1.0f;
    bool arms_raised = false;
};

struct ModelNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return size_t(fx_hash_bytes(name)); }
};
using ModelStore = std::unordered_map<std::string, ModelLayer, ModelNameHash, std::equal_to<>>;

// Parts nested deeper than this are dropped with their boxes: real models nest a few
// levels, and a deeper tree would only exhaust the stack of the recursive walks.
inline constexpr uint32_t kModelPartMaxDepth = 64;

PartLimb part_limb_of(std::string_view name);

// Parses a model text into `store`; a layer replaces any earlier one of its name. Never
// fails: unknown lines are skipped, bad numbers read as 0, misplaced parts dropped.
void model_text_parse_into(std::string_view text, ModelStore& store);
ModelStore model_text_parse(std::string_view text);

// The built-in model text.
std::string_view model_text_builtin();

// The built-in text with the data folder's "entity-models.txt" over it, when there is
// one; the log line says why that file was not used. An empty folder reads no file.
struct LoadedModels {
    ModelStore store;
    std::optional<std::string> log_line;
};
LoadedModels model_store_load(const std::string& data_folder);

// The log line of a start whose data folder has no "entity-models.txt" (set-up has not
// made the mobs' shapes): the mobs are drawn as stand-ins. Asked at every start, apart
// from the store, which is built once per process. Nothing when the file is there or no
// folder is given.
std::optional<std::string> model_file_missing_line(const std::string& data_folder);

// Builds the process-wide store once: the built-in text, then "entity-models.txt" of
// `data_folder` when it exists. Gives the log line when that file could not be used.
// Later calls (and model_layers before any call) change nothing.
std::optional<std::string> model_layers_init(const std::string& data_folder);

const ModelStore& model_layers();
const ModelLayer* model_layer_get(std::string_view name);
bool model_layer_exists(std::string_view name);
