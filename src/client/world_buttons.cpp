#include "client/world_buttons.h"

#include <algorithm>
#include <deque>

#include "client/addon_contexts.h"
#include "client/connection.h"
#include "client/game_state.h"
#include "client/item_use.h"
#include "hud/gui_state.h"
#include "menu/key_bindings.h"
#include "net/play_send.h"

namespace {

constexpr uint8_t kButtonFaceDown = 2;
constexpr int32_t kButtonUseRepeatTicks = 4;
constexpr uint8_t kHotbarSlots = 9;

std::optional<PlaySender> button_sender(const GameState& game) {
    if (!game.play_sender) return std::nullopt;
    return play_sender_of(*game.play_sender);
}

const ItemStack& main_hand(const GameState& game) {
    return game.server_hud->inventory[kHotbarFirstSlot + game.server_hud->selected_slot % kHotbarSlots];
}

bool occupied(const ItemStack& stack) { return !stack.empty; }

std::optional<MiningTarget> mining_target_of(const CrosshairTarget& target) {
    if (!target.block_hit || target.entity_targeted) return std::nullopt;
    return MiningTarget{target.cell, target.face};
}

// Only the last second's presses are shown; older ones go as new ones come, so the
// lists stay short whether or not the display trims them. Presses arrive in time
// order, so the old ones are all at the front and the rest is never looked at.
void record_click(std::deque<uint64_t>& clicks, uint64_t now_nanos) {
    constexpr uint64_t kShownNanos = 1'000'000'000;
    while (!clicks.empty() && now_nanos >= clicks.front() && now_nanos - clicks.front() > kShownNanos)
        clicks.pop_front();
    clicks.push_back(now_nanos);
}

void select_slot(GameState& game, uint8_t slot) {
    game.server_hud->selected_slot = slot;
    if (const std::optional<PlaySender> sender = button_sender(game)) (void)send_set_held_item(*sender, slot);
}

}  // namespace

CrosshairTarget game_crosshair_target(const GameState& game, bool creative) {
    if (!game.blocks) return CrosshairTarget{};
    // From the eyes the last frame showed, so that a click and the tick act on what the
    // player saw under the crosshair, not on where the ticks since have moved the eyes.
    const CameraFrame& kept = game.camera;
    return raycast_crosshair_target(game.world, *game.blocks, game.entities,
                                    EyeRecord{kept.eye_x, kept.eye_y, kept.eye_z, game.yaw, game.pitch}, creative);
}

HeldItem game_main_hand_item(const GameState& game) {
    const ItemStack& stack = main_hand(game);
    return HeldItem{occupied(stack), occupied(stack) ? stack.item_id : 0};
}

std::optional<std::string_view> game_held_item_name(const GameState& game) {
    const ItemStack& stack = main_hand(game);
    if (!occupied(stack) || !game.items || stack.item_id >= game.items->entries.size()) return std::nullopt;
    const std::string& name = game.items->entries[stack.item_id].name;
    if (name.empty()) return std::nullopt;
    return name;
}

MiningContext game_mining_context(const GameState& game, const BlockLookup& world) {
    MiningContext context;
    context.world = &world;
    context.blocks = game.blocks.get();
    context.tables = game.tables;
    context.held_item = game_held_item_name(game);
    context.on_ground = game.player.on_ground;
    context.submerged = game.camera.in_fluid;  // as the last frame's camera found it
    context.attributes = game.mining_attributes;
    return context;
}

void game_send_arm_swing(const GameState& game) {
    if (game.play_sender) (void)send_arm_swing(play_sender_of(*game.play_sender));
}

void world_use_target(GameState& game, const CrosshairTarget& target) {
    const std::optional<std::string_view> held = game_held_item_name(game);
    const bool main_occupied = occupied(main_hand(game));
    const bool sneaking = game.input.held_keys[game.keys->key_of[static_cast<size_t>(KeyAction::Sneak)]];
    UseRequest request;
    request.yaw = game.yaw;
    request.pitch = game.pitch;
    request.interact_flag = sneaking;
    if (target.entity_targeted) {
        request.entity_targeted = true;
        request.entity_id = target.entity_id;
    } else if (target.block_hit) {
        request.block_target = crosshair_block_hit(target);
        request.use_item_too = game.blocks && item_use_allowed_at(game.world, *game.blocks, target.cell, held,
                                                                  sneaking, main_occupied);
        if (request.use_item_too) item_use_start(game.hand, held, game.game_mode, game.server_hud->food);
    } else {
        item_use_start(game.hand, held, game.game_mode, game.server_hud->food);
    }
    HandSwing swing{game.hand.swing_progress, game.hand.swinging};
    uint32_t sequence = static_cast<uint32_t>(game.use_sequence);
    const RaycastHit used = send_use_item_on_block(button_sender(game), sequence, request, swing);
    game.use_sequence = static_cast<int32_t>(sequence);
    game.hand.swing_progress = swing.time;
    game.hand.swinging = swing.swinging;
    if (!used.hit) return;
    const BlockPosition cell{used.x, used.y, used.z};
    game.use_clicked_pos = cell;
    game.use_adjacent_pos = block_pos_offset_by_face(target.face, cell);
    if (game.blocks) {
        const bool holding = main_occupied || occupied(game.server_hud->inventory[kOffhandSlot]);
        play_block_use_sound(game.sounds, game.world, *game.blocks, cell, sneaking && holding, game.game_mode);
    }
    game.place_sound_ticks = 10;
    game.place_sound_pending = true;
}

