#include "addons/addon_state.h"

bool addon_pages_open(const AddonPages& pages) {
    return pages.mod_menu.open || pages.rules_page_open || pages.settings_page.addon != kNoAddon || pages.gallery.open ||
           pages.minimap_page.open || pages.hud_editor.open;
}
