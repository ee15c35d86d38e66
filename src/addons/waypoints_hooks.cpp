// The waypoints' and the world map's hooks: B and M work only while their addons are
// on, in a world the player spawned in; a joined world's dimension names the list's
// and the map's world; a death leaves a death point.
#include "addons/addon_glue.h"
#include "addons/addon_hooks.h"
#include "addons/addon_state.h"
#include "world/player_tick.h"

void waypoints_hooks(AddonHooks& hooks) {
    hooks.frame_begin.push_back([](const FrameBeginContext& c) {
        const AddonSwitches on{c.addons, c.rules};
        c.addons.waypoints.waypoints_active = c.spawned && addon_on(on, addon_index::kWaypoints);
        c.addons.waypoints.worldmap_active = c.spawned && addon_on(on, addon_index::kWorldmap);
    });
    hooks.world_joined.push_back(
        [](const WorldJoinedContext& c) { c.addons.waypoints.dimension = c.dimension_name; });
    // A death in a known world sets that world's death point, saved at once.
    hooks.death.push_back([](const DeathContext& c) {
        WaypointsAddon& addon = c.addons.waypoints;
        addon.world_key = c.world_key;
        if (!addon_on(AddonSwitches{c.addons, c.rules}, addon_index::kWaypoints) || addon.world_key.empty()) return;
        waypoints_set_death_point(addon.waypoints.list, addon.world_key, addon.dimension, waypoint_block(c.player.x),
                                  waypoint_block(c.player.y), waypoint_block(c.player.z));
        (void)waypoints_save(addon.waypoints);
    });
    waypoints_page_hooks(hooks);
}
