// The pages over the world behind Right Shift: the mod menu, an addon's settings, the
// rules page, and the links to the gallery, the HUD editor, the minimap page and the
// waypoints' list. They take the window's events through one receiver, there while
// one of them is open; the rules notice lies over the HUD.
#include <utility>

#include "addons/addon_glue.h"
#include "addons/addon_state.h"
#include "addons/server_rules.h"
#include "addons/server_rules_draw.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "platform/window.h"
#include "ui/sprite_atlas.h"

namespace {

// Compared with event.a of key events in the settings and rules pages, where it leads back to the
// mod menu.
constexpr uint32_t kAddonEscape = 27;

// The page's instant: seconds since the feature list arrived, 99 before it did.
double notice_age(const AddonDrawContext& c) {
    if (!c.rules_notice_since) return 99;
    // A clock reading before the arrival counts as age 0, so the subtraction below stays at zero
    // or above.
    if (c.scene.now_nanos < *c.rules_notice_since) return 0;
    // Nanoseconds to seconds: 2,500,000,000 after the arrival gives 2.5.
    return static_cast<double>(c.scene.now_nanos - *c.rules_notice_since) / 1e9;
}

void save_enabled(const AddonState& addons) {
    // A failed save keeps the set in memory; the next change writes it again.
    (void)addons_save(addons.enabled, addons.enabled_file);
}

// The result is dropped as in save_enabled: the values stay in memory, and the next save writes
// the whole set again.
void save_settings(const AddonState& addons) { (void)addon_settings_save(addons.settings, addons.settings_file); }

// Asks for the mouse grab only when no addon page and no waypoint page is left open. Callers clear
// their own open flag first; after that they may call this without knowing whether another page
// still lies beneath, since then it does nothing.
void back_to_game(const AddonInputContext& c) {
    const AddonState& addons = c.scene.addons;
    if (!addon_pages_open(addons.pages) && !addon_waypoint_pages_open(addons.waypoints)) c.requests.grab_mouse = true;
}

// Turns the addon index picked in the mod menu into a page. Four addons have a page of their own;
// the others get the general settings page. Except for the waypoints, the mod menu's open flag is
// not cleared here, so pages_event and pages_draw must test the newer page before the menu.
void open_requested_page(const AddonInputContext& c, uint8_t addon) {
    AddonState& addons = c.scene.addons;
    if (addon == addon_index::kScreenshots) {
        addon_gallery_open(addons);
        return;
    }
    if (addon == addon_index::kHud) {
        addon_hud_open_editor(addons, false);
        return;
    }
    if (addon == addon_index::kMinimap) {
        addons.pages.minimap_page.open = true;
        return;
    }
    if (addon == addon_index::kWaypoints) {
        // The waypoint pages keep their state in addons.waypoints, apart from AddonPages. With the
        // menu's flag still set, pages_draw would go on drawing the menu.
        addons.pages.mod_menu.open = false;
        addon_waypoint_list_open(c);
        return;
    }
    // An addon without a group in kSettingGroups has nothing to show, so the request ends here and
    // the menu stays as it was.
    if (!setting_group_of_addon(addon).empty()) addons.pages.settings_page = AddonSettingsPage{false, 0, addon};
}

// Returns true when the event is taken and false when it may go on to others, as the other page
// handlers do.
bool mod_menu_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonState& addons = c.scene.addons;
    ModMenu& menu = addons.pages.mod_menu;
    switch (event.tag) {
        case WindowEventTag::Key:
            // Key events with a zero flag skip the menu but are still taken, so the game does not
            // see them.
            if (event.flag != 0 && modmenu_handle_key(menu, event.a, c.ctrl_held)) {
                menu.open = false;
                back_to_game(c);
            }
            return true;
        case WindowEventTag::Char:
            // Drops a single character and clears the flag at once, so the next one reaches the
            // search field again.
            if (c.swallow_next_char) {
                c.swallow_next_char = false;
            } else {
                modmenu_input_char(menu, static_cast<char32_t>(event.a));
            }
            return true;
        case WindowEventTag::LeftDown: {
            // The click may change the enabled set, which is saved straight away. It may also
            // leave a request in the menu's fields, which is served below within the same event.
            if (modmenu_handle_click(menu, static_cast<float>(c.width), static_cast<float>(c.height), c.mouse_x,
                                     c.mouse_y, addons.enabled, c.scene.rules)) {
                save_enabled(addons);
                addon_request_click(c.requests);
            }
            if (menu.rules_requested) {
                // Cleared before the page opens, otherwise the next click in the menu would open
                // it again. The rules request goes before a settings request.
                menu.rules_requested = false;
                addon_request_click(c.requests);
                addons.pages.rules_page_open = true;
            } else if (menu.settings_requested != kNoAddon) {
                // Copied first, because the field is reset before the page is opened.
                const uint8_t addon = menu.settings_requested;
                menu.settings_requested = kNoAddon;
                addon_request_click(c.requests);
                open_requested_page(c, addon);
            }
            // Called after each click, since the click may have closed the menu. With a page still
            // open it changes nothing.
            back_to_game(c);
            return true;
        }
        case WindowEventTag::Wheel:
            modmenu_scroll(menu, event.fa());
            return true;
        case WindowEventTag::LeftUp:
        case WindowEventTag::RightUp:
        case WindowEventTag::MiddleDown:
            // These pass through untaken, unlike in addon_page_other_event, which takes the left
            // release and clears attack_held itself.
            return false;
        default:
            return true;
    }
}

