// The interface's map texture, shared by the screenshot gallery's thumbnails, the
// minimap's image and the world map's: each waits for its upload in a flag of its own,
// and only one of them has news in a frame that shows it.
#pragma once

#include <cstdint>
#include <span>

struct AddonState;

// The minimap's pixels when its image is stale and the world map does not hold the
// texture; empty otherwise. Clears the flag.
std::span<const uint8_t> addon_minimap_take_upload(AddonState& addons);

struct WorldMapUpload {
    uint32_t width = 0, height = 0;
    std::span<const uint8_t> pixels;  // RGBA rows; empty: nothing to upload
};
// The open map's image when a new one was rendered; nothing otherwise. Clears the mark.
WorldMapUpload addon_world_map_take_upload(AddonState& addons);
