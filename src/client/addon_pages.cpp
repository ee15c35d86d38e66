/*
 * Decides which addon page is open, sends the window's events to it and draws it. The open flags
 * in game.addons->pages are the shared state: handlers change them, and sync_receiver then adds or
 * removes the single input receiver to match. Events enter through addon_pages_route, which picks
 * the topmost page; back_to_game afterwards takes the mouse again if nothing is left open. The mod
 * menu is the hub: other pages are requested from it and mostly return to it through
 * addon_mod_menu_open. Code that changes an open flag must therefore end in one of these calls, or
 * receiver and mouse fall out of step.
 */
#include "client/addon_pages.h"

#include <utility>

#include "client/addon_screenshots.h"
#include "addons/server_rules_draw.h"
#include "client/addon_contexts.h"
#include "client/addon_minimap.h"
#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/input_receivers.h"
#include "platform/window.h"
#include "singleplayer/local_server.h"
#include "ui/sprite_atlas.h"
#include "addons/server_rules.h"
#include "menu/in_game_menu.h"
#include "hud/world_screens.h"

namespace {

constexpr uint32_t kAddonEscape = 27;

// The page's instant: seconds since the feature list arrived, 99 before it did.
double notice_age(const GameState& game) {
    if (!game.rules_notice_since) return 99;
    // The times are unsigned, so an earlier now would wrap to a huge age instead of a negative
    // one. Arrival at 4,000,000,000 ns and now at 6,500,000,000 ns give 2.5 seconds.
    if (game.now_nanos < *game.rules_notice_since) return 0;
    return static_cast<double>(game.now_nanos - *game.rules_notice_since) / 1e9;
}

void save_enabled(const GameState& game) {
    // A failed save keeps the set in memory; the next change writes it again.
    (void)addons_save(game.addons->enabled, game.addons->enabled_file);
}

// As with the enabled set, a failed write is dropped and the values in memory stay in force.
void save_settings(const GameState& game) {
    (void)addon_settings_save(game.addons->settings, game.addons->settings_file);
}

// Declared ahead because sync_receiver registers this function, while the handlers it calls lead
// back to sync_receiver.
Routed addon_pages_route(FrameState& state, const WindowEvent& event, uint64_t at_nanos);

// The receiver is there exactly while a page is open.
void sync_receiver(GameState& game) {
    // An id of 0 stands for "no receiver pushed". Both branches test it, so calling this again
    // without a change does nothing and the receiver is never pushed twice.
    AddonPages& pages = game.addons->pages;
    if (addon_pages_open(pages) && pages.receiver_id == 0) {
        pages.receiver_id = receiver_push(game.receivers, InputReceiver{receiver_rank::kPage, addon_pages_route, nullptr});
    } else if (!addon_pages_open(pages) && pages.receiver_id != 0) {
        receiver_pop(game.receivers, pages.receiver_id);
        pages.receiver_id = 0;
    }
}

// Can be called after any event, whether or not a page closed. The waypoint pages are asked about
// separately because addon_pages_open alone does not settle whether the mouse may be taken.
void back_to_game(GameState& game) {
    sync_receiver(game);
    if (!addon_pages_open(game.addons->pages) && !addon_waypoint_pages_open(game)) game_grab_mouse(game, true);
}

// Serves both the mod menu's settings buttons and the HUD editor's request for the minimap page.
// Addons with a page of their own are handled first; the rest share the generic settings page.
void open_requested_page(GameState& game, uint8_t addon) {
    if (addon == addon_index::kScreenshots) {
        addon_gallery_open(game);
        return;
    }
    if (addon == addon_index::kHud) {
        addon_hud_open_editor(game, false);
        return;
    }
    if (addon == addon_index::kMinimap) {
        // The mod menu's flag stays as it is: the router tests the minimap page first, so the menu
        // simply lies beneath.
        game.addons->pages.minimap_page.open = true;
        return;
    }
    if (addon == addon_index::kWaypoints) {
        // The waypoint list does not lie over the mod menu, so the menu is closed before the list
        // opens.
        game.addons->pages.mod_menu.open = false;
        addon_waypoint_list_open(game);
        return;
    }
    // An addon without settings opens nothing. Storing the addon's index is what opens the page,
    // since an addon other than kNoAddon marks it as open.
    if (!setting_group_of_addon(addon).empty()) game.addons->pages.settings_page = AddonSettingsPage{false, 0, addon};
}

Routed mod_menu_event(FrameState& state, GameState& game, const WindowEvent& event) {
    ModMenu& menu = game.addons->pages.mod_menu;
    switch (event.tag) {
        case WindowEventTag::Key:
            // The menu handles the key itself, search text included, and returns true when the key
            // should close it.
            if (event.flag != 0 && modmenu_handle_key(menu, event.a, game.input.ctrl_held)) {
                menu.open = false;
                back_to_game(game);
            }
            return Routed::Taken;
        case WindowEventTag::Char:
            // The flag drops exactly one character and is then cleared, so the following one
            // reaches the search field.
            if (game.input.swallow_next_char) {
                game.input.swallow_next_char = false;
            } else {
                modmenu_input_char(menu, static_cast<char32_t>(event.a));
            }
            return Routed::Taken;
        case WindowEventTag::LeftDown: {
            // True means the enabled set was changed by the click, which is saved at once.
            // Requests for other pages come back through fields of the menu instead and are read
            // below.
            if (modmenu_handle_click(menu, static_cast<float>(state.width), static_cast<float>(state.height),
                                     game.input.mouse_x, game.input.mouse_y, game.addons->enabled, *game.server_rules)) {
                save_enabled(game);
                sound_play_click(game.sounds);
            }
            if (menu.rules_requested) {
                // Requests are cleared before they are acted on; one left set would open its page
                // again at the next click.
                menu.rules_requested = false;
                sound_play_click(game.sounds);
                game.addons->pages.rules_page_open = true;
            } else if (menu.settings_requested != kNoAddon) {
                const uint8_t addon = menu.settings_requested;
                menu.settings_requested = kNoAddon;
                sound_play_click(game.sounds);
                open_requested_page(game, addon);
            }
            // The click may have closed the menu or opened another page, so receiver and mouse are
            // settled only after the requests are done.
            back_to_game(game);
            return Routed::Taken;
        }
        case WindowEventTag::Wheel:
            modmenu_scroll(menu, event.fa());
            return Routed::Taken;
        // Button releases go on to the receivers behind, so attack_held needs no clearing here as
        // it does on the pages that take the release.
        case WindowEventTag::LeftUp:
        case WindowEventTag::RightUp:
        case WindowEventTag::MiddleDown:
            return Routed::Passed;
        default:
            return Routed::Taken;
    }
}

Routed settings_page_event(FrameState& state, GameState& game, const WindowEvent& event) {
    AddonPages& pages = game.addons->pages;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kAddonEscape) {
                // Resetting the whole structure closes the page and also ends a slider drag in
                // progress.
                pages.settings_page = AddonSettingsPage{};
                addon_mod_menu_open(game);
            }
            return Routed::Taken;
        case WindowEventTag::LeftDown: {
            // The buttons are measured with the interface's text; a run without one
            // measures with a list of its own.
            static UiDrawList measuring = ui_draw_list_from_atlas(sprite_atlas_build({}));
            UiDrawList* list = state.interface_list;
            // The click is given the locked setting as well, the same one that addon_pages_draw
            // passes to the drawing.
            const SettingsClick result = addon_settings_handle_click(
                pages.settings_page, list ? *list : measuring, static_cast<float>(state.width),
                static_cast<float>(state.height), game.input.mouse_x, game.input.mouse_y, game.addons->settings,
                addon_locked_setting(game));
            if (result == SettingsClick::Changed) {
                save_settings(game);
                sound_play_click(game.sounds);
            } else if (result == SettingsClick::Back) {
                // The click handler reports only the wish to go back; addon_mod_menu_open resets
                // the page and shows the menu.
                sound_play_click(game.sounds);
                addon_mod_menu_open(game);
            } else if (result == SettingsClick::Closed) {
                back_to_game(game);
            }
            return Routed::Taken;
        }
        case WindowEventTag::LeftUp:
            game.input.attack_held = false;
            // Moving a slider changes only the values in memory, so the file is written once here
            // when the button is let go, not at every mouse move.
            if (pages.settings_page.held) {
                pages.settings_page.held = false;
                save_settings(game);
            }
            return Routed::Taken;
        case WindowEventTag::MiddleDown:
            return Routed::Passed;
        default:
            return Routed::Taken;
    }
}