bool settings_page_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonState& addons = c.scene.addons;
    AddonPages& pages = addons.pages;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kAddonEscape) {
                pages.settings_page = AddonSettingsPage{};
                addon_mod_menu_open(c);
            }
            return true;
        case WindowEventTag::LeftDown: {
            // The click test gets a draw list to measure with, because no frame is being drawn
            // here, and the key of the setting the server's rules lock.
            const SettingsClick result = addon_settings_handle_click(
                pages.settings_page, addon_measuring_list(c), static_cast<float>(c.width),
                static_cast<float>(c.height), c.mouse_x, c.mouse_y, addons.settings,
                addon_locked_setting(c.scene.rules));
            if (result == SettingsClick::Changed) {
                save_settings(addons);
                addon_request_click(c.requests);
            } else if (result == SettingsClick::Back) {
                addon_request_click(c.requests);
                addon_mod_menu_open(c);
            } else if (result == SettingsClick::Closed) {
                back_to_game(c);
            }
            return true;
        }
        case WindowEventTag::LeftUp:
            // Dragging changes the value on each mouse move without saving. The release ends the
            // drag and writes the file once.
            if (pages.settings_page.held) {
                pages.settings_page.held = false;
                save_settings(addons);
            }
            // The release still goes through the shared handler, which must clear attack_held.
            return addon_page_other_event(c, event);
        default:
            return addon_page_other_event(c, event);
    }
}

bool rules_page_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonPages& pages = c.scene.addons.pages;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kAddonEscape) {
                pages.rules_page_open = false;
                addon_mod_menu_open(c);
            }
            return true;
        case WindowEventTag::LeftDown:
            switch (server_rules_page_click(static_cast<float>(c.width), static_cast<float>(c.height), c.mouse_x,
                                            c.mouse_y)) {
                case RulesPageClick::Back:
                    pages.rules_page_open = false;
                    addon_request_click(c.requests);
                    addon_mod_menu_open(c);
                    break;
                case RulesPageClick::Closed:
                    // The flag goes down before back_to_game, which would otherwise find this page
                    // open and leave the mouse free.
                    pages.rules_page_open = false;
                    back_to_game(c);
                    break;
                case RulesPageClick::Nothing: break;
            }
            return true;
        default:
            return addon_page_other_event(c, event);
    }
}

// Passes the pointer's movement to the pages that can drag something. The slider's new value goes
// into the settings in memory; settings_page_event saves it on release.
void pages_mouse_move(const AddonInputContext& c) {
    AddonState& addons = c.scene.addons;
    AddonPages& pages = addons.pages;
    if (!addon_pages_open(pages)) return;
    if (pages.minimap_page.open) addon_minimap_page_mouse_move(c);
    addon_hud_editor_mouse_move(c);
    if (pages.settings_page.addon != kNoAddon)
        (void)addon_settings_drag_slider(pages.settings_page, static_cast<float>(c.width),
                                         static_cast<float>(c.height), c.mouse_x, addons.settings);
}

// Hands the event to the topmost open page. The order of the tests is the order of the layers:
// several flags can be set at once, for example the settings page with the mod menu still open
// under it.
bool pages_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonState& addons = c.scene.addons;
    AddonPages& pages = addons.pages;
    if (event.tag == WindowEventTag::MouseMove) {
        pages_mouse_move(c);
        // Movement is not taken, so other receivers see it too.
        return false;
    }
    // The HUD editor lies over every page, the minimap page only over the mod menu.
    if (pages.hud_editor.open) {
        const bool taken = addon_hud_editor_event(c, event);
        // Reads and clears the request in one step. This comes before the check below, so a
        // minimap page that replaces the editor is already open when back_to_game looks.
        if (std::exchange(addons.minimap_page_requested, false)) open_requested_page(c, addon_index::kMinimap);
        if (!pages.hud_editor.open) back_to_game(c);
        return taken;
    }
    if (pages.rules_page_open) return rules_page_event(c, event);
    if (pages.settings_page.addon != kNoAddon) return settings_page_event(c, event);
    if (pages.gallery.open) return addon_gallery_event(c, event);
    if (pages.minimap_page.open) {
        const bool taken = addon_minimap_page_event(c, event);
        // Has an effect only if this event closed the page and no other page lies under it.
        back_to_game(c);
        return taken;
    }
    if (pages.mod_menu.open) return mod_menu_event(c, event);
    return false;
}

// Closes the minimap page and lets the HUD code handle its own part. The flags of the mod menu,
// settings, rules and gallery pages are left alone here.
void pages_focus_lost(const AddonInputContext& c) {
    (void)addon_hud_focus_lost(c.scene.addons);
    c.scene.addons.pages.minimap_page.open = false;
}