void world_left_press(GameState& game, uint64_t now_nanos) {
    if (!game.mouse_grabbed) {
        game_grab_mouse(game, true);
        return;
    }
    if (!game.spawned) return;
    record_click(game.left_clicks, now_nanos);
    const bool creative = game.game_mode == 1;
    const CrosshairTarget target = game_crosshair_target(game, creative);
    game_send_arm_swing(game);
    arm_swing_start(game.hand);
    game.input.attack_held = true;
    if (game.game_mode == 3) return;
    if (target.entity_targeted) {
        if (const std::optional<PlaySender> sender = button_sender(game)) (void)send_attack(*sender, target.entity_id);
        return;
    }
    const WorldBlocks world(game.world);
    mining_on_attack_press(game.mining, mining_target_of(target), game_main_hand_item(game), creative,
                           game_mining_context(game, world), game.digging_actions);
}

void world_left_release(GameState& game) { game.input.attack_held = false; }

void world_right_press(GameState& game, uint64_t now_nanos) {
    if (!game.mouse_grabbed || !game.spawned) return;
    record_click(game.right_clicks, now_nanos);
    world_use_target(game, game_crosshair_target(game, game.game_mode == 1));
    game.input.use_started = true;
    game.use_repeat_delay = kButtonUseRepeatTicks;
}

void world_right_release(GameState& game) {
    if (game.input.use_started && game.spawned) {
        if (const std::optional<PlaySender> sender = button_sender(game))
            (void)send_player_action(*sender, PlayerActionCode::ReleaseUseItem, BlockPosition{0, 0, 0}, kButtonFaceDown, 0);
    }
    game.hand.use_kind = ItemUseKind::None;
    game.input.use_started = false;
}

void world_middle_press(GameState& game) {
    if (!game.mouse_grabbed || !game.spawned || game.game_mode != 1 || !game.blocks || !game.items) return;
    const CrosshairTarget target = game_crosshair_target(game, true);
    if (!target.block_hit) return;
    const uint16_t state = world_get_block(game.world, target.cell.x, target.cell.y, target.cell.z).value_or(0);
    const auto found = game.items->by_name.find(std::string(block_state_name(*game.blocks, state)));
    if (found == game.items->by_name.end()) return;
    const uint32_t item = found->second;
    std::optional<uint8_t> slot;
    for (uint8_t i = 0; i < kHotbarSlots && !slot; ++i) {
        const ItemStack& stack = game.server_hud->inventory[kHotbarFirstSlot + i];
        if (occupied(stack) && stack.item_id == item) slot = i;
    }
    for (uint8_t i = 0; i < kHotbarSlots && !slot; ++i)
        if (!occupied(game.server_hud->inventory[kHotbarFirstSlot + i])) slot = i;
    const uint8_t chosen = slot.value_or(game.server_hud->selected_slot % kHotbarSlots);
    game.server_hud->selected_slot = chosen;
    // A fresh single item, also over a full stack of the same item.
    game.server_hud->inventory[kHotbarFirstSlot + chosen] = item_stack_of(item, 1);
    if (const std::optional<PlaySender> sender = button_sender(game)) {
        (void)send_creative_hotbar_slot(*sender, chosen, static_cast<int32_t>(item));
        (void)send_set_held_item(*sender, chosen);
    }
}

void world_wheel(GameState& game, float notches) {
    const WheelContext context = addon_wheel_context(game, notches);
    for (auto hook : addon_hooks().wheel)
        if (hook(context)) return;
    const uint8_t old = game.server_hud->selected_slot % kHotbarSlots;
    select_slot(game, static_cast<uint8_t>(notches > 0 ? (old + kHotbarSlots - 1) % kHotbarSlots
                                                         : (old + 1) % kHotbarSlots));
}