// Only Escape and the left button mean something on this page, which changes no settings;
// everything else goes to the shared addon_page_other_event.
Routed rules_page_event(FrameState& state, GameState& game, const WindowEvent& event) {
    AddonPages& pages = game.addons->pages;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kAddonEscape) {
                pages.rules_page_open = false;
                addon_mod_menu_open(game);
            }
            return Routed::Taken;
        case WindowEventTag::LeftDown:
            switch (server_rules_page_click(static_cast<float>(state.width), static_cast<float>(state.height),
                                            game.input.mouse_x, game.input.mouse_y)) {
                case RulesPageClick::Back:
                    pages.rules_page_open = false;
                    sound_play_click(game.sounds);
                    addon_mod_menu_open(game);
                    break;
                case RulesPageClick::Closed:
                    // Unlike Back, this does not open the mod menu, so the flag must be cleared
                    // here before back_to_game looks at it. If the mod menu is still open beneath,
                    // it shows again and the mouse stays free.
                    pages.rules_page_open = false;
                    back_to_game(game);
                    break;
                case RulesPageClick::Nothing: break;
            }
            return Routed::Taken;
        default:
            return addon_page_other_event(game, event);
    }
}

// The order of the tests is the stacking order of the pages: the first open one gets the event and
// those beneath see nothing. The mod menu comes last because its flag can stay set under the
// others.
Routed addon_pages_route(FrameState& state, const WindowEvent& event, uint64_t) {
    GameState& game = *state.game;
    AddonPages& pages = game.addons->pages;
    // Moves are used for dragging but passed on, so that receivers further down see them too.
    if (event.tag == WindowEventTag::MouseMove) {
        addon_pages_mouse_move(game, static_cast<float>(state.width), static_cast<float>(state.height));
        return Routed::Passed;
    }
    // The HUD editor lies over every page, the minimap page only over the mod menu.
    if (pages.hud_editor.open) {
        const Routed routed = addon_hud_editor_event(state, game, event);
        // The request is handled before the check below: if the editor closes in favour of the
        // minimap page, that page is already open when back_to_game runs and the mouse is not
        // taken. The exchange makes the request count once.
        if (std::exchange(game.addons->minimap_page_requested, false)) open_requested_page(game, addon_index::kMinimap);
        if (!pages.hud_editor.open) back_to_game(game);
        return routed;
    }
    if (pages.rules_page_open) return rules_page_event(state, game, event);
    if (pages.settings_page.addon != kNoAddon) return settings_page_event(state, game, event);
    if (pages.gallery.open) return addon_gallery_event(state, game, event);
    if (pages.minimap_page.open) {
        // The page may have closed itself during the event, so back_to_game runs each time; while
        // some page is open it leaves the mouse alone.
        const Routed routed = addon_minimap_page_event(state, game, event);
        back_to_game(game);
        return routed;
    }
    if (pages.mod_menu.open) return mod_menu_event(state, game, event);
    return Routed::Passed;
}

}  // namespace

