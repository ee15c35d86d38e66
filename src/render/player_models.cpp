/*
 * Builds the player's part tree in code and registers it for the skins that use it.
 * entity_models_init pushes a geometry onto skin_models first and then loads textures against its
 * index; a skin that loads is stored with that index and its layer. The zombie kinds get their own
 * copies of the wide tree with reworked left limbs.
 */
#include "render/player_models.h"

#include "render/model_render.h"

namespace {

ModelCube player_box(float u, float v, Vec3 origin, Vec3 size, float inflate) {
    ModelCube cube;
    cube.u = u;
    cube.v = v;
    cube.origin = origin;
    cube.size = size;
    cube.inflate = {inflate, inflate, inflate};
    return cube;
}

// A limb with its skin-layer box inflated around the inner one.
ModelPart player_limb(const char* name, Vec3 pivot, Vec3 origin, Vec3 size, std::array<float, 4> uvs) {
    ModelPart part;
    part.name = name;
    part.pivot = pivot;
    part.limb = part_limb_of(name);
    // Inner box first, outer second; entity_models_init copies limbs box by box and relies on the
    // same order.
    part.cubes = {player_box(uvs[0], uvs[1], origin, size, 0), player_box(uvs[2], uvs[3], origin, size, 0.25f)};
    return part;
}

}  // namespace

// Boxes are in skin pixels with y pointing down: the head spans -8 to 0, the legs 12 to 24.
ModelLayer player_model_geometry(bool slim) {
    const float w = slim ? 3.0f : 4.0f, y = slim ? 2.5f : 2.0f;
    ModelLayer layer;
    layer.root.name = "root";
    ModelPart head;
    head.name = "head";
    head.limb = PartLimb::Head;
    head.cubes = {player_box(0, 0, {-4, -8, -4}, {8, 8, 8}, 0)};
    ModelPart hat;
    hat.name = "hat";
    hat.cubes = {player_box(32, 0, {-4, -8, -4}, {8, 8, 8}, 0.5f)};
    head.children.push_back(std::move(hat));
    layer.root.children.push_back(std::move(head));
    layer.root.children.push_back(player_limb("body", {0, 0, 0}, {-4, 0, -2}, {8, 12, 4}, {16, 16, 16, 32}));
    // With 1 - w the arm's inner edge stays at x = -5 + 1 = -4, the body's side, at either width;
    // only the outer edge moves.
    layer.root.children.push_back(player_limb("right_arm", {-5, y, 0}, {1 - w, -2, -2}, {w, 12, 4}, {40, 16, 40, 32}));
    layer.root.children.push_back(player_limb("left_arm", {5, y, 0}, {-1, -2, -2}, {w, 12, 4}, {32, 48, 48, 48}));
    layer.root.children.push_back(player_limb("right_leg", {-1.9f, 12, 0}, {-2, 0, -2}, {4, 12, 4}, {0, 16, 0, 32}));
    layer.root.children.push_back(player_limb("left_leg", {1.9f, 12, 0}, {-2, 0, -2}, {4, 12, 4}, {16, 48, 0, 48}));
    layer.base_texture_width = layer.base_texture_height = 64;
    // A skin is always 64 x 64 in the corner of a 256 x 256 layer; fitting the model to
    // that now keeps a downloaded skin right even when no default skin loads.
    layer.texture_width = layer.texture_height = 256;
    return layer;
}

void entity_models_init(EntityTextures& textures, ZipArchive& jar) {
    for (const bool slim : {true, false}) {
        // The size before the push is the new model's index.
        const uint64_t model = textures.skin_models.size();
        textures.skin_models.push_back(player_model_geometry(slim));
        (slim ? textures.slim_model : textures.wide_model) = model;
        const std::string folder = slim ? "entity/player/slim/" : "entity/player/wide/";
        // Textures that fail are skipped, so a position in default_skins need not match one in
        // kDefaultSkinNames.
        for (const char* name : kDefaultSkinNames) {
            if (const std::optional<float> layer = model_texture_load(textures, jar, folder + name, model))
                textures.default_skins.push_back(SkinRef{model, *layer});
        }
    }
    for (const char* name : {"zombie", "husk", "drowned"}) {
        const uint64_t model = textures.skin_models.size();
        ModelLayer copy = player_model_geometry(false);
        // The undead share the wide model with the left limbs mirrored from the right.
        for (ModelPart& part : copy.root.children) {
            if (part.name != "left_arm" && part.name != "left_leg") continue;
            // The tree was just built with both right limbs, so the lookup finds them.
            const ModelPart& right = *model_part_find(part.name == "left_arm" ? "right_arm" : "right_leg", copy.root);
            for (size_t i = 0; i < part.cubes.size(); ++i) {
                // The left arm's own origin must survive: its box starts at x = -1, the right
                // one's at -3.
                const Vec3 origin = part.cubes[i].origin;
                part.cubes[i] = right.cubes[i];
                part.cubes[i].origin = origin;
                part.cubes[i].mirror = true;
            }
        }
        textures.skin_models.push_back(std::move(copy));
        // The model stays registered even when this fails; only the name goes missing.
        if (const std::optional<float> layer = model_texture_load(textures, jar, std::string("entity/zombie/") + name, model))
            textures.named_skins[name] = SkinRef{model, *layer};
    }
}
