// The addon HUD in the running game: the inputs gathered once a frame, the elements and
// the editor drawn into the interface, the editor's events, and the durability watch
// that warns before the held tool breaks and swaps in an equal one from the inventory.
#include <algorithm>
#include <cmath>

#include "addons/addon_glue.h"
#include "addons/addon_state.h"
#include "addons/addon_ui.h"
#include "addons/hud_item_status.h"
#include "addons/server_rules.h"
#include "hud/gui_scale.h"
#include "hud/gui_state.h"
#include "hud/server_hud.h"
#include "hud/world_screens.h"
#include "net/play_send.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "world/entity_store.h"
#include "world/player_tick.h"

namespace {

// With a window of exactly one second, the number of clicks left in the queue is the clicks per
// second.
constexpr uint64_t kClickWindowNanos = 1'000'000'000;
constexpr uint64_t kReplaceSpacingNanos = 1'000'000'000;
// Inventory index of the first hotbar slot; selected slot 3 is index 39.
constexpr size_t kHotbarStart = 36;
// Indices into the held_keys table read by gather_inputs.
constexpr uint32_t kVkW = 87, kVkA = 65, kVkS = 83, kVkD = 68, kVkSpace = 32;
constexpr uint8_t kShownEffectFlag = 4;

// Expects the oldest click in front. A click exactly one second old stays. The first comparison
// keeps the unsigned subtraction from wrapping when a click is stamped later than now.
void drop_old_clicks(std::deque<uint64_t>& clicks, uint64_t now) {
    while (!clicks.empty() && now >= clicks.front() && now - clicks.front() > kClickWindowNanos) clicks.pop_front();
}

bool screens_or_menu_open(const AddonScene& scene) { return scene.menu_open || addon_scene_screens_open(scene); }

// An open editor allows the elements even with the HUD addon off, so they can be arranged. The
// minimap follows its own addon in both cases.
HudAllowed allowed_elements(const AddonScene& scene) {
    HudAllowed allowed;
    const bool hud = addon_scene_on(scene, addon_index::kHud) || scene.addons.pages.hud_editor.open;
    allowed.fill(hud);
    allowed[hud_element::kMinimap] = addon_scene_on(scene, addon_index::kMinimap);
    return allowed;
}

// The elements can show: in a world, an addon of theirs on or the editor open, and no
// menu page, container or creative inventory over them.
bool hud_can_show(const AddonScene& scene) {
    const AddonState& addons = scene.addons;
    const bool on = addon_scene_on(scene, addon_index::kHud) || addon_scene_on(scene, addon_index::kMinimap) ||
                    addons.pages.hud_editor.open;
    // The minimap page and the world map cover the screen with a view of their own.
    return scene.spawned && on && !scene.menu_open && !world_screen_open(scene.screens) &&
           !addons.pages.minimap_page.open && !addons.waypoints.map_view.open;
}

// The local player's latency on a server, from the player list.
std::optional<int32_t> own_latency(const AddonFrameContext& c) {
    // The player list is keyed by UUID, so the name is first looked up to get the UUID and then
    // the entry. No value, as in a local world, becomes ping_known = false and hides the ping
    // outside the editor.
    if (c.scene.site.local_world) return std::nullopt;
    Uuid own{};
    for (const auto& [uuid, name] : c.entities.names_by_uuid)
        if (name == c.player_name) {
            own = uuid;
            break;
        }
    const auto found = c.entities.players.find(own);
    if (found == c.entities.players.end()) return std::nullopt;
    return found->second.latency;
}

// Refills the same record each visible frame. Lists are replaced or cleared and the minimap is set
// or reset, so nothing from the previous frame lingers; only the clock fields keep old values
// while the clock element is disabled.
void gather_inputs(const AddonFrameContext& c, HudFrameInputs& in, uint32_t fps, uint64_t now) {
    const AddonScene& scene = c.scene;
    // Must come before the queue sizes are read as click rates further down.
    drop_old_clicks(c.left_clicks, now);
    drop_old_clicks(c.right_clicks, now);
    // Clamped before narrowing: a slot number of 256 would otherwise turn into 0 rather than 8.
    const uint8_t selected = static_cast<uint8_t>(std::min<uint64_t>(c.server_hud.selected_slot, 8));
    HudItemStatus status = hud_item_status(c.items, c.tables, c.server_hud.inventory, selected);
    in.worn = std::move(status.worn);
    in.held_count = std::move(status.held_count);
    in.effects.clear();
    for (const ActiveEffect& effect : player_effects_sorted(c.effects))
        if (effect.flags & kShownEffectFlag) in.effects.push_back(effect);
    const std::optional<int32_t> latency = own_latency(c);
    in.ping_known = latency.has_value();
    in.ping_ms = latency.value_or(0);
    in.cps_left = c.left_clicks.size();
    in.cps_right = c.right_clicks.size();
    in.position[0] = scene.player.x;
    in.position[1] = scene.player.y;
    in.position[2] = scene.player.z;
    // The wall clock is read only while an element shows it.
    if (scene.addons.hud.layout.elements[hud_element::kClock].enabled) {
        const LocalTime local = clock_local_now();
        // A negative hour would become a huge number in the unsigned field, so it is raised to 0
        // first.
        in.clock_hour = static_cast<uint32_t>(std::max(local.hour, 0));
        in.clock_minute = static_cast<uint32_t>(std::max(local.minute, 0));
    }
    in.fps = fps;
    in.yaw = scene.yaw;
    const auto& keys = c.held_keys;
    // Keys count as held only while the mouse is grabbed, so typing in a screen does not light up
    // the key boxes.
    const bool tracked = c.mouse_grabbed;
    in.key_w = tracked && keys[kVkW];
    in.key_a = tracked && keys[kVkA];
    in.key_s = tracked && keys[kVkS];
    in.key_d = tracked && keys[kVkD];
    in.key_space = tracked && keys[kVkSpace];
    in.mouse_left = c.attack_held;
    // The minimap element: the map draws itself into the box the layout gives it, with
    // the interface's rebuild.
    const Minimap& minimap = scene.addons.minimap;
    if (addon_minimap_shows(scene) && minimap.tiles.last_mode != MinimapMode::Nothing) {
        // The slot is built without its draw callback; addon_hud_draw binds that once it has a
        // draw context.
        HudMinimapSlot slot;
        slot.show_coords = minimap.settings.coords;
        slot.x = scene.player.x;
        slot.y = scene.player.y;
        slot.z = scene.player.z;
        in.minimap = std::move(slot);
    } else {
        // An empty slot makes hud_draw_kind return a zero size, so the element is skipped, in the
        // editor as well.
        in.minimap.reset();
    }
}

// Works in units of the context's scale s, while the 64 is in GUI pixels of factor g, so pixel
// values are divided by s. With height 720, g = 2 and s = 1, y is 720 - 128 - 30 = 562; the box is
// 26 high and ends at 588, 4 units above the 64 pixel line.
void draw_durability_warning(UiDrawList& list, float width, float height, uint8_t gui_scale, const std::string& text) {
    AddonUi ui = addon_ui_unanchored(list, width, height);
    const float s = ui.scale;
    const float g = static_cast<float>(gui_scale_rule(static_cast<uint32_t>(width), static_cast<uint32_t>(height), gui_scale));
    const float w = addon_ui_text_width(ui, 13, 0, text);
    const float x = width * 0.5f / s - (w + 20) * 0.5f;
    const float y = (height - 64 * g) / s - 30;
    addon_ui_fill_rect(ui, {x, y, w + 20, 26}, 7, UiColor{0.227f, 0.137f, 0.149f, 1});
    addon_ui_draw_text(ui, x + 10, y, 26, 13, 0, UiColor{1.0f, 0.706f, 0.706f, 1}, text);
}

void hud_save(const AddonState& addons) { hud_layout_save(addons.hud.layout, addons.hud.file); }

// hud_editor_left_press decides what was hit and works on the layout; this function only handles
// the consequences, which are the click sound request, saving and leaving for another page.
void editor_left_press(const AddonInputContext& c) {
    AddonState& addons = c.scene.addons;
    HudEditor& editor = addons.pages.hud_editor;
    switch (hud_editor_left_press(editor, addons.hud.layout, static_cast<float>(c.width),
                                  static_cast<float>(c.height), c.mouse_x, c.mouse_y)) {
        case HudEditorAction::Changed:
            addon_request_click(c.requests);
            hud_save(addons);
            break;
        case HudEditorAction::MinimapSettings:
            addon_request_click(c.requests);
            hud_save(addons);
            // The editor closes here and the minimap page is only requested through the flag; the
            // layout is saved first, so the edits are not lost on the way.
            editor.open = false;
            addons.minimap_page_requested = true;
            break;
        case HudEditorAction::Done:
            hud_save(addons);
            break;
        case HudEditorAction::None:
            break;
    }
}

}  // namespace

