/*
 * Turns button presses, releases and wheel steps into swings, attacks, digging, item use, block
 * picking and slot changes. The GameState overloads first deal with the pointer grab or the
 * addons' hooks, then hand on a WorldInteraction, the record through which the other functions
 * read and change the game. A left or right press finds its target with game_crosshair_target,
 * changes the local hand and input state, and sends to the server when there is a sender. Its flag
 * in the input state stays set until the matching release clears it.
 */
#include "client/world_buttons.h"

#include <algorithm>
#include <deque>

#include "client/addon_contexts.h"
#include "client/connection.h"
#include "client/game_state.h"
#include "client/hand_state.h"
#include "client/input_state.h"
#include "client/item_use.h"
#include "hud/gui_state.h"
#include "menu/key_bindings.h"
#include "net/play_send.h"

namespace {

constexpr uint8_t kButtonFaceDown = 2;
constexpr int32_t kButtonUseRepeatTicks = 4;
constexpr uint8_t kHotbarSlots = 9;

// Gives nothing when there is no sender; callers then skip the packet but keep their local
// changes.
std::optional<PlaySender> button_sender(const WorldInteraction& act) {
    if (!act.play_sender) return std::nullopt;
    return play_sender_of(*act.play_sender);
}

const ItemStack& main_hand(const ServerHud& hud) {
    // The modulo keeps the index inside the hotbar whatever the selection holds: 11 reads slot 2.
    return hud.inventory[kHotbarFirstSlot + hud.selected_slot % kHotbarSlots];
}

bool occupied(const ItemStack& stack) { return !stack.empty; }

std::optional<MiningTarget> mining_target_of(const CrosshairTarget& target) {
    // An entity under the crosshair rules out the block, so digging does not start through it.
    if (!target.block_hit || target.entity_targeted) return std::nullopt;
    return MiningTarget{target.cell, target.face};
}

// Only the last second's presses are shown; older ones go as new ones come, so the
// lists stay short whether or not the display trims them. Presses arrive in time
// order, so the old ones are all at the front and the rest is never looked at.
void record_click(std::deque<uint64_t>& clicks, uint64_t now_nanos) {
    constexpr uint64_t kShownNanos = 1'000'000'000;
    // The first comparison guards the unsigned subtraction, which would wrap if a kept press were
    // later than now. A press exactly one second old stays.
    while (!clicks.empty() && now_nanos >= clicks.front() && now_nanos - clicks.front() > kShownNanos)
        clicks.pop_front();
    clicks.push_back(now_nanos);
}

void select_slot(const WorldInteraction& act, uint8_t slot) {
    act.hud.selected_slot = slot;
    if (const std::optional<PlaySender> sender = button_sender(act)) (void)send_set_held_item(*sender, slot);
}

}  // namespace

CrosshairTarget game_crosshair_target(const WorldInteraction& act, bool creative) {
    if (!act.blocks) return CrosshairTarget{};
    // From the eyes the last frame showed, so that a click and the tick act on what the
    // player saw under the crosshair, not on where the ticks since have moved the eyes.
    const CameraFrame& kept = act.camera;
    return raycast_crosshair_target(act.world, *act.blocks, act.entities,
                                    EyeRecord{kept.eye_x, kept.eye_y, kept.eye_z, act.yaw, act.pitch}, creative);
}

HeldItem game_main_hand_item(const ServerHud& hud) {
    const ItemStack& stack = main_hand(hud);
    // An empty stack reports id 0, whatever its item_id still holds.
    return HeldItem{occupied(stack), occupied(stack) ? stack.item_id : 0};
}

std::optional<std::string_view> game_held_item_name(const ServerHud& hud, const ItemTable* items) {
    const ItemStack& stack = main_hand(hud);
    if (!occupied(stack) || !items || stack.item_id >= items->entries.size()) return std::nullopt;
    const std::string& name = items->entries[stack.item_id].name;
    if (name.empty()) return std::nullopt;
    // The view points into the item table's own string, so it must not outlive the table or a
    // change to that entry.
    return name;
}

