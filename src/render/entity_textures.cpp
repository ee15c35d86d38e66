/*
 * Keeps entity textures as equal-sized RGBA layers of one array and hands out a layer number plus
 * the part of the layer an image fills. Images come from the client jar on first lookup, or are
 * installed directly as player skins. Layer numbers are positions in the list, so layers are
 * appended or overwritten in place, and numbers already handed out stay valid. The skin and cape
 * lookups only read what was stored before and choose a fallback by player id.
 */
#include "render/entity_textures.h"

#include <algorithm>
#include <cstring>

namespace {

// Puts the image in the first corner of a zeroed layer. Rows are copied one by one because the
// layer's rows are longer than the image's. The caller must have checked the size, or the copy
// would run past the layer.
EntityLayer texture_layer_from(const PngImage& image) {
    EntityLayer layer(kEntityLayerBytes, 0);
    const size_t row_bytes = size_t(image.width) * 4;
    for (uint32_t row = 0; row < image.height; ++row)
        std::memcpy(layer.data() + size_t(row) * kEntityLayerSide * 4, image.rgba.data() + row * row_bytes,
                    row_bytes);
    return layer;
}

// Checks that the pixel buffer matches the stated size as well as that it fits, since the row
// copies trust both. The layer count is held under the smaller of max_layers and the fixed budget.
bool texture_fits(const EntityTextures& textures, const PngImage& image) {
    return image.width <= kEntityLayerSide && image.height <= kEntityLayerSide &&
           image.rgba.size() == size_t(image.width) * image.height * 4 &&
           textures.layers.size() < std::min(textures.max_layers, kEntityLayerBudget);
}

std::optional<PngImage> texture_from_jar(ZipArchive& jar, const std::string& path) {
    auto bytes = zip_read(jar, "assets/minecraft/textures/" + path + ".png");
    if (!bytes) return std::nullopt;
    auto image = png_decode(*bytes);
    if (!image) return std::nullopt;
    return std::move(image).value();
}

}  // namespace

EntityTextures entity_textures_new() {
    EntityTextures textures;
    // Layer 0 is solid white, so geometry sampling it shows its own colour; the entity lines
    // depend on this.
    textures.layers.emplace_back(kEntityLayerBytes, uint8_t(0xFF));
    return textures;
}

std::optional<EntityTextureRef> entity_texture_add_layer(EntityTextures& textures, const PngImage& image) {
    if (!texture_fits(textures, image)) return std::nullopt;
    textures.layers.push_back(texture_layer_from(image));
    // The factor is 1/256, so a 64 by 32 image has the extent 0.25 by 0.125.
    return EntityTextureRef{float(textures.layers.size() - 1),
                            {float(image.width) * 0.00390625f, float(image.height) * 0.00390625f}};
}

std::optional<EntityTextureRef> entity_texture_lookup(EntityTextures& textures, const std::string& path) {
    if (const auto cached = textures.texture_cache.find(path); cached != textures.texture_cache.end())
        return cached->second;
    std::optional<EntityTextureRef> found;
    if (textures.client_jar) {
        if (std::optional<PngImage> image = texture_from_jar(*textures.client_jar, path)) {
            found = entity_texture_add_layer(textures, *image);
            if (found) textures.textures_changed = true;
        }
    }
    // Failures are cached as empty results too, so a path that gave nothing is not read and
    // decoded again on each frame.
    textures.texture_cache.emplace(path, found);
    return found;
}

std::optional<float> model_texture_load(EntityTextures& textures, ZipArchive& jar, const std::string& path,
                                        uint64_t model) {
    // The model index is checked before anything is read, and zero sizes before the divisions
    // below. On failure no layer is added and the model keeps its sizes.
    if (model >= textures.skin_models.size()) return std::nullopt;
    std::optional<PngImage> image = texture_from_jar(jar, path);
    if (!image || image->width == 0 || image->height == 0) return std::nullopt;
    const std::optional<EntityTextureRef> added = entity_texture_add_layer(textures, *image);
    if (!added) return std::nullopt;
    ModelLayer& layer = textures.skin_models[model];
    // Stretches the model's texture size to the whole layer. With a base width of 64, a 64-pixel
    // image gives 256 and a 128-pixel one gives 128, so the model's right edge falls at 0.25 or
    // 0.5 of the layer, where the image ends.
    layer.texture_width = layer.base_texture_width * 256.0f / float(image->width);
    layer.texture_height = layer.base_texture_height * 256.0f / float(image->height);
    return added->layer;
}

bool player_skin_install(EntityTextures& textures, const Uuid& uuid, const PngImage& image, bool slim) {
    const uint64_t model = slim ? textures.slim_model : textures.wide_model;
    if (model >= textures.skin_models.size() || image.width != 64 || image.height != 64 ||
        image.rgba.size() != 64 * 64 * 4)
        return false;
    size_t index = 0;
    // A known player's layer is overwritten, so a skin change uses no more of the budget and works
    // even when the array is full. Only a new player needs a free layer.
    if (const auto known = textures.player_skins.find(uuid); known != textures.player_skins.end()) {
        index = size_t(known->second.layer);
        textures.layers[index] = texture_layer_from(image);
    } else {
        if (!texture_fits(textures, image)) return false;
        index = textures.layers.size();
        textures.layers.push_back(texture_layer_from(image));
    }
    textures.player_skins[uuid] = SkinRef{model, float(index)};
    return true;
}

// Matches Java's UUID.hashCode: both halves are combined, then the upper and lower 32 bits, and
// the result is read as signed.
int32_t uuid_java_hash(const Uuid& uuid) {
    const uint64_t x = uuid.most ^ uuid.least;
    return static_cast<int32_t>(static_cast<uint32_t>(x >> 32) ^ static_cast<uint32_t>(x));
}

std::optional<PlayerSkin> player_skin_for_uuid(const EntityTextures& textures, const Uuid& uuid) {
    SkinRef skin;
    if (const auto installed = textures.player_skins.find(uuid); installed != textures.player_skins.end()) {
        skin = installed->second;
    } else {
        if (textures.default_skins.empty()) return std::nullopt;
        const int64_t count = int64_t(textures.default_skins.size());
        int64_t index = int64_t(uuid_java_hash(uuid)) % count;
        // The remainder keeps the hash's sign: -7 with 9 skins gives -7, moved to 2. The same id
        // gets the same default skin as long as the list is unchanged.
        if (index < 0) index += count;
        skin = textures.default_skins[size_t(index)];
    }
    if (skin.model >= textures.skin_models.size()) return std::nullopt;
    // The result points into skin_models, so it is valid only until that list is changed.
    return PlayerSkin{&textures.skin_models[skin.model], skin.layer, skin.model};
}

// A chosen cosmetic comes before the profile's cape. If none is chosen, or its image is not
// stored, the profile cape is used.
std::optional<EntityTextureRef> player_cape_texture(const EntityTextures& textures, const Uuid& uuid) {
    if (const auto worn = textures.player_cosmetics.find(uuid); worn != textures.player_cosmetics.end() && worn->second) {
        if (const auto image = textures.cosmetic_textures.find(*worn->second); image != textures.cosmetic_textures.end())
            return image->second;
    }
    if (const auto cape = textures.profile_capes.find(uuid); cape != textures.profile_capes.end()) return cape->second;
    return std::nullopt;
}

EntityTextures::EntityTextures(EntityTextures&&) noexcept = default;
EntityTextures& EntityTextures::operator=(EntityTextures&&) noexcept = default;
EntityTextures::~EntityTextures() = default;