// Runs in two stages on the held item: first the warning text and its sound, then the exchange for
// a fresh tool. The stages have their own settings, so a tool can be replaced without a warning
// and the other way round. The early returns up to the durability check skip both.
void durability_frame_step(const AddonFrameContext& c) {
    const AddonScene& scene = c.scene;
    HudAddon& hud = scene.addons.hud;
    ServerHud& server_hud = c.server_hud;
    const uint64_t now_nanos = c.frame.now_nanos;
    // Cleared before the first return, so that a warning lasts only as long as the conditions are
    // met again each frame.
    hud.durability_warning.reset();
    if (!scene.spawned || !addon_scene_on(scene, addon_index::kDurability)) return;
    const uint8_t selected = static_cast<uint8_t>(std::min<uint64_t>(server_hud.selected_slot, 8));
    const size_t held_slot = kHotbarStart + selected;
    // A copy, not a reference: the slot is overwritten in the exchange below, which still needs
    // the old contents.
    const ItemStack held = server_hud.inventory[held_slot];
    if (held.empty) return;
    DurabilityWatch& watch = hud.durability;
    const std::optional<int32_t> max = item_max_damage(held, c.items, c.tables);
    if (!max || *max <= 0 || held.unbreakable) {
        // Holding something that cannot wear out forgets the last warning, so the sound plays
        // again once the worn tool is back in hand.
        watch.warned = false;
        return;
    }
    // Counted in 64 bits: the server sends the damage, which may be anything.
    const int64_t remaining = static_cast<int64_t>(*max) - held.damage;
    // The share still left: a maximum of 250 with 240 damage leaves 10, which is 4 percent.
    const float percent = static_cast<float>(remaining) / static_cast<float>(*max) * 100;
    const AddonSettings& settings = scene.addons.settings;
    if (percent <= addon_setting_get(settings, "durability.threshold") &&
        addon_setting_get(settings, "durability.warn") >= 0.5f) {
        hud.durability_warning = "Bijna kapot \xC2\xB7 nog " + std::to_string(remaining);
        // The text is rebuilt each frame, but the sound must not repeat at that rate. It plays
        // only when no warning is remembered or the item or hotbar slot differs from the
        // remembered one.
        if (!(watch.warned && watch.warned_item == held.item_id && watch.warned_slot == selected)) {
            c.requests.sounds.push_back(AddonSound{"block.note_block.pling", std::nullopt, 0.6f, 0.6f, 0});
            watch.warned_item = held.item_id;
            watch.warned_slot = selected;
        }
        watch.warned = true;
    }
    // The first attempt is free and later ones need a full second between them. A stored time
    // ahead of now also counts as spaced, because the unsigned difference would wrap.
    const bool spaced = !watch.last_attempt || now_nanos < *watch.last_attempt ||
                        now_nanos - *watch.last_attempt >= kReplaceSpacingNanos;
    // Replacement waits until fewer than 3 uses are left, and does not touch the inventory while a
    // container is open or the server rules block it.
    if (remaining >= 3 || addon_setting_get(settings, "durability.replace") < 0.5f ||
        server_rules_blocks(scene.rules, "autoreplace") || scene.screens.container.has_value() || !spaced)
        return;
    // Stamped before the search, so a search that finds nothing also waits a second instead of
    // scanning the inventory each frame.
    watch.last_attempt = now_nanos;
    const std::optional<size_t> found =
        inventory_find_replacement_slot(server_hud.inventory, selected, held.item_id, *max);
    if (!found || !c.session) return;
    const ItemStack replacement = server_hud.inventory[*found];
    // Both entries give the contents after the exchange. With hotbar slot 2 worn and a spare in
    // slot 15, slot 15 gets the worn tool and slot 38 the spare.
    const ChangedSlot changed[] = {{static_cast<int16_t>(*found), held},
                                   {static_cast<int16_t>(held_slot), replacement}};
    (void)send_container_click(play_sender_of(*c.session), 0, server_hud.inventory_state_id,
                               static_cast<int16_t>(*found), selected, 2, changed, ItemStack{});
    // The exchange is applied locally at once, so the next frame already sees the new tool in hand
    // and does not warn about or replace the old one again. Both stacks were copied beforehand, so
    // the order of these two writes loses nothing.
    server_hud.inventory[*found] = held;
    server_hud.inventory[held_slot] = replacement;
    hud_set_action_bar(server_hud, "Vervangen uit je inventory", scene.now_nanos);
}