MiningContext game_mining_context(const WorldInteraction& act, const BlockLookup& world) {
    MiningContext context;
    // Only the address is kept, so the lookup must live as long as the context; world_left_press
    // holds it in a local for that.
    context.world = &world;
    context.blocks = act.blocks;
    context.tables = act.tables;
    context.held_item = game_held_item_name(act.hud, act.items);
    context.on_ground = act.player.on_ground;
    context.submerged = act.camera.in_fluid;  // as the last frame's camera found it
    context.attributes = act.mining_attributes;
    return context;
}

void game_send_arm_swing(const WorldInteraction& act) {
    if (act.play_sender) (void)send_arm_swing(play_sender_of(*act.play_sender));
}

// Makes one request from the target: an entity goes before a block, and a block before empty air.
// Over an entity the local item use is not started. Over a block it starts only where
// item_use_allowed_at agrees, and over air it starts without that check.
void world_use_target(const WorldInteraction& act, const CrosshairTarget& target) {
    const std::optional<std::string_view> held = game_held_item_name(act.hud, act.items);
    const bool main_occupied = occupied(main_hand(act.hud));
    const bool sneaking = act.input.held_keys[act.keys.key_of[static_cast<size_t>(KeyAction::Sneak)]];
    UseRequest request;
    request.yaw = act.yaw;
    request.pitch = act.pitch;
    request.interact_flag = sneaking;
    if (target.entity_targeted) {
        request.entity_targeted = true;
        request.entity_id = target.entity_id;
    } else if (target.block_hit) {
        request.block_target = crosshair_block_hit(target);
        request.use_item_too = act.blocks && item_use_allowed_at(act.world, *act.blocks, target.cell, held,
                                                                 sneaking, main_occupied);
        if (request.use_item_too) item_use_start(act.hand, held, act.game_mode, act.hud.food);
    } else {
        item_use_start(act.hand, held, act.game_mode, act.hud.food);
    }
    // The swing and the sequence go to the send as local copies and are written back after it.
    // Without the write-back, the changes it makes to them would be lost.
    HandSwing swing{act.hand.swing_progress, act.hand.swinging};
    uint32_t sequence = static_cast<uint32_t>(act.use_sequence);
    const RaycastHit used = send_use_item_on_block(button_sender(act), sequence, request, swing);
    act.use_sequence = static_cast<int32_t>(sequence);
    act.hand.swing_progress = swing.time;
    act.hand.swinging = swing.swinging;
    // Without a block in the result, the remembered positions and the place sound stay as they
    // were.
    if (!used.hit) return;
    const BlockPosition cell{used.x, used.y, used.z};
    act.use_clicked_pos = cell;
    act.use_adjacent_pos = block_pos_offset_by_face(target.face, cell);
    if (act.blocks) {
        // Sneaking counts for the sound only with something in either hand; with both hands empty,
        // false is passed.
        const bool holding = main_occupied || occupied(act.hud.inventory[kOffhandSlot]);
        play_block_use_sound(act.sounds, act.world, *act.blocks, cell, sneaking && holding, act.game_mode);
    }
    act.place_sound_ticks = 10;
    act.place_sound_pending = true;
}

void world_left_press(const WorldInteraction& act, uint64_t now_nanos) {
    if (!act.spawned) return;
    record_click(act.left_clicks, now_nanos);
    const bool creative = act.game_mode == 1;
    const CrosshairTarget target = game_crosshair_target(act, creative);
    game_send_arm_swing(act);
    arm_swing_start(act.hand);
    act.input.attack_held = true;
    // Game mode 3 still records the click, swings the arm and marks the attack as held, but
    // neither attacks nor digs.
    if (act.game_mode == 3) return;
    if (target.entity_targeted) {
        if (const std::optional<PlaySender> sender = button_sender(act)) (void)send_attack(*sender, target.entity_id);
        // The entity takes the whole press: digging does not start, even when there was no sender
        // for the attack.
        return;
    }
    const WorldBlocks world(act.world);
    mining_on_attack_press(act.mining, mining_target_of(target), game_main_hand_item(act.hud), creative,
                           game_mining_context(act, world), act.digging_actions);
}

void world_left_release(const WorldInteraction& act) { act.input.attack_held = false; }

