/*
 * Feeds the chunks rebuilt for the minimap into the world map, renders the open map's image, and
 * turns waypoints into minimap dots. Tiles are stored before the image is made, so a chunk rebuilt
 * in this frame can already show in it.
 */
#include "client/addon_world_map.h"

#include <algorithm>

#include "addons/waypoints_store.h"
#include "addons/worldmap_view.h"
#include "client/game_state.h"
#include "client/addon_pages.h"

void addon_world_map_frame(GameState& game, const std::vector<RebuiltChunk>& rebuilt, float width, float height) {
    WaypointsAddon& addon = game.addons->waypoints;
    // Tiles of no world (before the first join) would only pile up unsaved.
    if (addon.map.folder)
        for (const RebuiltChunk& chunk : rebuilt) worldmap_put_chunk(addon.map, chunk.chunk_x, chunk.chunk_z, chunk.tile);
    // A closed map still collects its tiles above; only the image is skipped.
    if (!addon.map_view.open) return;
    // Sizes are held at 0 or more, as turning a negative float into an unsigned number is
    // undefined.
    if (worldmap_render_image(addon.map_view, addon.map, static_cast<uint32_t>(std::max(width, 0.0f)),
                              static_cast<uint32_t>(std::max(height, 0.0f)))) {
        addon.map_texture_stale = true;
    }
}

std::vector<MinimapWaypoint> addon_minimap_waypoints(const GameState& game) {
    const WaypointsAddon& addon = game.addons->waypoints;
    std::vector<MinimapWaypoint> dots;
    if (!game.addons->waypoints.waypoints_active) return dots;
    for (uint32_t i : waypoints_in_world(addon.waypoints.list, addon.world_key, addon.dimension)) {
        const Waypoint& w = addon.waypoints.list[i];
        if (!w.visible) continue;
        // Distances from the player to the block's middle: a waypoint at x = 10 with the player at
        // 8.25 gives 2.25.
        dots.push_back({w.x + 0.5 - game.player.x, w.z + 0.5 - game.player.z, waypoint_palette(w.colour)});
    }
    return dots;
}
