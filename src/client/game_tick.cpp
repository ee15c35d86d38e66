#include "client/game_tick.h"

#include <cmath>

#include "client/addon_contexts.h"
#include "client/block_entity_step.h"
#include "client/game_contexts.h"
#include "client/local_player_step.h"
#include "client/rain.h"
#include "client/world_buttons.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "menu/key_bindings.h"
#include "net/play_send.h"
#include "platform/clock.h"
#include "world/block_lookup.h"
#include "world/entity_blocks_world.h"
#include "world/entity_motion.h"
#include "world/particle_world.h"
#include "menu/in_game_menu.h"

namespace {

constexpr int32_t kPositionReportTicks = 20;
constexpr double kPositionReportDistanceSquared = 4e-8;

bool held(const GameState& game, KeyAction action) {
    return game.input.held_keys[game.keys->key_of[static_cast<size_t>(action)]];
}

// Free look turns the camera alone while Alt is held; it starts where the player looks.
void freelook_step(GameState& game, bool wanted) {
    if (wanted && !game.freelook_active) {
        game.freelook_yaw = game.yaw;
        game.freelook_pitch = game.pitch;
    } else if (!wanted && game.freelook_active) {
        game.freelook_pitch = 0;
    }
    game.freelook_active = wanted;
}

uint8_t input_bits_of(const MovementInput& input) {
    return static_cast<uint8_t>((input.forward > 0 ? 0x01 : 0) | (input.forward < 0 ? 0x02 : 0) |
                                (input.sideways < 0 ? 0x04 : 0) | (input.sideways > 0 ? 0x08 : 0) |
                                (input.jump ? 0x10 : 0) | (input.sneak ? 0x20 : 0) | (input.sprint ? 0x40 : 0));
}

bool player_column_loaded(const GameState& game) {
    const PlayerState& p = game.player;
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) return false;
    const double x = std::floor(p.x), z = std::floor(p.z);
    if (std::fabs(x) > kMaxPlayerCoordinate || std::fabs(z) > kMaxPlayerCoordinate) return false;
    return world_get_block(game.world, static_cast<int32_t>(x), 0, static_cast<int32_t>(z)).has_value();
}

// False when the player's column is not loaded: the player stays where it is.
bool physics_step(GameState& game, const CollisionContext& context) {
    if (!game.blocks || !player_column_loaded(game)) return false;
    game.player.yaw = game.yaw;
    game.player.food_level = game.gui.food;
    player_physics_tick(game.player, game.movement_input, game.yaw, game.pitch, context);
    if (game.player.abilities_changed) {
        game.player.abilities_changed = false;
        if (game.play_sender) (void)send_player_abilities(play_sender_of(*game.play_sender), 0);
    }
    return true;
}

void other_entities_step(GameState& game, const CollisionContext& context) {
    std::optional<EntityAttractor> attractor;
    if (game.game_mode != 3) {
        attractor = EntityAttractor{Vec3d{game.player.x, game.player.y, game.player.z}, pose_eye_height(game.player.pose)};
    }
    const WorldEntityBlocks blocks(context);
    entity_tick_motion(game.entities, blocks, attractor);
}

void input_and_sprint_reports(GameState& game) {
    const PlaySender sender = play_sender_of(*game.play_sender);
    MovementReport& report = game.report;
    if (game.input_bits != report.last_input_bits || !report.input_sent) {
        const MovementInput& in = game.movement_input;
        (void)send_player_input(sender, PlayerInput{in.forward > 0, in.forward < 0, in.sideways < 0, in.sideways > 0,
                                                    in.jump, in.sneak, in.sprint});
        report.input_sent = true;
    }
    report.last_input_bits = game.input_bits;

    float target = game.player.flying ? 1.1f : 1.0f;
    if (game.player.sprinting) target *= 1.15f;
    game.previous_fov_modifier = game.fov_modifier;
    game.fov_modifier = std::clamp(game.fov_modifier + (target - game.fov_modifier) * 0.5f, 0.1f, 1.5f);

    // A change made while the server has not yet named our entity stays pending: it
    // counts as reported only once it could be sent.
    if (game.player.sprinting != report.last_sprinting && game.entities.local_player_id) {
        (void)send_player_command(sender, *game.entities.local_player_id, game.player.sprinting ? 1 : 2);
        report.last_sprinting = game.player.sprinting;
    }
}