// Shared answer for events a page has no use for. They are taken so that they do not act on the
// game behind, except the middle button's press, which is passed on.
Routed addon_page_other_event(GameState& game, const WindowEvent& event) {
    switch (event.tag) {
        case WindowEventTag::LeftUp:
            game.input.attack_held = false;
            return Routed::Taken;
        case WindowEventTag::MiddleDown:
            return Routed::Passed;
        default:
            return Routed::Taken;
    }
}

// The file paths in addons must be set before this runs, since each load reads from its path.
void addons_start(AddonState& addons) {
    addons.enabled = addons_load(addons.enabled_file);
    addons.settings = addon_settings_load(addons.settings_file);
    addons.screenshot_messages = screenshot_messages_new();
    addons.minimap.settings = minimap_settings_load(addons.minimap_file);
    addon_hud_start(addons.hud);
    addon_waypoints_start(addons.waypoints);
}

// Only the HUD editor and the minimap page close; the other pages stay open. Both are closed in
// statements of their own, as a combined condition could skip the second. The receiver is matched
// without back_to_game, because the mouse must not be grabbed for a window that has just lost
// focus.
void addon_pages_focus_lost(GameState& game) {
    const bool editor_closed = addon_hud_focus_lost(game);
    const bool minimap_closed = std::exchange(game.addons->pages.minimap_page.open, false);
    if (editor_closed || minimap_closed) sync_receiver(game);
}

bool game_addon_active(const GameState& game, uint8_t addon_index) {
    return addon_on(addon_switches(game), addon_index);
}

// Lets page code outside this file finish a close. The page's own flag must be cleared first, or
// the receiver stays and the mouse remains free.
void addon_pages_closed(GameState& game) { back_to_game(game); }

