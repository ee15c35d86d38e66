/*
 * Turns a banner's block data into a texture key and, once a texture exists for that key, into the
 * vertices of its main and flag models. draw_banner reads the layers, builds the key and looks it
 * up in the shared BlockEntityState. A new key is composed from state.banner_images and pushed to
 * pending_textures, and that call draws nothing. A later call draws only when it finds the key in
 * composed_textures, so whoever empties the queue must file the result under the same key.
 */
#include "render/block_entity_banner.h"

#include <array>
#include <cmath>
#include <utility>

#include "render/block_entity_draw.h"
#include "render/mat4_ops.h"
#include "render/model_store.h"

namespace {

constexpr std::array<std::pair<std::string_view, uint32_t>, 16> kDyeTextureColours{{
    {"white", 0xF9FFFE},  {"orange", 0xF9801D}, {"magenta", 0xC74EBD},    {"light_blue", 0x3AB3DA},
    {"yellow", 0xFED83D}, {"lime", 0x80C71F},   {"pink", 0xF38BAA},       {"gray", 0x474F52},
    {"light_gray", 0x9D9D97}, {"cyan", 0x169C9C}, {"purple", 0x8932B8},   {"blue", 0x3C44AA},
    {"brown", 0x835432},  {"green", 0x5E7C16},  {"red", 0xB02E26},        {"black", 0x1D1D21},
}};

// A banner can carry any number of layers; past this many the key and the composition
// would only cost memory and time for layers that paint over each other anyway.
constexpr size_t kBannerLayersMax = 64;

// "minecraft:stripe_top" becomes "stripe_top", the form in which images are looked up. An id that
// is nothing but the prefix is kept whole, and so is one from another namespace.
std::string_view without_namespace(std::string_view id) {
    constexpr std::string_view prefix = "minecraft:";
    if (id.size() > prefix.size() && id.starts_with(prefix)) id.remove_prefix(prefix.size());
    return id;
}

// Blends a tinted layer over the canvas by the layer's alpha and leaves the canvas alpha as it
// was. With canvas 200, layer 255, alpha 51 and a full tint channel, the result is 200 * 0.8 + 255
// * 0.2 = 211. Both images must have the same size, as one index walks the two.
void paint_layer(PngImage& canvas, const PngImage& layer, uint32_t tint) {
    const float tr = float((tint >> 16) & 0xFF) / 255.0f, tg = float((tint >> 8) & 0xFF) / 255.0f,
                tb = float(tint & 0xFF) / 255.0f;
    const std::array<float, 3> t{tr, tg, tb};
    const size_t pixels = size_t(canvas.width) * canvas.height;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* src = &layer.rgba[i * 4];
        if (src[3] == 0) continue;
        const float a = float(src[3]) / 255.0f;
        uint8_t* dst = &canvas.rgba[i * 4];
        for (size_t c = 0; c < 3; ++c) {
            const float value = std::round(float(dst[c]) * (1.0f - a) + t[c] * float(src[c]) * a);
            dst[c] = uint8_t(std::clamp(value, 0.0f, 255.0f));
        }
    }
}

}  // namespace

std::optional<BannerLayer> banner_patterns_read(const JsonValue& element) {
    if (!element.is_object()) return std::nullopt;
    const JsonValue& pattern = element["pattern"];
    const std::string* id = pattern.as_string();
    // The pattern is either an id string or an object that carries the id in "asset_id". A layer
    // with no readable colour is kept as white rather than dropped.
    if (!id && pattern.is_object()) id = pattern["asset_id"].as_string();
    if (!id) return std::nullopt;
    const std::string* colour = element["color"].as_string();
    return BannerLayer{std::string(without_namespace(*id)), colour ? *colour : std::string("white")};
}

std::vector<BannerLayer> banner_layers_of(const JsonValue* data) {
    std::vector<BannerLayer> layers;
    if (!data) return layers;
    const JsonArray* patterns = (*data)["patterns"].as_array();
    if (!patterns) return layers;
    for (const JsonValue& element : *patterns) {
        // The limit counts accepted layers, so unreadable elements do not use up places.
        if (layers.size() == kBannerLayersMax) break;
        if (auto layer = banner_patterns_read(element)) layers.push_back(std::move(*layer));
    }
    return layers;
}

// A red banner with one white stripe gives "red;stripe_top:white". Layer order is part of the key
// because it changes the picture.
std::string banner_cache_key(std::string_view base_colour, const std::vector<BannerLayer>& layers) {
    std::string key(base_colour);
    for (const BannerLayer& layer : layers) key += ";" + layer.asset + ":" + layer.colour;
    return key;
}

