/*
 * Passes freshly made images to the interface's one map texture through three hooks: gallery
 * thumbnails, then the minimap, then the world map. The two take functions test and clear a stale
 * flag together, so each new image is handed out once.
 */
#include "addons/map_texture.h"

#include <optional>

#include "addons/addon_hooks.h"
#include "addons/addon_state.h"
#include "ui/ui_renderer.h"

std::span<const uint8_t> addon_minimap_take_upload(AddonState& addons) {
    // The world map holds the shared texture while it is open.
    if (!addons.minimap_texture_stale || addons.waypoints.map_view.open) return {};
    // While the world map is open the flag stays set, so the minimap's image goes up again only
    // after the map closes.
    addons.minimap_texture_stale = false;
    return addons.minimap.tiles.image;
}

WorldMapUpload addon_world_map_take_upload(AddonState& addons) {
    WaypointsAddon& addon = addons.waypoints;
    // A closed map keeps its mark, leaving the image to be taken once the map is open.
    if (!addon.map_texture_stale || !addon.map_view.open) return {};
    addon.map_texture_stale = false;
    const WorldMapView& view = addon.map_view;
    return {view.image_width, view.image_height, view.pixels};
}

// An empty result from a take means there is nothing to send, so the hooks leave the texture as it
// is.
void map_texture_hooks(AddonHooks& hooks) {
    // The gallery's thumbnails of this opening.
    hooks.textures.push_back([](const TexturesContext& c) {
        if (!c.addons.pages.gallery.open) return;
        if (std::optional<ThumbnailAtlas> atlas = screenshot_thumbnails_take(c.addons.pages.gallery))
            ui_upload_map_texture(c.list, c.gl, atlas->width, atlas->height, atlas->rgba);
    });
    hooks.textures.push_back([](const TexturesContext& c) {
        if (const std::span<const uint8_t> pixels = addon_minimap_take_upload(c.addons); !pixels.empty())
            ui_upload_map_texture_256(c.list, c.gl, pixels);
    });
    hooks.textures.push_back([](const TexturesContext& c) {
        if (const WorldMapUpload map = addon_world_map_take_upload(c.addons); !map.pixels.empty())
            ui_upload_map_texture(c.list, c.gl, map.width, map.height, map.pixels);
    });
}