constexpr int32_t kSwingTicks = 6;
constexpr int32_t kUseRepeatTicks = 4;

// Wall-clock seeded, drawn a few times per sound: only the variety matters.
struct SoundRandom {
    uint64_t x = clock_unix_nanos() / 1'000'000 | 1;
    float next() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<float>(x >> 40) * (1.0f / 16777216.0f);
    }
};

// The sound of eating or drinking on the ticks the use makes it.
void eating_sound(GameState& game) {
    const HandState& hand = game.hand;
    const int32_t total = hand.use_duration, remaining = hand.use_remaining;
    const bool due = remaining == 1 || (remaining % 4 == 0 && static_cast<int32_t>(total * 0.21875f) < total - remaining);
    if (!due) return;
    const bool drink = hand.use_kind == ItemUseKind::Drink;
    const std::optional<std::string_view> held = game_held_item_name(game);
    std::string event = held == "honey_bottle" ? "item.honey_bottle.drink"
                        : drink                 ? "entity.generic.drink"
                                                : "entity.generic.eat";
    SoundRandom random;
    float volume = 0.5f, pitch = 1.0f;
    if (drink) {
        pitch = random.next() * 0.1f + 0.9f;
    } else {
        volume = random.next() < 0.5f ? 0.5f : 1.0f;
        const float b = random.next(), c = random.next();
        pitch = (b - c) * 0.2f + 1.0f;
    }
    sound_play_event(game.sounds, SoundRequest{std::move(event), Vec3d{game.player.x, game.player.y, game.player.z},
                                               volume, pitch, sound_category::kPlayer});
    if (!drink) {
        const size_t slot = kHotbarFirstSlot + std::min<size_t>(game.gui.selected_slot, 8);
        const int32_t item_id = static_cast<int32_t>(game.gui.inventory[slot].item_id);
        eating_crumbs(block_effects_of(game), game.player, game.yaw, game.pitch, item_id, remaining,
                      [&random] { return random.next(); });
    }
}

// The running item use counts down; the hand swing moves on.
void hand_use_and_swing_step(GameState& game) {
    HandState& hand = game.hand;
    if (hand.use_kind == ItemUseKind::Eat || hand.use_kind == ItemUseKind::Drink) eating_sound(game);
    if (hand.use_kind != ItemUseKind::None) {
        hand.use_remaining -= 1;
        if (hand.use_remaining <= 0) hand.use_kind = ItemUseKind::None;
    }
    hand.previous_attack_animation = hand.attack_animation;
    if (hand.swinging) {
        hand.swing_progress += 1;
        if (hand.swing_progress >= kSwingTicks) {
            hand.swing_progress = 0;
            hand.swinging = false;
        }
    } else {
        hand.swing_progress = 0;
    }
    hand.attack_animation = static_cast<float>(hand.swing_progress) / kSwingTicks;
}

bool can_interact(const GameState& game) {
    return game.mouse_grabbed && !game.screens->creative_open && !game.gui.chat.open && game.game_mode != 3 &&
           !game.in_game_menu->open();
}

bool breaking(const MiningState& mining) { return mining.active && mining.progress > 0; }

}  // namespace