void world_right_press(const WorldInteraction& act, uint64_t now_nanos) {
    if (!act.mouse_grabbed || !act.spawned) return;
    record_click(act.right_clicks, now_nanos);
    world_use_target(act, game_crosshair_target(act, act.game_mode == 1));
    // Tells world_right_release that there is a use to end. It is set even when the target was
    // empty air.
    act.input.use_started = true;
    act.use_repeat_delay = kButtonUseRepeatTicks;
}

void world_right_release(const WorldInteraction& act) {
    // The server hears of a release only after a press that began a use. The action concerns no
    // block, so its position is all zeros. The local state below is cleared in either case.
    if (act.input.use_started && act.spawned) {
        if (const std::optional<PlaySender> sender = button_sender(act))
            (void)send_player_action(*sender, PlayerActionCode::ReleaseUseItem, BlockPosition{0, 0, 0}, kButtonFaceDown, 0);
    }
    act.hand.use_kind = ItemUseKind::None;
    act.input.use_started = false;
}

void world_middle_press(const WorldInteraction& act) {
    if (!act.mouse_grabbed || !act.spawned || act.game_mode != 1 || !act.blocks || !act.items) return;
    const CrosshairTarget target = game_crosshair_target(act, true);
    if (!target.block_hit) return;
    // A cell without a known block counts as state 0. If no item bears the block's name, nothing
    // changes.
    const uint16_t state = world_get_block(act.world, target.cell.x, target.cell.y, target.cell.z).value_or(0);
    const auto found = act.items->by_name.find(std::string(block_state_name(*act.blocks, state)));
    if (found == act.items->by_name.end()) return;
    const uint32_t item = found->second;
    // A slot that already holds the item is preferred, then the first empty one, then the selected
    // one. With the item in slot 4 and slot 0 empty, 4 is chosen. The test of slot in both loop
    // conditions stops at the first match and skips the second loop after a find.
    std::optional<uint8_t> slot;
    for (uint8_t i = 0; i < kHotbarSlots && !slot; ++i) {
        const ItemStack& stack = act.hud.inventory[kHotbarFirstSlot + i];
        if (occupied(stack) && stack.item_id == item) slot = i;
    }
    for (uint8_t i = 0; i < kHotbarSlots && !slot; ++i)
        if (!occupied(act.hud.inventory[kHotbarFirstSlot + i])) slot = i;
    const uint8_t chosen = slot.value_or(act.hud.selected_slot % kHotbarSlots);
    act.hud.selected_slot = chosen;
    // A fresh single item, also over a full stack of the same item.
    act.hud.inventory[kHotbarFirstSlot + chosen] = item_stack_of(item, 1);
    // The slot's new content goes out before the selection, so the server has the item when the
    // slot becomes the held one.
    if (const std::optional<PlaySender> sender = button_sender(act)) {
        (void)send_creative_hotbar_slot(*sender, chosen, static_cast<int32_t>(item));
        (void)send_set_held_item(*sender, chosen);
    }
}

void world_wheel(const WorldInteraction& act, float notches) {
    // Only the sign of the notches counts, so one event moves one slot: up from 0 gives (0 + 9 -
    // 1) % 9 = 8, down from 8 gives 0. Adding 9 first keeps the remainder from going negative.
    const uint8_t old = act.hud.selected_slot % kHotbarSlots;
    select_slot(act, static_cast<uint8_t>(notches > 0 ? (old + kHotbarSlots - 1) % kHotbarSlots
                                                       : (old + 1) % kHotbarSlots));
}

void world_left_press(GameState& game, uint64_t now_nanos) {
    // A press while the pointer is free only grabs it; it is not recorded as a click and does not
    // swing the arm.
    if (!game.mouse_grabbed) {
        game_grab_mouse(game, true);
        return;
    }
    world_left_press(world_interaction_of(game), now_nanos);
}

void world_wheel(GameState& game, float notches) {
    // The addons' hooks first: one that takes the wheel (the zoom) keeps the slot.
    const WheelContext context = addon_wheel_context(game, notches);
    // The first hook that returns true ends the run, so the hooks after it are not called for this
    // event.
    for (auto hook : addon_hooks().wheel)
        if (hook(context)) return;
    world_wheel(world_interaction_of(game), notches);
}
