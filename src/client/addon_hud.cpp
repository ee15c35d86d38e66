/*
 * Feeds and draws the HUD elements, watches the held item's durability, and passes window events
 * to the HUD editor. In each frame addon_hud_frame must run before addon_hud_draw: it decides
 * visibility and gathers the inputs that the drawing then reads. The layout in the HUD addon's
 * state is shared by the drawing and the editor, and editor events write it back to its file once
 * a change is complete. The durability watch runs even while the elements are hidden, and can swap
 * a worn item for a spare from the inventory.
 */
#include "client/addon_hud.h"

#include <algorithm>
#include <cmath>

#include "addons/addon_ui.h"
#include "addons/hud_item_status.h"
#include "client/addon_minimap.h"
#include "client/addon_pages.h"
#include "client/entity_frame.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/input_receivers.h"
#include "hud/gui_scale.h"
#include "hud/world_screens.h"
#include "net/play_send.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "addons/server_rules.h"
#include "menu/in_game_menu.h"

namespace {

// One second, so the number of clicks kept is directly the clicks per second.
constexpr uint64_t kClickWindowNanos = 1'000'000'000;
constexpr uint64_t kReplaceSpacingNanos = 1'000'000'000;
// The selected hotbar index 0 to 8 is added to this, giving inventory slots 36 to 44.
constexpr size_t kHotbarStart = 36;
constexpr uint32_t kVkW = 87, kVkA = 65, kVkS = 83, kVkD = 68, kVkSpace = 32;
constexpr uint8_t kShownEffectFlag = 4;

// Clicks are queued oldest first, so the loop can stop at the first one young enough. A click
// exactly one second old stays, and one stamped later than now is kept too, as the unsigned
// subtraction would otherwise wrap.
void drop_old_clicks(std::deque<uint64_t>& clicks, uint64_t now) {
    while (!clicks.empty() && now >= clicks.front() && now - clicks.front() > kClickWindowNanos) clicks.pop_front();
}

// Counts the open chat as well, which hud_can_show does not: the elements stay visible while
// typing, the durability warning does not.
bool screens_or_menu_open(const GameState& game) {
    return game.in_game_menu->open() || game.screens->container.has_value() || game.screens->creative_open || game.gui.chat.open;
}

// The minimap follows its own addon; the other elements share the HUD addon's switch. An open
// editor allows those others even with the HUD addon off, so they can be placed, but does not
// force the minimap on.
HudAllowed allowed_elements(const GameState& game) {
    HudAllowed allowed;
    const bool hud = game_addon_active(game, addon_index::kHud) || game.addons->pages.hud_editor.open;
    allowed.fill(hud);
    allowed[hud_element::kMinimap] = game_addon_active(game, addon_index::kMinimap);
    return allowed;
}

// The elements can show: in a world, an addon of theirs on or the editor open, and no
// menu page, container or creative inventory over them.
bool hud_can_show(const GameState& game) {
    const bool addons = game_addon_active(game, addon_index::kHud) || game_addon_active(game, addon_index::kMinimap) ||
                        game.addons->pages.hud_editor.open;
    // The minimap page and the world map cover the screen with a view of their own.
    return game.spawned && addons && !game.in_game_menu->open() && !game.screens->container.has_value() &&
           !game.screens->creative_open && !game.addons->pages.minimap_page.open && !game.addons->waypoints.map_view.open;
}

// Empty on a local server, and while the player is not in the server's player list; the ping then
// counts as unknown rather than 0.
std::optional<int32_t> own_latency(const GameState& game) {
    if (game.local_server) return std::nullopt;
    const auto found = game.entities.players.find(local_player_uuid(game));
    if (found == game.entities.players.end()) return std::nullopt;
    return found->second.latency;
}

void gather_inputs(GameState& game, HudFrameInputs& in, uint32_t fps, uint64_t now) {
    drop_old_clicks(game.left_clicks, now);
    drop_old_clicks(game.right_clicks, now);
    // Clamped before narrowing to 8 bits: a slot of 300 becomes 8, where a bare cast would give
    // 44.
    const uint8_t selected = static_cast<uint8_t>(std::min<uint64_t>(game.server_hud->selected_slot, 8));
    HudItemStatus status = hud_item_status(*game.items, game.tables, game.server_hud->inventory, selected);
    in.worn = std::move(status.worn);
    in.held_count = std::move(status.held_count);
    in.effects.clear();
    for (const ActiveEffect& effect : player_effects_sorted(game.effects))
        if (effect.flags & kShownEffectFlag) in.effects.push_back(effect);
    const std::optional<int32_t> latency = own_latency(game);
    in.ping_known = latency.has_value();
    in.ping_ms = latency.value_or(0);
    in.cps_left = game.left_clicks.size();
    in.cps_right = game.right_clicks.size();
    in.position[0] = game.player.x;
    in.position[1] = game.player.y;
    in.position[2] = game.player.z;
    // The wall clock is read only while an element shows it.
    if (game.addons->hud.layout.elements[hud_element::kClock].enabled) {
        const LocalTime local = clock_local_now();
        // Held at 0 before the unsigned cast, which would turn -1 into 4294967295.
        in.clock_hour = static_cast<uint32_t>(std::max(local.hour, 0));
        in.clock_minute = static_cast<uint32_t>(std::max(local.minute, 0));
    }
    in.fps = fps;
    in.yaw = game.yaw;
    const auto& keys = game.input.held_keys;
    // While the mouse is free the keys go to a screen or the chat, so the key display shows them
    // as released.
    const bool tracked = game.mouse_grabbed;
    in.key_w = tracked && keys[kVkW];
    in.key_a = tracked && keys[kVkA];
    in.key_s = tracked && keys[kVkS];
    in.key_d = tracked && keys[kVkD];
    in.key_space = tracked && keys[kVkSpace];
    in.mouse_left = game.input.attack_held;
    // The minimap element: the map draws itself into the box the layout gives it.
    if (addon_minimap_shows(game) && game.addons->minimap.tiles.last_mode != MinimapMode::Nothing) {
        HudMinimapSlot slot;
        slot.show_coords = game.addons->minimap.settings.coords;
        slot.x = game.player.x;
        slot.y = game.player.y;
        slot.z = game.player.z;
        // The callback holds a reference to the game and stays in the inputs after this call, so
        // the game must outlive them.
        slot.draw = [&game](UiDrawList& list, const UiRect& box) { addon_minimap_draw_in(game, list, box); };
        in.minimap = std::move(slot);
    } else {
        // The inputs are kept from frame to frame, so a slot from an earlier frame has to be
        // removed.
        in.minimap.reset();
    }
}

void draw_durability_warning(UiDrawList& list, float width, float height, uint8_t gui_scale, const std::string& text) {
    AddonUi ui = addon_ui_unanchored(list, width, height);
    const float s = ui.scale;
    const float g = static_cast<float>(gui_scale_rule(static_cast<uint32_t>(width), static_cast<uint32_t>(height), gui_scale));
    const float w = addon_ui_text_width(ui, 13, 0, text);
    // Pixels divided by s are interface units. With width 1920, s = 2 and w = 180, x is 480 - 100
    // = 380; the box spans units 380 to 580, pixels 760 to 1160, centred on 960.
    const float x = width * 0.5f / s - (w + 20) * 0.5f;
    // Starts 64 GUI pixels above the bottom edge, the room for the hotbar and its bars, and goes
    // 30 units higher; the box is 26 high, which leaves a gap of 4 units.
    const float y = (height - 64 * g) / s - 30;
    addon_ui_fill_rect(ui, {x, y, w + 20, 26}, 7, UiColor{0.227f, 0.137f, 0.149f, 1});
    addon_ui_draw_text(ui, x + 10, y, 26, 13, 0, UiColor{1.0f, 0.706f, 0.706f, 1}, text);
}

void editor_left_press(FrameState& state, GameState& game) {
    HudAddon& hud = game.addons->hud;
    HudEditor& editor = game.addons->pages.hud_editor;
    switch (hud_editor_left_press(editor, hud.layout, static_cast<float>(state.width), static_cast<float>(state.height),
                                  game.input.mouse_x, game.input.mouse_y)) {
        case HudEditorAction::Changed:
            sound_play_click(game.sounds);
            addon_hud_save(game);
            break;
        case HudEditorAction::MinimapSettings:
            sound_play_click(game.sounds);
            addon_hud_save(game);
            editor.open = false;
            // The page is not opened here: the flag asks for it, after the editor has saved and
            // closed.
            game.addons->minimap_page_requested = true;
            break;
        case HudEditorAction::Done:
            addon_hud_save(game);
            break;
        case HudEditorAction::None:
            break;
    }
}

}  // namespace