// One arm-swing packet goes out per tick while the block is breaking.
void tick_interaction_step(GameState& game) {
    if (game.place_sound_pending) {
        if (game.place_sound_ticks <= 1) {
            game.place_sound_pending = false;
            game.place_sound_ticks = 0;
        } else {
            game.place_sound_ticks -= 1;
        }
    }
    const bool gate = can_interact(game);
    const bool creative = game.game_mode == 1;
    game.crosshair = game_crosshair_target(game, creative);
    std::optional<MiningTarget> target;
    if (game.crosshair.block_hit && !game.crosshair.entity_targeted)
        target = MiningTarget{game.crosshair.cell, game.crosshair.face};
    const bool attack = game.input.attack_held && gate;
    const bool was_breaking = breaking(game.mining);
    const WorldBlocks world(game.world);
    mining_tick(game.mining, attack, target, game_main_hand_item(game), creative, game_mining_context(game, world),
                game.digging_actions);
    if (attack && (was_breaking || breaking(game.mining))) {
        arm_swing_start(game.hand);
        game_send_arm_swing(game);
    }
    if (!game.input.use_started || !gate) {
        game.use_repeat_delay = 0;
    } else if (game.use_repeat_delay > 0) {
        game.use_repeat_delay -= 1;
    } else if (game.hand.use_kind != ItemUseKind::None) {
        game.use_repeat_delay = 0;
    } else {
        world_use_target(game, game.crosshair);
        game.use_repeat_delay = kUseRepeatTicks;
    }
}

namespace {

// The shown item follows the selected slot: the hand lowers, swaps at the bottom and
// rises again. Another item in the hand ends a running use.
void hand_equip_step(GameState& game) {
    HandState& hand = game.hand;
    const HeldItem slot = game_main_hand_item(game);
    if (!hand.initialised) {
        hand.initialised = true;
        hand.shown_present = slot.present;
        hand.shown_item = slot.id;
        hand.equip_height = hand.previous_equip_height = 1.0f;
        return;
    }
    const bool same = slot.present == hand.shown_present && (!slot.present || slot.id == hand.shown_item);
    const float target = same ? 1.0f : 0.0f;
    if (!same) hand.use_kind = ItemUseKind::None;
    hand.previous_equip_height = hand.equip_height;
    hand.equip_height += std::clamp(target - hand.equip_height, -0.4f, 0.4f);
    if (hand.equip_height < 0.1f) {
        hand.shown_present = slot.present;
        hand.shown_item = slot.id;
    }
}

}  // namespace

void movement_input_step(GameState& game) {
    using enum KeyAction;
    MovementInput& input = game.movement_input;
    const bool live = game.mouse_grabbed && !game.screens->creative_open && !game.gui.chat.open;
    const AddonHooks& hooks = addon_hooks();
    const MovementKeys keys{live && held(game, Sprint), live && held(game, Sneak), game.previous_ctrl,
                            game.previous_shift};
    bool freelook = false;
    if (live)
        for (auto hook : hooks.freelook) freelook = freelook || hook(addon_held_keys_context(game));
    freelook_step(game, freelook);
    if (live) {
        input.forward = (held(game, Forward) ? 1.0 : 0.0) - (held(game, Back) ? 1.0 : 0.0);
        input.sideways = (held(game, Right) ? 1.0 : 0.0) - (held(game, Left) ? 1.0 : 0.0);
        input.jump = held(game, Jump);
    } else {
        input.forward = input.sideways = 0;
        input.jump = false;
    }
    input.sneak = keys.sneak;
    input.sprint = keys.sprint;
    // The addons' toggles may hold sneak or sprint, also while the input is not the game's.
    const MovementContext movement = addon_movement_context(game, keys, input);
    for (auto hook : hooks.movement) hook(movement);
    game.previous_ctrl = keys.sprint;
    game.previous_shift = keys.sneak;
    input.using_item = game.hand.use_kind != ItemUseKind::None;
    game.input_bits = input_bits_of(input);
}

