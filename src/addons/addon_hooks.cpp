#include "addons/addon_hooks.h"

#include "addons/addon_state.h"

bool addon_on(const AddonSwitches& switches, uint8_t addon_index) {
    return addon_is_active(switches.addons.enabled, addon_index, switches.rules);
}

float addon_value(const AddonSwitches& switches, std::string_view key) {
    return addon_setting_get(switches.addons.settings, key);
}

bool addon_value_on(const AddonSwitches& switches, std::string_view key) { return addon_value(switches, key) >= 0.5f; }

namespace {

// The addons in the order their hooks run in every list: the view addons (the hurt
// tilt before the fight's shake, motion blur before the fight's screen filters), the
// dragon fight, auto-GG, the waypoints (they learn a joined world's dimension before
// the minimap starts its new world), the minimap, and the interface's map texture that
// the gallery, the minimap and the world map share.
AddonHooks addon_hooks_in_order() {
    AddonHooks hooks;
    view_addons_hooks(hooks);
    dragonfight_hooks(hooks);
    autogg_hooks(hooks);
    waypoints_hooks(hooks);
    minimap_hooks(hooks);
    map_texture_hooks(hooks);
    return hooks;
}

}  // namespace

const AddonHooks& addon_hooks() {
    static const AddonHooks hooks = addon_hooks_in_order();
    return hooks;
}