// Closes the pages that lead back to the menu, so handlers can call it straight from their Back
// and Escape branches.
void addon_mod_menu_open(GameState& game) {
    AddonPages& pages = game.addons->pages;
    pages.rules_page_open = false;
    pages.settings_page = AddonSettingsPage{};
    pages.minimap_page.open = false;
    pages.minimap_page.dragging_range = false;
    pages.mod_menu.open = true;
    pages.mod_menu.search_focused = false;
    // The keys' releases will go to the page rather than the game, so a movement key held now
    // would otherwise stay pressed.
    game.input.held_keys.fill(false);
    game_grab_mouse(game, false);
    // Comes after the flags are set, since the receiver is pushed only if a page already counts as
    // open.
    sync_receiver(game);
}

// Opens the mod menu or closes it again. False tells the caller that the key was not used, which
// is the case over another page, a game screen, the chat or the in-game menu, and before the
// player has spawned.
bool addon_right_shift(GameState& game) {
    const AddonPages& pages = game.addons->pages;
    if (pages.rules_page_open || pages.settings_page.addon != kNoAddon || pages.minimap_page.open ||
        addon_waypoint_pages_open(game)) return false;
    const bool screens = game.gui.chat.open || game.screens->container.has_value() || game.screens->creative_open;
    if (!game.in_game || !game.spawned || game.in_game_menu->open() || screens) return false;
    if (pages.mod_menu.open) {
        game.addons->pages.mod_menu.open = false;
        game.input.held_keys.fill(false);
        // With the menu's flag cleared, this removes the receiver and takes the mouse, unless some
        // other page is still open.
        back_to_game(game);
    } else {
        addon_mod_menu_open(game);
    }
    return true;
}

void addon_pages_mouse_move(GameState& game, float width, float height) {
    AddonPages& pages = game.addons->pages;
    if (!addon_pages_open(pages)) return;
    if (pages.minimap_page.open) addon_minimap_page_mouse_move(game, width, height);
    addon_hud_editor_mouse_move(game, width, height);
    // The result is dropped because nothing is saved during a drag; settings_page_event writes the
    // file on release.
    if (pages.settings_page.addon != kNoAddon)
        (void)addon_settings_drag_slider(pages.settings_page, width, height, game.input.mouse_x, game.addons->settings);
}

// A local world is named by its world name and comes first, even if a last server is remembered.
// Otherwise host and port are used when known.
std::string addon_server_text(const GameState& game) {
    if (game.local_server) return server_rules_server_text(game.local_server->world.name, "", 0);
    if (!game.last_server) return server_rules_server_text("", "", 0);
    return server_rules_server_text("", game.last_server->host, game.last_server->port);
}

// While the server blocks "autoreplace", the setting durability.replace is locked. Clicks and
// drawing both ask here, so the page cannot show a setting as locked and still change it.
std::string_view addon_locked_setting(const GameState& game) {
    return server_rules_blocks(*game.server_rules, "autoreplace") ? "durability.replace" : "";
}

// Follows the router's order, so the page drawn is the one that gets the clicks, and at most one
// page of the chain below is drawn.
void addon_pages_draw(GameState& game, UiDrawList& list, float width, float height) {
    const AddonPages& pages = game.addons->pages;
    addon_minimap_draw(game, list, width, height);
    const bool screens = game.gui.chat.open || game.screens->container.has_value() || game.screens->creative_open;
    // The notice appears only over the bare game. Its age counts from the arrival of the feature
    // list, so time spent under a page or screen uses up its showing time as well.
    if (game.in_game && !addon_pages_open(pages) && !screens && !game.in_game_menu->open())
        server_rules_draw_notice(list, width, height, *game.server_rules, notice_age(game));
    const float mx = game.input.mouse_x, my = game.input.mouse_y;
    if (pages.rules_page_open) {
        server_rules_draw_page(list, width, height, mx, my, addon_server_text(game), *game.server_rules,
                               game.server_has_plugin);
    } else if (pages.settings_page.addon != kNoAddon) {
        addon_settings_draw_page(pages.settings_page.addon, list, width, height, mx, my, game.addons->settings,
                                 addon_locked_setting(game));
    } else if (pages.gallery.open) {
        addon_gallery_draw(game, list, width, height);
    } else if (pages.mod_menu.open) {
        modmenu_draw(pages.mod_menu, list, width, height, mx, my, game.addons->enabled, *game.server_rules,
                     addon_server_text(game));
    }
}
