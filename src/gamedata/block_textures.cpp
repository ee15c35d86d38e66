/*
 * Reads block textures from the jar, samples them to layers of 32x32 RGBA and numbers those
 * layers. blocks_read_texture_animation only reads and returns a value, so it can run ahead of the
 * build on other threads. blocks_texture_layer turns such a load into a layer in the store, and
 * the order of its calls decides the numbers. The store keeps loads by name and finished layers by
 * name and opaque flag, so a name asked for both ways is read once but can take two layers.
 */
#include "gamedata/block_textures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/png.h"

namespace {

// The top-left square of side n whose top row is at `top`, sampled to 32x32 by
// nearest neighbour.
void sample_square(const PngImage& image, uint32_t n, uint64_t top, uint8_t* out) {
    // Rounding down picks the source pixel: with n 16, x 5 reads column 2 and each pixel appears
    // twice; with n 64 it reads column 10 and every second one is skipped. The last, 31 * n / 32,
    // stays below n.
    for (uint32_t y = 0; y < 32; ++y) {
        const uint64_t source_y = top + uint64_t{y} * n / 32;
        for (uint32_t x = 0; x < 32; ++x) {
            const uint64_t source_x = uint64_t{x} * n / 32;
            const uint8_t* pixel = &image.rgba[(source_y * image.width + source_x) * 4];
            std::copy(pixel, pixel + 4, out + (y * 32 + x) * 4);
        }
    }
}

uint32_t ticks_from(double value) {
    // NaN goes first because std::max would pass it on. The limits are applied before the cast,
    // since converting a double that does not fit is undefined. Fractions are cut: 2.7 gives 2,
    // and 0.5 gives 1.
    if (std::isnan(value)) return 1;
    value = std::max(value, 1.0);
    if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

uint64_t index_from(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    // As a double this literal is 2 to the power 64, so whatever reaches the cast fits. The
    // maximum returned here is then dropped by the caller's test against frame_count.
    if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

void make_opaque(uint8_t* layer) {
    texture_average_colour(std::span<uint8_t, kTextureLayerBytes>(layer, kTextureLayerBytes));
}

}  // namespace

std::vector<AnimationFrame> texture_animation_frames(const JsonArray& frames, uint32_t default_time,
                                                     uint64_t frame_count) {
    std::vector<AnimationFrame> out;
    // With 4 frames and a default time of 2, the list 0, {"index": 2, "time": 5}, 7 gives frame 0
    // for 2 ticks and frame 2 for 5; 7 lies outside the strip and is dropped.
    for (const JsonValue& entry : frames) {
        AnimationFrame frame{0, default_time};
        if (std::optional<double> number = entry.as_number()) {
            frame.index = index_from(*number);
        } else if (entry.is_object()) {
            std::optional<double> index = entry["index"].as_number();
            if (!index) continue;
            frame.index = index_from(*index);
            if (std::optional<double> time = entry["time"].as_number()) frame.time = ticks_from(*time);
        } else {
            continue;
        }
        if (frame.index < frame_count) out.push_back(frame);
    }
    return out;
}

TextureLoad blocks_read_texture_animation(ZipArchive& jar, std::string_view name,
                                          std::vector<std::string>* entries_read) {
    TextureLoad load;
    const std::string path = "assets/minecraft/textures/" + std::string(name) + ".png";
    if (entries_read) entries_read->push_back(path);
    Result<std::vector<uint8_t>> bytes = zip_read(jar, path);
    if (!bytes) return load;
    Result<PngImage> decoded = png_decode(*bytes, kBlockTextureMaxRgbaBytes);
    if (!decoded || decoded->width == 0 || decoded->height == 0) return load;
    const PngImage& image = *decoded;
    load.missing = false;
    // The smaller side makes the square, so a 16x64 strip gives its first frame.
    const uint32_t side = std::min(image.width, image.height);
    sample_square(image, side, 0, load.first_layer.data());
    // Looks at the alpha byte of each sampled pixel, in the first layer only; later frames do not
    // count.
    for (size_t i = 3; i < kTextureLayerBytes; i += 4)
        if (load.first_layer[i] < 128) load.has_alpha = true;

    // Only an image taller than wide can be a strip. From here each early return leaves a still
    // texture.
    if (image.width >= image.height) return load;
    if (entries_read) entries_read->push_back(path + ".mcmeta");
    Result<std::string> meta_text = zip_read_text(jar, path + ".mcmeta");
    if (!meta_text) return load;
    Result<JsonValue> meta = json_parse(*meta_text);
    if (!meta || !meta->is_object()) return load;
    const JsonValue* animation = json_get(*meta, "animation");
    if (!animation || animation->is_null()) return load;

    // Frames are as high as the image is wide, and a rest is ignored: 16x40 gives 2 frames and
    // leaves 8 rows unused.
    const uint64_t frame_count = image.height / image.width;
    // The frames are stored as whole layers: a thin, tall strip would need 4 KiB for
    // every pixel row, so a strip of more frames than this is not animated.
    if (frame_count > kMaxAnimationFrames) return load;
    uint32_t default_time = 1;
    if (std::optional<double> frametime = (*animation)["frametime"].as_number()) default_time = ticks_from(*frametime);
    std::vector<AnimationFrame> frames;
    const JsonArray* listed = (*animation)["frames"].as_array();
    if (listed && !listed->empty()) {
        frames = texture_animation_frames(*listed, default_time, frame_count);
    } else {
        // Without a list the strip plays from top to bottom, each frame once.
        for (uint64_t k = 0; k < frame_count; ++k) frames.push_back({k, default_time});
    }
    if (frame_count <= 1 || frames.empty()) return load;

    load.animated = true;
    load.frame_count = frame_count;
    load.frames = std::move(frames);
    load.interpolate = (*animation)["interpolate"].bool_or(false);
    load.frame_images.resize(frame_count * kTextureLayerBytes);
    for (uint64_t k = 0; k < frame_count; ++k)
        sample_square(image, image.width, k * image.width, load.frame_images.data() + k * kTextureLayerBytes);
    return load;
}

std::pair<uint16_t, AlphaKind> blocks_texture_layer(BlockTextureStore& store, ZipArchive& jar,
                                                    std::string_view name, bool opaque) {
    if (auto hit = store.cache.find(TextureLayerKeyView{name, opaque}); hit != store.cache.end()) return hit->second;
    TextureLayerKey key{std::string(name), opaque};

    std::pair<uint16_t, AlphaKind> result{0, AlphaKind::Missing};
    // Layer numbers have 16 bits: 65535 is the last one given. After that a new request gets layer
    // 0 and Missing.
    if (store.layers->size() <= std::numeric_limits<uint16_t>::max()) {
        auto read = store.loads.find(key.name);
        if (read == store.loads.end())
            read = store.loads.emplace(key.name, blocks_read_texture_animation(jar, name, store.entries_read)).first;
        // The other flag may still need the texture as read; this request takes a copy
        // only when it changes the pixels.
        TextureLoad load = read->second;
        if (!load.missing) {
            if (opaque && load.has_alpha) make_opaque(load.first_layer.data());
            const uint16_t layer = static_cast<uint16_t>(store.layers->size());
            store.layers->push_back(load.first_layer);
            if (load.animated) {
                // Goes over every frame whatever has_alpha says, as that flag speaks only for the
                // first one.
                if (opaque)
                    for (uint64_t k = 0; k < load.frame_count; ++k)
                        make_opaque(load.frame_images.data() + k * kTextureLayerBytes);
                store.animations->push_back(TextureAnimation{std::move(load.frame_images), load.frame_count,
                                                             std::move(load.frames), layer, load.interpolate,
                                                             opaque});
            }
            result = {layer, load.has_alpha && !opaque ? AlphaKind::Cutout : AlphaKind::Opaque};
        }
    }
    // Failures are remembered too, so a missing texture is not tried again.
    store.cache.emplace(std::move(key), result);
    return result;
}
