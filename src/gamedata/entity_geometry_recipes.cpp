#include "gamedata/entity_geometry_recipes.h"

#include <algorithm>
#include <cmath>

namespace {

// UV positions are whole or half pixels; this only absorbs the noise of a division.
constexpr double kUvSlack = 1e-6;
// Where the wool starts in the vendor's sheep texture.
constexpr double kSheepWoolRows = 32;
// How far an overlay drawn on the body's own shape stands off it: enough for the depth
// test to put it in front at the distances mobs are drawn, a tenth of a texture pixel.
constexpr double kOverlayLift = 0.1;
// Inheritance chains and bone trees are a few links deep; more is a loop.
constexpr int kBoneHops = 64;

std::string_view layer_model(std::string_view layer) { return layer.substr(0, layer.find('#')); }
std::string_view layer_kind(std::string_view layer) {
    const size_t hash = layer.find('#');
    return hash == std::string_view::npos ? std::string_view{} : layer.substr(hash + 1);
}

// Zombies and husks wear skins of the 64 x 64 player layout (the game draws them on the
// player's shape as well), whose upper half is the vendor's 64 x 32 layout of the same
// boxes; the giant wears the zombie's.
bool is_player_layout_skin(std::string_view layer) {
    return layer == "zombie#main" || layer == "husk#main" || layer == "giant#main";
}

void texture_of(const GeometryFacts& facts, std::string_view layer, LayerRecipe& recipe) {
    if (is_player_layout_skin(layer)) {
        recipe.texture_width = recipe.texture_height = 64;
        return;
    }
    if (const GeometryLayerFact* other = geometry_layer_fact(facts, layer); other && other->texture_width > 0) {
        recipe.texture_width = other->texture_width;
        recipe.texture_height = other->texture_height;
    }
}

const GeoBone* bone_named(const Geometry& geometry, std::string_view name) {
    for (const GeoBone& bone : geometry.bones)
        if (bone.name == name) return &bone;
    return nullptr;
}

bool is_trunk(std::string_view part) {
    return part == "head" || part == "body" || part == "right_arm" || part == "left_arm" || part == "right_leg" ||
           part == "left_leg";
}

// The trunk part a bone belongs to: itself or the nearest of its ancestors that is
// head, body, an arm or a leg under our names; empty when none is.
std::string trunk_owner(const Geometry& geometry, const GeoBone& bone, const BoneNames& names) {
    const size_t legs = size_t(std::count_if(geometry.bones.begin(), geometry.bones.end(), [](const GeoBone& b) {
        return b.name.size() > 3 && b.name.starts_with("leg") && b.name[3] >= '0' && b.name[3] <= '9';
    }));
    const GeoBone* at = &bone;
    for (int hops = 0; at && hops < kBoneHops; ++hops) {
        std::string part = bone_part_name(at->name, names, legs);
        if (is_trunk(part)) return part;
        at = at->parent.empty() ? nullptr : bone_named(geometry, at->parent);
    }
    return {};
}

bool is_tack_name(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("saddle") != std::string::npos || lower.find("bridle") != std::string::npos ||
           lower.find("rein") != std::string::npos;
}

// Whether the bone or one of its ancestors is tack, so that the reins on a bridle go
// with it.
bool is_tack(const Geometry& geometry, const GeoBone& bone) {
    const GeoBone* at = &bone;
    for (int hops = 0; at && hops < kBoneHops; ++hops) {
        if (is_tack_name(at->name)) return true;
        at = at->parent.empty() ? nullptr : bone_named(geometry, at->parent);
    }
    return false;
}

// Keeps the boxes of the bones `keep` accepts. The other bones stay as empty parts, so
// what hangs from them keeps its place and follows the pose the wearer gives them.
template <class Keep>
void keep_boxes_of(Geometry& geometry, Keep keep) {
    std::vector<bool> kept;
    for (const GeoBone& bone : geometry.bones) kept.push_back(keep(bone));
    for (size_t i = 0; i < geometry.bones.size(); ++i)
        if (!kept[i]) geometry.bones[i].cubes.clear();
}

double cube_volume(const GeoCube& cube) { return std::abs(cube.size[0] * cube.size[1] * cube.size[2]); }

// An outer box drawn over an inner one in the same bone: the boxes that carry an inflate
// of their own, or, where no box of the geometry does, every box after a bone's first.
void keep_outer_boxes(Geometry& geometry, bool outer) {
    bool any_inflated = false;
    for (const GeoBone& bone : geometry.bones)
        for (const GeoCube& cube : bone.cubes) any_inflated = any_inflated || cube.inflate.value_or(0) > 0;
    for (GeoBone& bone : geometry.bones) {
        std::vector<GeoCube> kept;
        for (size_t i = 0; i < bone.cubes.size(); ++i) {
            const bool is_outer = any_inflated ? bone.cubes[i].inflate.value_or(0) > 0 : i > 0;
            if (is_outer == outer) kept.push_back(bone.cubes[i]);
        }
        bone.cubes = std::move(kept);
    }
}

// One bone holding a body and what shows inside it: the largest box is the body, the
// others the inside.
void keep_largest_box(Geometry& geometry, bool largest) {
    for (GeoBone& bone : geometry.bones) {
        if (bone.cubes.empty()) continue;
        const auto big = std::max_element(bone.cubes.begin(), bone.cubes.end(), [](const GeoCube& a, const GeoCube& b) {
            return cube_volume(a) < cube_volume(b);
        });
        std::vector<GeoCube> kept;
        for (auto it = bone.cubes.begin(); it != bone.cubes.end(); ++it)
            if ((it == big) == largest) kept.push_back(*it);
        bone.cubes = std::move(kept);
    }
}

void shift_rows(Geometry& geometry, double rows) {
    for (GeoBone& bone : geometry.bones)
        for (GeoCube& cube : bone.cubes) {
            cube.v += rows;
            for (GeoFace& face : cube.faces) face.v += rows;
        }
}

// Layers the vendor draws as a second texture on the body's own shape (collars, decor,
// patterns, glowing spots, saddles painted on): the same boxes as the body's layer.
bool is_overlay_on_body(std::string_view layer, std::string_view kind) {
    for (std::string_view overlay : {"collar", "decor", "pattern", "eyes", "bioluminescent", "heart", "pulsating_spots",
                                     "tendrils"})
        if (kind == overlay) return true;
    for (std::string_view overlay : {"pig#saddle", "strider#saddle", "horse_armor#main", "undead_horse_armor#main",
                                     "drowned_baby#outer", "sheep_baby#wool"})
        if (layer == overlay) return true;
    return false;
}

void lift_boxes(Geometry& geometry, double lift) {
    for (GeoBone& bone : geometry.bones)
        for (GeoCube& cube : bone.cubes) cube.inflate = cube.inflate.value_or(bone.inflate.value_or(0)) + lift;
}

bool uv_inside(double low, double high, double limit) { return low >= -kUvSlack && high <= limit + kUvSlack; }

bool cube_uv_fits(const GeoCube& cube, double width, double height) {
    if (cube.per_face) {
        for (const GeoFace& face : cube.faces) {
            if (!face.present) continue;
            if (!uv_inside(std::min(face.u, face.u + face.width), std::max(face.u, face.u + face.width), width) ||
                !uv_inside(std::min(face.v, face.v + face.height), std::max(face.v, face.v + face.height), height))
                return false;
        }
        return true;
    }
    // A box's layout: two depths and two widths across, one depth and the height down.
    const double w = std::abs(cube.size[0]), h = std::abs(cube.size[1]), d = std::abs(cube.size[2]);
    return uv_inside(cube.u, cube.u + 2 * (d + w), width) && uv_inside(cube.v, cube.v + d + h, height);
}

}  // namespace