uint32_t banner_dye_colour(std::string_view name) {
    for (const auto& [dye, colour] : kDyeTextureColours)
        if (dye == name) return colour;
    return 0xFFFFFF;
}

std::optional<PngImage> banner_compose(const std::unordered_map<std::string, PngImage>& images,
                                       std::string_view base_colour, const std::vector<BannerLayer>& layers) {
    const auto canvas_found = images.find("banner_base");
    if (canvas_found == images.end()) return std::nullopt;
    PngImage canvas = canvas_found->second;
    // paint_layer does no bounds checks of its own, so the canvas must hold exactly four bytes a
    // pixel, and a layer that differs from it in width, height or byte count is passed over.
    if (canvas.rgba.size() != size_t(canvas.width) * canvas.height * 4) return std::nullopt;
    const auto paint = [&](const std::string& asset, std::string_view colour) {
        const auto found = images.find(asset);
        if (found == images.end()) return;
        const PngImage& layer = found->second;
        if (layer.width != canvas.width || layer.height != canvas.height || layer.rgba.size() != canvas.rgba.size())
            return;
        paint_layer(canvas, layer, banner_dye_colour(colour));
    };
    paint("base", base_colour);
    for (const BannerLayer& layer : layers) paint(layer.asset, layer.colour);
    return canvas;
}

float banner_sway_angle(double world_clock, int32_t x, int32_t y, int32_t z, float partial_tick) {
    // A clock that is not a number, or past the range of whole ticks, sways from 0.
    const double floored = std::floor(world_clock);
    const int64_t c = std::isfinite(floored) && std::fabs(floored) < 9.0e18 ? int64_t(floored) : 0;
    const int64_t place = 7 * int64_t(x) + 9 * int64_t(y) + 13 * int64_t(z);
    // Neighbouring banners start at different points of a 100 tick cycle. The remainder of a
    // negative number is negative in C++, hence the + 100 and the second remainder: clock 10 with
    // place -30 gives -20, then 80.
    const int64_t t = (((c % 100) + (place % 100)) % 100 + 100) % 100;
    const float h = (float(t) + partial_tick) / 100.0f;
    // The cosine is shifted so that the angle stays between about -0.071 and -0.008 radians: the
    // flag swings on one side and never passes through zero.
    return (std::cos(h * 6.2831855f) * 0.01f - 0.0125f) * 3.1415927f;
}

void draw_banner(const BlockEntityDraw& d, std::string_view colour, bool wall) {
    const std::vector<BannerLayer> layers = banner_layers_of(d.data());
    const std::string key = banner_cache_key(colour, layers);
    BlockEntityState& state = d.state;
    const auto composed = state.composed_textures.find(key);
    if (composed == state.composed_textures.end()) {
        // A refused key stops here on every frame instead of being composed again. The scan of the
        // queue lets two equal banners in one frame share one entry. When banner_compose gives
        // nothing, no record is made, so the next frame tries again.
        if (state.refused_textures.count(key)) return;
        for (const PendingTexture& pending : state.pending_textures)
            if (pending.key == key) return;
        std::optional<PngImage> image = banner_compose(state.banner_images, colour, layers);
        if (image) state.pending_textures.push_back(PendingTexture{key, std::move(image->rgba), image->width, image->height});
        return;
    }
    const EntityTextureRef texture = composed->second;
    const float angle = wall ? block_facing_angle(d.property("facing")) : block_rotation_angle(d.property("rotation"));
    Mat4 m = d.base;
    mat4_chain(m, mat4_translation(0.5f, 0, 0.5f));
    mat4_chain(m, mat4_rotation_y_radians(angle));
    // Negating y and z together is a half turn about x, so the model is turned over without being
    // mirrored while it shrinks to two thirds.
    mat4_chain(m, mat4_scaling(0.6666667f, -0.6666667f, -0.6666667f));
    const std::string prefix = wall ? "wall_banner" : "standing_banner";
    if (const ModelLayer* main = model_layer_get(prefix + "#main"))
        model_render(*main, m, nullptr, texture.layer, texture.extent, d.colour, d.vertices);
    if (const ModelLayer* flag = model_layer_get(prefix + "#flag")) {
        const BlockPosition& p = d.position;
        const float sway = banner_sway_angle(d.frame.world_clock, p.x, p.y, p.z, d.frame.partial_tick);
        const PoseCallback banner_flag_pose = [sway](std::string_view part) -> std::optional<PartPose> {
            if (part != "flag") return std::nullopt;
            return PartPose{Vec3{sway, 0, 0}};
        };
        model_render(*flag, m, banner_flag_pose, texture.layer, texture.extent, d.colour, d.vertices);
    }
}