// Prepares what addon_hud_draw uses. The durability step comes first and outside the visibility
// test, so it also works when the elements are hidden or their addons are off.
void addon_hud_frame(const AddonFrameContext& c) {
    const AddonScene& scene = c.scene;
    HudAddon& hud = scene.addons.hud;
    durability_frame_step(c);
    const bool editor_open = scene.addons.pages.hud_editor.open;
    // The debug overlay hides the elements unless the editor is open.
    const bool visible = hud_can_show(scene) && (editor_open || !c.gui.debug_crosshair.has_value());
    hud.visible = visible;
    const float fps = c.frame.fps;
    // The comparisons reject NaN, negative and enormous rates before rounding, so the result fits
    // the unsigned field; 59.6 becomes 60.
    const uint32_t whole_fps = fps > 0 && fps < 1e9f ? static_cast<uint32_t>(std::lround(fps)) : 0;
    // While hidden, the inputs stay as they were; the visible flag keeps the draw step from using
    // them.
    if (visible) gather_inputs(c, hud.inputs, whole_fps, c.frame.now_nanos);
}

void addon_hud_draw(const AddonDrawContext& c) {
    const AddonScene& scene = c.scene;
    HudAddon& hud = scene.addons.hud;
    HudEditor& editor = scene.addons.pages.hud_editor;
    UiDrawList& list = c.list;
    const float width = c.frame.width, height = c.frame.height;
    // Tested again at draw time, because a screen may have opened since the frame step set the
    // flag.
    if (hud.visible && hud_can_show(scene)) {
        if (editor.open) hud_editor_draw_grid(list, width, height, hud.layout.grid);
        const HudAllowed allowed = allowed_elements(scene);
        // The callback captures the draw context by reference, so it can be bound only here and
        // has to be removed before this function returns.
        if (hud.inputs.minimap)
            hud.inputs.minimap->draw = [&c](UiDrawList& into, const UiRect& box) { addon_minimap_draw_in(c, into, box); };
        const HudHitBoxes boxes = hud_draw_mod_elements(list, width, height, hud.inputs, hud.layout,
                                                        c.gui.debug_crosshair.has_value(), editor.open, allowed);
        // The context lives for this layer only.
        if (hud.inputs.minimap) hud.inputs.minimap->draw = nullptr;
        if (editor.open) {
            // Stored before hud_editor_draw, so the editor works with the boxes of this frame
            // rather than those of the last one.
            editor.boxes = boxes;
            editor.listed = allowed;
            hud_editor_draw(editor, hud.layout, list, width, height, c.mouse_x, c.mouse_y);
        }
    }
    // Stands apart from the elements' block: the warning needs neither the HUD addon nor a visible
    // element, only that no screen, menu or addon page is open.
    if (hud.durability_warning && !screens_or_menu_open(scene) && !addon_pages_open(scene.addons.pages))
        draw_durability_warning(list, width, height, c.gui.gui_scale, *hud.durability_warning);
}