// Reads from hud.file, so the path must be set before this call.
void addon_hud_start(HudAddon& hud) { hud.layout = hud_layout_load(hud.file); }

void addon_hud_save(const GameState& game) { hud_layout_save(game.addons->hud.layout, game.addons->hud.file); }

// Works in two stages on the held item: a warning at the threshold set by the player, then, with
// almost nothing left, a swap with a spare of the same item. The early returns make the order
// matter, since the warning must be set before the conditions of the swap are tested.
void durability_frame_step(GameState& game, uint64_t now_nanos) {
    HudAddon& hud = game.addons->hud;
    // Rebuilt each frame, so the text disappears as soon as its conditions no longer hold.
    hud.durability_warning.reset();
    if (!game.spawned || !game_addon_active(game, addon_index::kDurability)) return;
    const uint8_t selected = static_cast<uint8_t>(std::min<uint64_t>(game.server_hud->selected_slot, 8));
    const size_t held_slot = kHotbarStart + selected;
    // A copy, not a reference: the swap below overwrites this slot and still needs the old stack.
    const ItemStack held = game.server_hud->inventory[held_slot];
    // An empty hand leaves the watch as it was, so putting the same item back in the same slot
    // does not sound again.
    if (held.empty) return;
    DurabilityWatch& watch = hud.durability;
    const std::optional<int32_t> max = item_max_damage(held, *game.items, game.tables);
    if (!max || *max <= 0 || held.unbreakable) {
        watch.warned = false;
        return;
    }
    // Counted in 64 bits: the server sends the damage, which may be anything.
    const int64_t remaining = static_cast<int64_t>(*max) - held.damage;
    // With a maximum of 250 and damage 230, 20 uses remain, which is 8 percent.
    const float percent = static_cast<float>(remaining) / static_cast<float>(*max) * 100;
    const AddonSettings& settings = game.addons->settings;
    if (percent <= addon_setting_get(settings, "durability.threshold") &&
        addon_setting_get(settings, "durability.warn") >= 0.5f) {
        hud.durability_warning = "Bijna kapot \xC2\xB7 nog " + std::to_string(remaining);
        // The text shows in each frame, the sound plays once: it repeats when a different item or
        // slot reaches the threshold.
        if (!(watch.warned && watch.warned_item == held.item_id && watch.warned_slot == selected)) {
            sound_play_event(game.sounds, SoundRequest{"block.note_block.pling", std::nullopt, 0.6f, 0.6f,
                                                       sound_category::kMaster});
            watch.warned_item = held.item_id;
            watch.warned_slot = selected;
        }
        watch.warned = true;
    }
    // The first attempt goes ahead, and so does one whose clock reads earlier than the last
    // attempt; otherwise a full second must have passed.
    const bool spaced = !watch.last_attempt || now_nanos < *watch.last_attempt ||
                        now_nanos - *watch.last_attempt >= kReplaceSpacingNanos;
    // Swaps with 2 uses or fewer left, while the item still exists. A server rule against it or an
    // open container prevents the swap.
    if (remaining >= 3 || addon_setting_get(settings, "durability.replace") < 0.5f ||
        server_rules_blocks(*game.server_rules, "autoreplace") || game.screens->container.has_value() || !spaced)
        return;
    // Noted before the search, so an inventory without a spare is searched once a second and not
    // each frame.
    watch.last_attempt = now_nanos;
    const std::optional<size_t> found =
        inventory_find_replacement_slot(game.server_hud->inventory, selected, held.item_id, *max);
    if (!found || !game.play_sender) return;
    const ItemStack replacement = game.server_hud->inventory[*found];
    // The click carries the expected result of the swap. With hotbar index 2 and a spare in slot
    // 12, slot 12 receives the worn item and slot 38 the spare.
    const ChangedSlot changed[] = {{static_cast<int16_t>(*found), held},
                                   {static_cast<int16_t>(held_slot), replacement}};
    (void)send_container_click(play_sender_of(*game.play_sender), 0, game.server_hud->inventory_state_id,
                               static_cast<int16_t>(*found), selected, 2, changed, ItemStack{});
    // The local inventory is changed at once, so the next frame already sees the spare in hand
    // instead of the worn item.
    game.server_hud->inventory[*found] = held;
    game.server_hud->inventory[held_slot] = replacement;
    hud_set_action_bar(*game.server_hud, "Vervangen uit je inventory", game.now_nanos);
}

