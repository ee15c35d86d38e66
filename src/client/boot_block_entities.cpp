/*
 * Loads the block-entity images from the client jar during boot. A list of texture names is built
 * first, and each image that can be read and placed becomes a layer of the shared entity textures,
 * with its layer number and size recorded under its name. Banner images take another path: they
 * stay as decoded pictures in the returned assets and use no layer here.
 */
#include "client/boot_block_entities.h"

#include <array>
#include <optional>

#include "client/boot_pictures.h"
#include "foundation/png.h"
#include "render/block_entity_state.h"

namespace {

constexpr std::string_view kTexturesPrefix = "assets/minecraft/textures/";
constexpr std::string_view kBannerFolder = "assets/minecraft/textures/entity/banner/";
constexpr std::string_view kPotFolder = "assets/minecraft/textures/entity/decorated_pot/";

// A failed read and a failed decode both come back as nothing, so callers need a single check to
// skip the image.
std::optional<PngImage> jar_image(ZipArchive& jar, const std::string& entry) {
    auto bytes = zip_read(jar, entry);
    if (!bytes) return std::nullopt;
    auto image = png_decode(bytes.value());
    if (!image) return std::nullopt;
    return std::move(image).value();
}

}  // namespace

// The fixed names are listed without looking in the jar, so some may have no image there; only the
// pot names come from the jar's own entries.
std::vector<std::string> boot_block_entity_texture_names(const ZipArchive& jar) {
    std::vector<std::string> names;
    for (const char* variant :
         {"normal", "trapped", "christmas", "copper", "copper_exposed", "copper_weathered", "copper_oxidized"})
        for (const char* suffix : {"", "_left", "_right"}) names.push_back(std::string("entity/chest/") + variant + suffix);
    names.push_back("entity/chest/ender");
    names.push_back("entity/shulker/shulker");
    for (const char* colour : {"white", "orange", "magenta", "light_blue", "yellow", "lime", "pink", "gray",
                               "light_gray", "cyan", "purple", "blue", "brown", "green", "red", "black"})
        names.push_back(std::string("entity/shulker/shulker_") + colour);
    names.push_back("entity/bell/bell_body");
    for (const std::string& entry : boot_jar_entries(jar, kPotFolder, ".png"))
        names.push_back("entity/decorated_pot/" + std::string(boot_file_stem(entry)));
    for (const char* name : {"entity/enchantment/enchanting_table_book", "entity/skeleton/skeleton",
                             "entity/skeleton/wither_skeleton", "entity/zombie/zombie", "entity/creeper/creeper",
                             "entity/enderdragon/dragon", "entity/piglin/piglin", "entity/player/wide/steve"})
        names.push_back(name);
    return names;
}

BlockEntityAssets boot_load_block_entity_assets(EntityTextures& textures, ZipArchive& jar) {
    BlockEntityAssets assets;
    assets.random_state = kBlockEntityRandomSeed;
    for (const std::string& name : boot_block_entity_texture_names(jar)) {
        const std::optional<PngImage> image = jar_image(jar, std::string(kTexturesPrefix) + name + ".png");
        if (!image) continue;
        // A name is recorded only once its image has a layer, so a lookup in texture_layers cannot
        // lead to an image that was refused.
        if (const auto placed = entity_texture_add_layer(textures, *image)) {
            assets.texture_layers.insert_or_assign(name, BlockEntityLayer{uint32_t(placed->layer), placed->extent[0], placed->extent[1]});
            // Set per placed layer, so the flag is left as it was when nothing could be added.
            textures.textures_changed = true;
        }
    }
    // Keyed by file stem alone, without the folder that entity texture names carry.
    for (const std::string& entry : boot_jar_entries(jar, kBannerFolder, ".png"))
        if (std::optional<PngImage> image = jar_image(jar, entry))
            assets.banner_patterns.insert_or_assign(std::string(boot_file_stem(entry)), std::move(*image));
    return assets;
}
