// The waypoints' and the world map's hooks: B and M work only while their addons are
// on, in a world the player spawned in; a joined world's dimension names the list's
// and the map's world.
#include "addons/addon_hooks.h"
#include "addons/addon_state.h"

void waypoints_hooks(AddonHooks& hooks) {
    hooks.frame_begin.push_back([](const FrameBeginContext& c) {
        c.waypoints_active = c.spawned && addon_on(c.on, addon_index::kWaypoints);
        c.worldmap_active = c.spawned && addon_on(c.on, addon_index::kWorldmap);
    });
    hooks.world_joined.push_back(
        [](const WorldJoinedContext& c) { c.addons.waypoints.dimension = c.dimension_name; });
}