void addon_hud_frame(GameState& game, float fps, uint64_t now_nanos) {
    HudAddon& hud = game.addons->hud;
    durability_frame_step(game, now_nanos);
    const bool editor_open = game.addons->pages.hud_editor.open;
    // The debug overlay hides the elements unless the editor is open.
    const bool visible = hud_can_show(game) && (editor_open || !game.gui.debug_crosshair.has_value());
    hud.visible = visible;
    // Zero, negative, NaN and huge rates all become 0, which keeps the rounding and the cast
    // within range; 59.6 becomes 60.
    const uint32_t whole_fps = fps > 0 && fps < 1e9f ? static_cast<uint32_t>(std::lround(fps)) : 0;
    if (visible) gather_inputs(game, hud.inputs, whole_fps, now_nanos);
}

void addon_hud_draw(GameState& game, UiDrawList& list, float width, float height) {
    HudAddon& hud = game.addons->hud;
    HudEditor& editor = game.addons->pages.hud_editor;
    // Asked again because a menu or container may have opened since the frame step stored its
    // answer.
    if (hud.visible && hud_can_show(game)) {
        // Drawn first, so the grid lies beneath the elements.
        if (editor.open) hud_editor_draw_grid(list, width, height, hud.layout.grid);
        const HudAllowed allowed = allowed_elements(game);
        const HudHitBoxes boxes = hud_draw_mod_elements(list, width, height, hud.inputs, hud.layout,
                                                        game.gui.debug_crosshair.has_value(), editor.open, allowed);
        if (editor.open) {
            // The editor receives the boxes just drawn before it draws itself, so its marks match
            // this frame's positions.
            editor.boxes = boxes;
            editor.listed = allowed;
            hud_editor_draw(editor, hud.layout, list, width, height, game.input.mouse_x, game.input.mouse_y);
        }
    }
    // Independent of hud.visible: the warning also appears with the HUD addon off or the debug
    // overlay shown.
    if (hud.durability_warning && !screens_or_menu_open(game) && !addon_pages_open(game.addons->pages))
        draw_durability_warning(list, width, height, game.gui.gui_scale, *hud.durability_warning);
}