std::optional<MovementUpdate> movement_report_step(MovementReport& report, const PlayerState& player, float yaw,
                                                   float pitch) {
    report.ticks_since_position += 1;
    MovementUpdate update{player.x, player.y, player.z, yaw, pitch, player.on_ground, player.horizontal_collision,
                          false, false};
    const bool first = report.first_report == 2;
    if (first) {
        update.has_position = update.has_rotation = true;
    } else {
        const double dx = player.x - report.last_x, dy = player.y - report.last_y, dz = player.z - report.last_z;
        update.has_position =
            dx * dx + dy * dy + dz * dz > kPositionReportDistanceSquared || report.ticks_since_position >= kPositionReportTicks;
        // Exact comparison on purpose: a NaN counts as a change.
        update.has_rotation = !(yaw == report.last_yaw) || !(pitch == report.last_pitch);
    }
    std::optional<MovementUpdate> sent;
    if (update.has_position || update.has_rotation || player.on_ground != report.previous_on_ground ||
        player.horizontal_collision != report.previous_horizontal_collision) {
        sent = update;
    }
    if (update.has_position) {
        report.last_x = player.x, report.last_y = player.y, report.last_z = player.z;
        report.ticks_since_position = 0;
    }
    if (update.has_rotation) report.last_yaw = yaw, report.last_pitch = pitch;
    report.first_report = 0;
    report.previous_on_ground = player.on_ground;
    report.previous_horizontal_collision = player.horizontal_collision;
    return sent;
}

void game_tick(GameState& game) {
    sleep_tick_step(game, game.gui);
    hand_use_and_swing_step(game);
    if (game.blocks) particles_tick(game.particles, game.world, particle_spawn_context_of(*game.blocks));
    block_entity_tick_step(*game.block_entities, game);
    if (game.sky_flash_ticks > 0) game.sky_flash_ticks -= 1;
    // Before the physics: the addons' sounds and particles belong to the tick's start.
    std::vector<AddonSound> sounds;
    const TickContext context = addon_tick_context(game, sounds);
    for (auto hook : addon_hooks().tick) hook(context);
    addon_play_sounds(game, sounds);
    rain_tick_step(game, game.biomes, game.blocks.get(), game.sounds);
    tick_interaction_step(game);
    if (game.blocks) {
        const WorldBlocks world_blocks(game.world);
        const CollisionContext context{world_blocks, *game.blocks, game.physics, game.player.y,
                                       game.movement_input.sneak};
        // In bed nothing moves; on a vehicle the player sits where the vehicle is;
        // walking only on its own feet.
        if (game.sleep.sleeping) {
            game.player.prev_x = game.player.x, game.player.prev_y = game.player.y, game.player.prev_z = game.player.z;
        } else if (!riding_step(game)) {
            const double before_x = game.player.x, before_z = game.player.z;
            if (physics_step(game, context)) walk_step(walk_context_of(game), before_x, before_z);
        }
        other_entities_step(game, context);
    }
    hand_equip_step(game);
    const bool connected = game.play_sender.has_value();
    if (connected) input_and_sprint_reports(game);
    std::optional<MovementUpdate> update = movement_report_step(game.report, game.player, game.yaw, game.pitch);
    if (connected) (void)send_movement(*game.play_sender, update);
    if (game.hurt_time > 0) game.hurt_time -= 1;
    // The effects run out on the client between the server's messages.
    for (ActiveEffect& effect : game.effects)
        if (effect.duration > 0) effect.duration -= 1;
}

uint32_t tick_frame_step(GameState& game, FrameTiming& timing, FrameStats& stats, uint64_t now) {
    movement_input_step(game);
    const uint32_t ticks = frame_advance(timing, stats, now, game.spawned);
    rain_prepare(game, game.animation_ticks);
    for (uint32_t i = 0; i < ticks; ++i) game_tick(game);
    // The frame's clock moves on after its ticks, so the next frame's rain starts anew.
    game.animation_ticks += static_cast<double>(timing.frame_delta) * 20.0;
    return ticks;
}
