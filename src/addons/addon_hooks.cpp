#include "addons/addon_hooks.h"

#include "addons/addon_state.h"
#include "addons/server_rules.h"
#include "addons/waypoints_store.h"
#include "hud/world_screens.h"
#include "menu/world_entry.h"

bool addon_on(const AddonSwitches& switches, uint8_t addon_index) {
    return addon_is_active(switches.addons.enabled, addon_index, switches.rules);
}

float addon_value(const AddonSwitches& switches, std::string_view key) {
    return addon_setting_get(switches.addons.settings, key);
}

bool addon_value_on(const AddonSwitches& switches, std::string_view key) { return addon_value(switches, key) >= 0.5f; }

std::string addon_world_key(const PlaySite& site) {
    if (site.local_world) return waypoints_local_world_key(site.local_world->folder);
    if (site.server) return waypoints_server_world_key(site.host, site.port);
    return {};
}

std::string addon_server_text(const PlaySite& site) {
    if (site.local_world) return server_rules_server_text(site.local_world->name, "", 0);
    return server_rules_server_text("", site.host, site.port);
}

AddonSwitches addon_switches_of(const AddonScene& scene) { return AddonSwitches{scene.addons, scene.rules}; }

bool addon_scene_on(const AddonScene& scene, uint8_t addon_index) {
    return addon_on(addon_switches_of(scene), addon_index);
}

bool addon_scene_screens_open(const AddonScene& scene) { return scene.chat_open || world_screen_open(scene.screens); }

void addon_request_click(AddonRequests& requests) { requests.sounds.push_back(AddonSound{}); }

namespace {

// The addons in the order their hooks run in every list: the view addons (the hurt
// tilt before the fight's shake, motion blur before the fight's screen filters), the
// dragon fight (its cards under the waypoints' markers and pages), auto-GG, the
// waypoints (they learn a joined world's dimension before the minimap starts its new
// world, and the world's key before the minimap's tiles reach the world map), the
// minimap, the HUD's elements (after the tiles they show), the screenshots, the addon
// pages behind Right Shift, the chat's copy, and the interface's map texture that the
// gallery, the minimap and the world map share.
AddonHooks addon_hooks_in_order() {
    AddonHooks hooks;
    view_addons_hooks(hooks);
    dragonfight_hooks(hooks);
    autogg_hooks(hooks);
    waypoints_hooks(hooks);
    minimap_hooks(hooks);
    hud_hooks(hooks);
    screenshots_hooks(hooks);
    addon_pages_hooks(hooks);
    chat_copy_hooks(hooks);
    map_texture_hooks(hooks);
    return hooks;
}

}  // namespace

const AddonHooks& addon_hooks() {
    static const AddonHooks hooks = addon_hooks_in_order();
    return hooks;
}