void addon_hud_open_editor(GameState& game, bool select_minimap) {
    hud_editor_open(game.addons->pages.hud_editor, select_minimap);
}

// While the editor has the input it takes nearly everything, including events it does nothing
// with, so none reach the game beneath. The middle button is passed on.
Routed addon_hud_editor_event(FrameState& state, GameState& game, const WindowEvent& event) {
    HudAddon& hud = game.addons->hud;
    HudEditor& editor = game.addons->pages.hud_editor;
    switch (event.tag) {
        case WindowEventTag::Key: {
            if (event.flag == 0) return Routed::Taken;
            const HudEditorKeyResult result = hud_editor_key(editor, hud.layout, event.a, game.input.ctrl_held);
            if (result.changed || result.leave) addon_hud_save(game);
            return Routed::Taken;
        }
        case WindowEventTag::LeftDown:
            editor_left_press(state, game);
            return Routed::Taken;
        case WindowEventTag::LeftUp:
            // The release ends here, so the held state must be cleared here too; a button pressed
            // before the editor opened would otherwise stay held.
            game.input.attack_held = false;
            // A drag is saved when it ends, not at each movement of the mouse.
            if (hud_editor_left_release(editor)) addon_hud_save(game);
            return Routed::Taken;
        case WindowEventTag::RightDown:
            if (hud_editor_right_press(editor, hud.layout, game.input.mouse_x, game.input.mouse_y)) addon_hud_save(game);
            return Routed::Taken;
        case WindowEventTag::Wheel:
            if (hud_editor_scroll_scale(editor, hud.layout, game.input.mouse_x, game.input.mouse_y, event.fa()))
                addon_hud_save(game);
            return Routed::Taken;
        case WindowEventTag::MiddleDown:
            return Routed::Passed;
        default:
            return Routed::Taken;
    }
}

void addon_hud_editor_mouse_move(GameState& game, float width, float height) {
    HudEditor& editor = game.addons->pages.hud_editor;
    if (!editor.open) return;
    (void)hud_editor_mouse_move(editor, game.addons->hud.layout, width, height, game.input.mouse_x,
                                game.input.mouse_y);
}

// Ends what the editor was doing and saves the layout, as the button's release may not arrive once
// the window has lost the focus. Returns whether the editor was open.
bool addon_hud_focus_lost(GameState& game) {
    HudEditor& editor = game.addons->pages.hud_editor;
    if (!editor.open) return false;
    hud_editor_focus_lost(editor);
    addon_hud_save(game);
    return true;
}
