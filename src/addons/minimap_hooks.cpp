// The minimap's tiles follow the chunks the server sends and changes, start over in
// every world joined, and are brought up to date each frame before the interface.
#include <set>
#include <utility>

#include "addons/addon_glue.h"
#include "addons/addon_hooks.h"
#include "addons/addon_state.h"

namespace {

void blocks_changed(AddonState& addons, std::span<const BlockChange> changes) {
    // Once per chunk the batch touches, in the order first touched.
    std::set<std::pair<int32_t, int32_t>> seen;
    for (const BlockChange& change : changes) {
        const std::pair<int32_t, int32_t> chunk{change.x >> 4, change.z >> 4};
        if (seen.insert(chunk).second) minimap_queue_chunk(addons.minimap.tiles, chunk.first, chunk.second);
    }
}

}  // namespace

void minimap_hooks(AddonHooks& hooks) {
    hooks.world_joined.push_back([](const WorldJoinedContext& c) { minimap_clear_tiles(c.addons.minimap.tiles); });
    hooks.chunk_loaded.push_back([](AddonState& addons, int32_t chunk_x, int32_t chunk_z) {
        minimap_queue_chunk(addons.minimap.tiles, chunk_x, chunk_z);
    });
    hooks.chunk_unloaded.push_back([](AddonState& addons, int32_t chunk_x, int32_t chunk_z) {
        minimap_drop_chunk(addons.minimap.tiles, chunk_x, chunk_z);
    });
    hooks.blocks_changed.push_back(blocks_changed);
    // The frame's tiles, then the world map that takes the rebuilt ones.
    hooks.interface.push_back([](const AddonFrameContext& c) { addon_world_map_frame(c, addon_minimap_step(c)); });
}