const GeometryLayerFact* geometry_layer_fact(const GeometryFacts& facts, std::string_view layer) {
    for (const GeometryLayerFact& fact : facts.layers)
        if (fact.layer == layer) return &fact;
    return nullptr;
}

std::vector<std::string> armour_piece_parts(std::string_view piece) {
    if (piece == "helmet") return {"head"};
    if (piece == "chestplate") return {"body", "right_arm", "left_arm"};
    if (piece == "leggings") return {"body", "right_leg", "left_leg"};
    if (piece == "boots") return {"right_leg", "left_leg"};
    return {};
}

void layer_recipe_refine(const GeometryLayerFact& layer, const GeometryFacts& facts, LayerRecipe& recipe) {
    const std::string_view model = layer_model(layer.layer), kind = layer_kind(layer.layer);
    // A head or skull is drawn with its mob's texture, whatever size the vendor's head
    // geometry is laid out for.
    for (std::string_view end : {"_head", "_skull"}) {
        if (kind != "main" || !model.ends_with(end)) continue;
        std::string mob(model.substr(0, model.size() - end.size()));
        if (mob == "dragon") mob = "ender_dragon";
        texture_of(facts, mob + "#main", recipe);
    }
    if (is_player_layout_skin(layer.layer)) texture_of(facts, layer.layer, recipe);
    // The vendor packs the sheep's skin and wool into one texture of 64 rows, the skin on
    // top; the game keeps them in two textures of 32.
    if (model == "sheep" && (kind == "main" || kind == "wool")) {
        recipe.texture_width = 64;
        recipe.texture_height = 32;
    }
    // A baby's leggings use the grown-up leggings texture.
    if (kind == "leggings" && model.ends_with("_baby"))
        texture_of(facts, std::string(model.substr(0, model.size() - 5)) + "#leggings", recipe);
    // The small armour stand is the stand at half its size, armour included.
    if (model == "armor_stand_small") recipe.scale_divisor *= 2;
    // The vendor stores the happy ghast at four times its size and draws its young by
    // scaling that. Its young are drawn at 0.2375 where the grown one takes 4: the stored
    // size as it is gives the young their size of about a block.
    if (model.starts_with("happy_ghast_baby")) recipe.scale_divisor = 1;
    // The arrow's texture rows are stretched over its boxes.
    if (layer.layer == "arrow#main") recipe.v_scale = 0.8;
}

