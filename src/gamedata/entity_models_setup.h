// The set-up step that gives mobs their real shapes: fetch the vendor's published
// entity geometry files (each checked against its size and SHA-1 before use), turn
// every layer the mapping grades into model text, and write "entity-models.txt" into
// the data folder, whose layers the model store lays over its built-in stand-ins.
// The licence of those files keeps them and anything made from them out of the
// program: all of this runs on the user's machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gamedata/entity_geometry.h"
#include "gamedata/progress.h"

inline constexpr std::string_view kEntityModelsFile = "entity-models.txt";
// First line of the written file, followed by the pinned commit; its last line is the
// end mark, so a file cut short is known as such.
inline constexpr std::string_view kEntityModelsHeader = "# zarn entity-models ";
inline constexpr std::string_view kEntityModelsEnd = "# einde";
inline constexpr std::string_view kEntityGeometryEnv = "ZARN_ENTITY_GEOMETRY";
// A manifest in the table format of the built-in one, used in its place: for a mirror
// of another commit, and for the tests' own hand-made files.
inline constexpr std::string_view kEntityGeometryManifestEnv = "ZARN_ENTITY_GEOMETRY_MANIFEST";

struct GeometryFileFact {
    std::string path;  // relative, '/'-separated
    uint64_t size = 0;
    std::string sha1;
};

struct GeometryLayerFact {
    std::string layer;     // "zombie#main"
    std::string path;      // "-" when no file supplies it
    std::string geometry;  // geometry id
    std::string grade;     // exact, likely, partial, none
    double texture_width = 0, texture_height = 0;
};

struct GeometryFacts {
    std::string commit;
    std::vector<GeometryFileFact> files;
    std::vector<GeometryLayerFact> layers;
    std::map<std::string, BoneNames, std::less<>> names;  // by geometry id
};

// The table format of data/entity_geometry.inc; unknown or short lines are skipped.
GeometryFacts geometry_facts_parse(std::string_view text);
// The built-in facts: the pinned commit's files and the mapping of our layers.
const GeometryFacts& geometry_facts_builtin();
// The manifest named by ZARN_ENTITY_GEOMETRY_MANIFEST when it is set and readable,
// else the built-in facts.
GeometryFacts geometry_facts_in_use();
// The pinned commit's base address: "https://raw.githubusercontent.com/Mojang/bedrock-samples/<commit>/".
std::string geometry_default_source(const GeometryFacts& facts);

// What one layer takes from its geometry: armour, saddles and outer layers cut from a
// larger geometry, variants without a hat, geometry stored scaled, rest turns.
LayerRecipe layer_recipe(const GeometryLayerFact& layer, const GeometryFacts& facts);

struct ConvertedModels {
    std::string text;  // the whole "entity-models.txt"
    std::vector<std::string> converted;
    std::vector<std::string> stand_ins;  // layers left to the built-in stand-ins
    std::vector<std::string> built_in;   // the player family, kept as built in
};

// Converts every graded layer whose file is among `files` (path to its text); a
// layer whose file or geometry is missing, or that yields no box, stays a stand-in.
ConvertedModels entity_models_convert(const GeometryFacts& facts, const std::map<std::string, std::string>& files);

struct GeometryFetchLimits {
    uint32_t connect_timeout_seconds = 20;
    uint32_t max_time_seconds = 600;  // the whole download
};

// Reads the facts' files from `source`: an https base address (fetched with curl into
// `scratch`) or a local folder holding the same paths. Every file is checked against
// its size and SHA-1 before it is used. Errors are Dutch and name the file.
Result<std::map<std::string, std::string>> geometry_files_fetch(const std::string& source, const GeometryFacts& facts,
                                                                const std::filesystem::path& scratch,
                                                                const GeometryFetchLimits& limits = {});

// The whole step: fetch, convert, write "entity-models.txt" into `data` atomically. On
// failure the previous file stays as it was. Prints its detail lines to `out`.
Result<ConvertedModels> setup_entity_models(const std::filesystem::path& data, const std::string& source,
                                            const GeometryFacts& facts, const ProgressOut& out,
                                            const GeometryFetchLimits& limits = {});

// Whether "entity-models.txt" in `data` is there, complete and made from the facts'
// commit; nothing when it is, else the reason.
std::optional<std::string> entity_models_check(const std::filesystem::path& data, const GeometryFacts& facts);
