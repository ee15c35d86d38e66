// What each layer kind takes from the vendor's geometry beyond the common transform:
// worn armour cut down to the parts of its piece, saddles, outer layers, inner boxes and
// heads cut from a larger geometry, variants the vendor draws by scaling another
// geometry, and boxes laid out for a texture of another size than the game's.
#pragma once

#include <optional>

#include "gamedata/entity_geometry.h"
#include "gamedata/entity_models_setup.h"

// The facts of the layer of that name, or nothing.
const GeometryLayerFact* geometry_layer_fact(const GeometryFacts& facts, std::string_view layer);

// The parts of our trees that worn armour follows, by piece ("helmet", "chestplate",
// "leggings", "boots"); empty for any other layer kind.
std::vector<std::string> armour_piece_parts(std::string_view piece);

// Fills in what the layer's kind asks of its recipe: the size of the texture its boxes
// land on (a head uses its mob's texture, a baby's leggings the grown-up leggings
// texture), the scale of variants drawn from another geometry and the texture-row
// stretch of the arrow.
void layer_recipe_refine(const GeometryLayerFact& layer, const GeometryFacts& facts, LayerRecipe& recipe);

// Whether every box of the geometry keeps its UV layout inside a texture of this size.
bool geometry_uv_fits(const Geometry& geometry, double width, double height);

// The geometry as the layer takes it: only the boxes of its piece, tack, outer or inner
// boxes; a skull's jaw on its head. Nothing when the layer cannot be made from it: boxes
// laid out for a texture of another size that do not fit the game's.
std::optional<Geometry> layer_geometry(const Geometry& geometry, const GeometryLayerFact& layer,
                                       const BoneNames& names, const LayerRecipe& recipe);