void addon_hud_open_editor(AddonState& addons, bool select_minimap) {
    hud_editor_open(addons.pages.hud_editor, select_minimap);
}

// Returns true for events the editor consumes; the rest goes to addon_page_other_event, whose
// answer is passed on. The layout is saved when an editor call reports a change, not on each
// event.
bool addon_hud_editor_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonState& addons = c.scene.addons;
    HudLayout& layout = addons.hud.layout;
    HudEditor& editor = addons.pages.hud_editor;
    switch (event.tag) {
        case WindowEventTag::Key: {
            // Key events with flag 0 are consumed without reaching the editor, so they do not fall
            // through to anything else.
            if (event.flag == 0) return true;
            const HudEditorKeyResult result = hud_editor_key(editor, layout, event.a, c.ctrl_held);
            if (result.changed || result.leave) hud_save(addons);
            return true;
        }
        case WindowEventTag::LeftDown:
            editor_left_press(c);
            return true;
        case WindowEventTag::LeftUp:
            if (hud_editor_left_release(editor)) hud_save(addons);
            // The release ends the editor's own drag and is then still passed on, unlike the
            // press.
            return addon_page_other_event(c, event);
        case WindowEventTag::RightDown:
            if (hud_editor_right_press(editor, layout, c.mouse_x, c.mouse_y)) hud_save(addons);
            return true;
        case WindowEventTag::Wheel:
            if (hud_editor_scroll_scale(editor, layout, c.mouse_x, c.mouse_y, event.fa())) hud_save(addons);
            return true;
        default:
            return addon_page_other_event(c, event);
    }
}

// The result is dropped on purpose: saving here would happen on each mouse movement of a drag. The
// left release or a loss of focus saves instead.
void addon_hud_editor_mouse_move(const AddonInputContext& c) {
    AddonState& addons = c.scene.addons;
    HudEditor& editor = addons.pages.hud_editor;
    if (!editor.open) return;
    (void)hud_editor_mouse_move(editor, addons.hud.layout, static_cast<float>(c.width), static_cast<float>(c.height),
                                c.mouse_x, c.mouse_y);
}

// Saves as well, because a drag cut short by losing focus may not get its left release. The result
// tells whether the editor was open.
bool addon_hud_focus_lost(AddonState& addons) {
    HudEditor& editor = addons.pages.hud_editor;
    if (!editor.open) return false;
    hud_editor_focus_lost(editor);
    hud_save(addons);
    return true;
}

void hud_hooks(AddonHooks& hooks) {
    // The draw hook relies on the visible flag, inputs and warning text that this frame hook
    // leaves in the HUD state.
    hooks.interface.push_back(addon_hud_frame);
    hooks.under_chat.push_back(addon_hud_draw);
}