// Right Shift: opens or closes the mod menu when the game allows; true when it did.
bool right_shift(const AddonInputContext& c, uint32_t key) {
    if (key != kVkRightShift) return false;
    AddonState& addons = c.scene.addons;
    const AddonPages& pages = addons.pages;
    // Over these pages the key does nothing and is left to others. They go back through their own
    // handlers.
    if (pages.rules_page_open || pages.settings_page.addon != kNoAddon || pages.minimap_page.open ||
        addon_waypoint_pages_open(addons.waypoints))
        return false;
    if (!c.scene.in_game || !c.scene.spawned || c.scene.menu_open || addon_scene_screens_open(c.scene)) return false;
    if (pages.mod_menu.open) {
        addons.pages.mod_menu.open = false;
        // Starts the game with all keys up, whatever was recorded before.
        c.held_keys.fill(false);
        back_to_game(c);
    } else {
        addon_mod_menu_open(c);
    }
    return true;
}

// The pages over the interface, the notice under them.
void pages_draw(const AddonDrawContext& c) {
    const AddonScene& scene = c.scene;
    const AddonState& addons = scene.addons;
    const AddonPages& pages = addons.pages;
    UiDrawList& list = c.list;
    const float width = c.frame.width, height = c.frame.height;
    addon_minimap_draw(c);
    // The notice shows only during play, with no addon page, other screen or menu over it.
    if (scene.in_game && !addon_pages_open(pages) && !addon_scene_screens_open(scene) && !scene.menu_open)
        server_rules_draw_notice(list, width, height, scene.rules, notice_age(c));
    const float mx = c.mouse_x, my = c.mouse_y;
    // Draws at most one of these pages, tested in the same order as in pages_event, so the page
    // that is seen is also the one that gets the clicks.
    if (pages.rules_page_open) {
        server_rules_draw_page(list, width, height, mx, my, addon_server_text(scene.site), scene.rules,
                               c.server_has_plugin);
    } else if (pages.settings_page.addon != kNoAddon) {
        addon_settings_draw_page(pages.settings_page.addon, list, width, height, mx, my, addons.settings,
                                 addon_locked_setting(scene.rules));
    } else if (pages.gallery.open) {
        addon_gallery_draw(c);
    } else if (pages.mod_menu.open) {
        modmenu_draw(pages.mod_menu, list, width, height, mx, my, addons.enabled, scene.rules,
                     addon_server_text(scene.site));
    }
}

}  // namespace

// The shared ending for events a page has no use for: they are taken, except the middle button's
// press.
bool addon_page_other_event(const AddonInputContext& c, const WindowEvent& event) {
    switch (event.tag) {
        case WindowEventTag::LeftUp:
            // The page takes this release, so the game would not hear of it and an attack begun
            // before the page opened would go on.
            c.attack_held = false;
            return true;
        case WindowEventTag::MiddleDown:
            return false;
        default:
            return true;
    }
}

// Lets pages handled elsewhere end in the same way. The caller clears its own open flag first.
void addon_pages_closed(const AddonInputContext& c) { back_to_game(c); }

UiDrawList& addon_measuring_list(const AddonInputContext& c) {
    // Built once, at the first call that gets here, and shared by later calls. It stands in while
    // there is no interface list, so callers get a valid reference either way.
    static UiDrawList measuring = ui_draw_list_from_atlas(sprite_atlas_build({}));
    return c.interface_list ? *c.interface_list : measuring;
}

// Brings the mod menu to the front, from the game or from a page above it. The rules, settings and
// minimap pages are reset because pages_event and pages_draw test them before the menu.
void addon_mod_menu_open(const AddonInputContext& c) {
    AddonPages& pages = c.scene.addons.pages;
    pages.rules_page_open = false;
    pages.settings_page = AddonSettingsPage{};
    pages.minimap_page.open = false;
    pages.minimap_page.dragging_range = false;
    pages.mod_menu.open = true;
    pages.mod_menu.search_focused = false;
    // The menu takes key events from here on, releases included, so a key held at this moment
    // would otherwise stay down in the game.
    c.held_keys.fill(false);
    // Also withdraws a grab asked for earlier but not yet carried out.
    c.requests.grab_mouse = false;
}

// Gives the key of the setting that the server's rules block. It must stay spelled as in
// kSettingDefs. The view points at a literal, so it outlives the call.
std::string_view addon_locked_setting(const ServerRules& rules) {
    return server_rules_blocks(rules, "autoreplace") ? "durability.replace" : "";
}

void addon_pages_hooks(AddonHooks& hooks) {
    // The addon pages lie over the menu, the rules notice over the HUD.
    hooks.over_menu.push_back(pages_draw);
    hooks.key_down.push_back(right_shift);
    hooks.focus_lost.push_back(pages_focus_lost);
    // The layer's open test covers AddonPages only. The waypoint pages are tracked separately,
    // which is why back_to_game and right_shift ask for them as well.
    hooks.page_layers.push_back(AddonPageLayer{
        0, [](AddonState& addons) -> uint32_t& { return addons.pages.receiver_id; },
        [](const AddonState& addons) { return addon_pages_open(addons.pages); }, pages_event, nullptr});
}
