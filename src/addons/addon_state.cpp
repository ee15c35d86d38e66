/*
 * Tells whether an addon page is open and, at start-up, fills the addon state from its files.
 */
#include "addons/addon_state.h"

bool addon_pages_open(const AddonPages& pages) {
    return pages.mod_menu.open || pages.rules_page_open || pages.settings_page.addon != kNoAddon || pages.gallery.open ||
           pages.minimap_page.open || pages.hud_editor.open;
}

void addons_start(AddonState& addons) {
    // The paths come from the state itself, so a different path must be set before this call.
    addons.enabled = addons_load(addons.enabled_file);
    addons.settings = addon_settings_load(addons.settings_file);
    addons.screenshot_messages = screenshot_messages_new();
    addons.minimap.settings = minimap_settings_load(addons.minimap_file);
    addons.hud.layout = hud_layout_load(addons.hud.file);
    addons.waypoints.waypoints = waypoints_load(addons.waypoints.waypoints.file);
}