bool geometry_uv_fits(const Geometry& geometry, double width, double height) {
    for (const GeoBone& bone : geometry.bones)
        for (const GeoCube& cube : bone.cubes)
            if (!cube_uv_fits(cube, width, height)) return false;
    return true;
}

std::optional<Geometry> layer_geometry(const Geometry& geometry, const GeometryLayerFact& layer,
                                       const BoneNames& names, const LayerRecipe& recipe) {
    Geometry out = geometry;
    const std::string_view model = layer_model(layer.layer), kind = layer_kind(layer.layer);

    // Worn armour: the vendor's armour geometry inherits every bone of the body it is
    // worn on; a piece keeps the boxes of the parts it covers, under the names the
    // wearer's pose moves.
    const std::vector<std::string> piece = armour_piece_parts(kind);
    std::vector<std::string> covered = piece;
    if (model == "piglin_head") covered = {"head"};
    if (!covered.empty())
        keep_boxes_of(out, [&](const GeoBone& bone) {
            const std::string owner = trunk_owner(geometry, bone, names);
            return std::find(covered.begin(), covered.end(), owner) != covered.end();
        });

    // Saddles made of the tack bones of the body's geometry, which the body leaves out.
    if (geometry.id.starts_with("geometry.camel")) {
        if (kind == "saddle") keep_boxes_of(out, [&](const GeoBone& bone) { return is_tack(geometry, bone); });
        if (kind == "main") keep_boxes_of(out, [&](const GeoBone& bone) { return !is_tack(geometry, bone); });
    }
    // Outer layers kept as second boxes of the body's bones.
    if (geometry.id == "geometry.parched" && (kind == "main" || kind == "outer"))
        keep_outer_boxes(out, kind == "outer");
    // A body and the box inside it in one bone.
    if (geometry.id.starts_with("geometry.sulfur_cube") && (kind == "main" || kind == "inner"))
        keep_largest_box(out, kind == "main");
    // The dragon's jaw hangs from its head, so it follows the head's turn.
    if (model == "dragon_skull")
        if (bone_named(out, "head"))
            for (GeoBone& bone : out.bones)
                if (bone.name == "jaw" && bone.parent != "head") bone.parent = "head";

    // An overlay on the body's own boxes stands just off them, in front of the body.
    if (is_overlay_on_body(layer.layer, kind)) lift_boxes(out, kOverlayLift * std::max(recipe.scale_divisor, 1.0));
    // The wool from the lower half of the vendor's sheep texture; the fit below keeps
    // the stand-in when it was not there.
    if (layer.layer == "sheep#wool") shift_rows(out, -kSheepWoolRows);

    // Boxes laid out for a texture of another size land right on the game's only when
    // the layout lies inside it; else the layer keeps its stand-in.
    const double width = recipe.texture_width > 0 ? recipe.texture_width : geometry.texture_width;
    const double height = recipe.texture_height > 0 ? recipe.texture_height : geometry.texture_height;
    if ((width != geometry.texture_width || height != geometry.texture_height) && !geometry_uv_fits(out, width, height))
        return std::nullopt;
    return out;
}
