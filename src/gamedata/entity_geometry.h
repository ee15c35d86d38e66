// The vendor's published entity geometry (JSON "geo" files: bones with pivots and
// rotations, cubes with origin, size and UV) read into plain records, and one
// geometry turned into one layer of our model text. The files arrive on the user's
// machine at set-up time; nothing of them is built in.
//
// Their space has y up with the feet at y 0; ours has y down with the model's origin
// 24 units above the feet. With J(x, y, z) = (x, 24 - y, z) a part's pivot is
// J(bone pivot) - J(parent pivot) and a box's minimum corner, relative to its bone's
// pivot p, is (ox - px, py - oy - sy, oz - pz). Rotations keep their numbers (degrees
// become radians). A cube with a rotation of its own becomes a child part
// "<part>_r<index>" pivoted at the cube's pivot.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

using Geo3 = std::array<double, 3>;

// One face's rectangle of a cube with per-face UV; a size may be negative (the
// rectangle runs the other way).
struct GeoFace {
    double u = 0, v = 0, width = 0, height = 0;
    bool present = false;
};

// Face slots of GeoCube::faces, in the vendor's naming.
enum GeoFaceSlot : uint8_t { kGeoUp, kGeoDown, kGeoNorth, kGeoSouth, kGeoEast, kGeoWest };

struct GeoCube {
    Geo3 origin{}, size{};
    Geo3 rotation{};
    std::optional<Geo3> pivot;  // the cube's centre when absent
    bool rotated = false;       // has a rotation of its own
    double u = 0, v = 0;        // box UV
    bool per_face = false;
    std::array<GeoFace, 6> faces{};
    std::optional<double> inflate;
    std::optional<bool> mirror;
};

struct GeoBone {
    std::string name;
    std::string parent;  // empty: hangs from the root
    Geo3 pivot{}, rotation{};
    std::optional<double> inflate;
    std::optional<bool> mirror;
    std::vector<GeoCube> cubes;
};

struct Geometry {
    std::string id;  // "geometry.zombie.v1.8"
    double texture_width = 64, texture_height = 64;
    std::vector<GeoBone> bones;
};

// Every geometry of one file, in both published layouts: the current one (a
// "minecraft:geometry" list with a description per entry) and the older one (members
// named "geometry.<name>" or "geometry.<name>:geometry.<parent>", which takes the
// parent's bones and replaces those of the same name). Fails with a Dutch message
// on a text that is not JSON or holds no geometry.
Result<std::vector<Geometry>> geometry_file_parse(std::string_view text);

// How the bones of one geometry are named in our model text.
struct BoneNames {
    std::vector<std::pair<std::string, std::string>> renames;  // vendor name, ours
    std::vector<std::string> left_out;                          // bones the main layer leaves out
};

// What one layer takes from its geometry.
struct LayerRecipe {
    std::vector<std::string> only;       // vendor bone names; empty: every bone
    std::vector<std::string> left_out;   // vendor bone names
    std::vector<std::pair<std::string, std::string>> renames;  // before the geometry's own
    double scale_divisor = 1;            // geometry stored larger than it is drawn
    Geo3 body_turn{};  // degrees: the turn of "body" and "upper_body" when the geometry gives none
    double texture_width = 0, texture_height = 0;  // 0: the geometry's own
    double v_scale = 1;  // every box's rows: the texture height is divided by this too
};

// Our part name for a vendor bone: the rename table first, then positional legs
// ("leg0".."legN" by how many legs the geometry has), then camelCase to snake_case.
std::string bone_part_name(std::string_view bone, const BoneNames& names, size_t leg_count);

// The model text of one layer ("m" line, a "root" part at depth 0, the parts and
// boxes); empty when the recipe leaves no box.
std::string geometry_layer_text(const Geometry& geometry, std::string_view layer, const BoneNames& names,
                                const LayerRecipe& recipe);
