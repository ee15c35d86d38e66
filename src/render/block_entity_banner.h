// Banners: one texture made on the CPU for every distinct base colour and list of
// pattern layers, by tinting the game's pattern masks with dye colours over the banner
// canvas. A new combination is composed once and queued; the game uploads it after the
// frame, and the banner shows from the next frame on. The flag sways with the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/json.h"
#include "foundation/png.h"

struct BannerLayer {
    std::string asset;   // the pattern's file stem
    std::string colour;  // a dye name, as written
    friend bool operator==(const BannerLayer&, const BannerLayer&) = default;
};

// One element of a banner's "patterns" list; none when it names no pattern.
std::optional<BannerLayer> banner_patterns_read(const JsonValue& element);
// Every readable element of the data's "patterns" list, in order.
std::vector<BannerLayer> banner_layers_of(const JsonValue* data);
// The base colour, then "asset:colour" for each layer, joined with ";".
std::string banner_cache_key(std::string_view base_colour, const std::vector<BannerLayer>& layers);
// The dye's texture colour as 0xRRGGBB; white (0xFFFFFF) for a name not in the table.
uint32_t banner_dye_colour(std::string_view name);
// The canvas "banner_base" with the base layer and the pattern layers painted over it;
// none without the canvas.
std::optional<PngImage> banner_compose(const std::unordered_map<std::string, PngImage>& images,
                                       std::string_view base_colour, const std::vector<BannerLayer>& layers);
// The flag's swing about x, radians.
float banner_sway_angle(double world_clock, int32_t x, int32_t y, int32_t z, float partial_tick);
