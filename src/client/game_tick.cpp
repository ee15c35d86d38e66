#include "client/game_tick.h"

#include <cmath>

#include "client/addon_contexts.h"
#include "client/block_entity_step.h"
#include "client/game_state.h"
#include "client/local_player_step.h"
#include "client/rain.h"
#include "client/tick_contexts.h"
#include "client/world_buttons.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "addons/addon_state.h"
#include "addons/server_rules.h"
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

bool held(const ProcessState& process, KeyAction action) {
    return process.input.held_keys[process.keys->key_of[static_cast<size_t>(action)]];
}

// Free look turns the camera alone while Alt is held; it starts where the player looks.
void freelook_step(ProcessState& process, bool wanted) {
    if (wanted && !process.freelook_active) {
        process.freelook_yaw = process.yaw;
        process.freelook_pitch = process.pitch;
    } else if (!wanted && process.freelook_active) {
        process.freelook_pitch = 0;
    }
    process.freelook_active = wanted;
}

uint8_t input_bits_of(const MovementInput& input) {
    return static_cast<uint8_t>((input.forward > 0 ? 0x01 : 0) | (input.forward < 0 ? 0x02 : 0) |
                                (input.sideways < 0 ? 0x04 : 0) | (input.sideways > 0 ? 0x08 : 0) |
                                (input.jump ? 0x10 : 0) | (input.sneak ? 0x20 : 0) | (input.sprint ? 0x40 : 0));
}

bool player_column_loaded(const WorldState& world) {
    const PlayerState& p = world.player;
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) return false;
    const double x = std::floor(p.x), z = std::floor(p.z);
    if (std::fabs(x) > kMaxPlayerCoordinate || std::fabs(z) > kMaxPlayerCoordinate) return false;
    return world_get_block(world.world, static_cast<int32_t>(x), 0, static_cast<int32_t>(z)).has_value();
}

// The player's physics over the tick's input, seen along the angles; its food level
// decides whether it may sprint. False when the player's column is not loaded: the
// player stays where it is.
bool physics_step(WorldState& world, const MovementInput& input, float yaw, float pitch, int32_t food,
                  const std::optional<SessionHandles>& play_sender, const CollisionContext& context) {
    if (!player_column_loaded(world)) return false;
    PlayerState& player = world.player;
    player.yaw = yaw;
    player.food_level = food;
    player_physics_tick(player, input, yaw, pitch, context);
    if (player.abilities_changed) {
        player.abilities_changed = false;
        if (play_sender) (void)send_player_abilities(play_sender_of(*play_sender), 0);
    }
    return true;
}

void other_entities_step(WorldState& world, uint8_t game_mode, const CollisionContext& context) {
    std::optional<EntityAttractor> attractor;
    const PlayerState& player = world.player;
    if (game_mode != 3) attractor = EntityAttractor{Vec3d{player.x, player.y, player.z}, pose_eye_height(player.pose)};
    const WorldEntityBlocks blocks(context);
    entity_tick_motion(world.entities, blocks, attractor);
}

// The field of view widens while flying and further while sprinting.
void fov_modifier_step(ProcessState& process, const PlayerState& player) {
    float target = player.flying ? 1.1f : 1.0f;
    if (player.sprinting) target *= 1.15f;
    process.previous_fov_modifier = process.fov_modifier;
    process.fov_modifier = std::clamp(process.fov_modifier + (target - process.fov_modifier) * 0.5f, 0.1f, 1.5f);
}

// The tick's input flags (`input_bits` their packed form) and the player's sprint
// state, each sent when it differs from what the server was last told.
void input_and_sprint_reports(const PlaySender& sender, MovementReport& report, const MovementInput& in,
                              uint8_t input_bits, const PlayerState& player, std::optional<int32_t> local_player_id) {
    if (input_bits != report.last_input_bits || !report.input_sent) {
        (void)send_player_input(sender, PlayerInput{in.forward > 0, in.forward < 0, in.sideways < 0, in.sideways > 0,
                                                    in.jump, in.sneak, in.sprint});
        report.input_sent = true;
    }
    report.last_input_bits = input_bits;

    // A change made while the server has not yet named our entity stays pending: it
    // counts as reported only once it could be sent.
    if (player.sprinting != report.last_sprinting && local_player_id) {
        (void)send_player_command(sender, *local_player_id, player.sprinting ? 1 : 2);
        report.last_sprinting = player.sprinting;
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

// The sound of eating or drinking on the ticks the use makes it, at the player's place
// and by the held item's name; the crumbs of the held food (`food_id`) with it.
void eating_sound(const HandState& hand, std::optional<std::string_view> held, int32_t food_id,
                  const PlayerState& player, float view_yaw, float view_pitch, const BlockEffects& effects) {
    const int32_t total = hand.use_duration, remaining = hand.use_remaining;
    const bool due = remaining == 1 || (remaining % 4 == 0 && static_cast<int32_t>(total * 0.21875f) < total - remaining);
    if (!due) return;
    const bool drink = hand.use_kind == ItemUseKind::Drink;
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
    sound_play_event(effects.sounds, SoundRequest{std::move(event), Vec3d{player.x, player.y, player.z}, volume,
                                                  pitch, sound_category::kPlayer});
    if (!drink)
        eating_crumbs(effects, player, view_yaw, view_pitch, food_id, remaining, [&random] { return random.next(); });
}

// The held food's item id, as its crumbs show it.
int32_t held_food_id(const ServerHud& hud) {
    const size_t slot = kHotbarFirstSlot + std::min<size_t>(hud.selected_slot, 8);
    return static_cast<int32_t>(hud.inventory[slot].item_id);
}

// The running item use counts down; the hand swing moves on.
void hand_use_and_swing_step(HandState& hand) {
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

bool breaking(const MiningState& mining) { return mining.active && mining.progress > 0; }

}  // namespace

bool can_interact(const ProcessState& process, const WorldScreens& screens, uint8_t game_mode) {
    return process.mouse_grabbed && !screens.creative_open && !process.gui.chat.open && game_mode != 3 &&
           !process.in_game_menu->open();
}

// One arm-swing packet goes out per tick while the block is breaking.
void tick_interaction_step(const WorldInteraction& act, bool gate) {
    if (act.place_sound_pending) {
        if (act.place_sound_ticks <= 1) {
            act.place_sound_pending = false;
            act.place_sound_ticks = 0;
        } else {
            act.place_sound_ticks -= 1;
        }
    }
    const bool creative = act.game_mode == 1;
    act.crosshair = game_crosshair_target(act, creative);
    std::optional<MiningTarget> target;
    if (act.crosshair.block_hit && !act.crosshair.entity_targeted)
        target = MiningTarget{act.crosshair.cell, act.crosshair.face};
    const bool attack = act.input.attack_held && gate;
    const bool was_breaking = breaking(act.mining);
    const WorldBlocks world(act.world);
    mining_tick(act.mining, attack, target, game_main_hand_item(act.hud), creative, game_mining_context(act, world),
                act.digging_actions);
    if (attack && (was_breaking || breaking(act.mining))) {
        arm_swing_start(act.hand);
        game_send_arm_swing(act);
    }
    if (!act.input.use_started || !gate) {
        act.use_repeat_delay = 0;
    } else if (act.use_repeat_delay > 0) {
        act.use_repeat_delay -= 1;
    } else if (act.hand.use_kind != ItemUseKind::None) {
        act.use_repeat_delay = 0;
    } else {
        world_use_target(act, act.crosshair);
        act.use_repeat_delay = kUseRepeatTicks;
    }
}

namespace {

// The shown item follows the selected slot: the hand lowers, swaps at the bottom and
// rises again. Another item in the hand ends a running use.
void hand_equip_step(HandState& hand, const HeldItem& slot) {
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

void movement_input_step(ProcessState& process, const ServerRules& rules, const WorldScreens& screens) {
    using enum KeyAction;
    MovementInput& input = process.movement_input;
    const bool live = process.mouse_grabbed && !screens.creative_open && !process.gui.chat.open;
    const AddonHooks& hooks = addon_hooks();
    const MovementKeys keys{live && held(process, Sprint), live && held(process, Sneak), process.previous_ctrl,
                            process.previous_shift};
    const AddonSwitches on{*process.addons, rules};
    bool freelook = false;
    if (live)
        for (auto hook : hooks.freelook)
            freelook = freelook || hook(HeldKeysContext{on, process.input.held_keys, process.mouse_grabbed,
                                                        process.gui, screens});
    freelook_step(process, freelook);
    if (live) {
        input.forward = (held(process, Forward) ? 1.0 : 0.0) - (held(process, Back) ? 1.0 : 0.0);
        input.sideways = (held(process, Right) ? 1.0 : 0.0) - (held(process, Left) ? 1.0 : 0.0);
        input.jump = held(process, Jump);
    } else {
        input.forward = input.sideways = 0;
        input.jump = false;
    }
    input.sneak = keys.sneak;
    input.sprint = keys.sprint;
    // The addons' toggles may hold sneak or sprint, also while the input is not the game's.
    const MovementContext movement{*process.addons, rules, keys, input};
    for (auto hook : hooks.movement) hook(movement);
    process.previous_ctrl = keys.sprint;
    process.previous_shift = keys.sneak;
    input.using_item = process.hand.use_kind != ItemUseKind::None;
    process.input_bits = input_bits_of(input);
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
    sleep_tick_step(game);
    if (game.hand.use_kind == ItemUseKind::Eat || game.hand.use_kind == ItemUseKind::Drink)
        eating_sound(game.hand, game_held_item_name(*game.server_hud, game.items.get()),
                     held_food_id(*game.server_hud), game.player, game.yaw, game.pitch, block_effects_of(game));
    hand_use_and_swing_step(game.hand);
    if (game.blocks) particles_tick(game.particles, game.world, particle_spawn_context_of(*game.blocks));
    block_entity_tick_step(*game.block_entities, game);
    if (game.sky_flash_ticks > 0) game.sky_flash_ticks -= 1;
    // Before the physics: the addons' sounds and particles belong to the tick's start.
    std::vector<AddonSound> sounds;
    const TickContext context = addon_tick_context(game, sounds);
    for (auto hook : addon_hooks().tick) hook(context);
    addon_play_sounds(game, sounds);
    rain_tick_step(game, game.biomes, game.blocks.get(), game.sounds);
    tick_interaction_step(world_interaction_of(game), can_interact(game, *game.screens, game.game_mode));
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
            if (physics_step(game, game.movement_input, game.yaw, game.pitch, game.server_hud->food, game.play_sender, context))
                walk_step(walk_context_of(game), before_x, before_z);
        }
        other_entities_step(game, game.game_mode, context);
    }
    hand_equip_step(game.hand, game_main_hand_item(*game.server_hud));
    const bool connected = game.play_sender.has_value();
    if (connected) {
        fov_modifier_step(game, game.player);
        input_and_sprint_reports(play_sender_of(*game.play_sender), game.report, game.movement_input, game.input_bits,
                                 game.player, game.entities.local_player_id);
    }
    std::optional<MovementUpdate> update = movement_report_step(game.report, game.player, game.yaw, game.pitch);
    if (connected) (void)send_movement(*game.play_sender, update);
    if (game.hurt_time > 0) game.hurt_time -= 1;
    // The effects run out on the client between the server's messages.
    for (ActiveEffect& effect : game.effects)
        if (effect.duration > 0) effect.duration -= 1;
}

uint32_t tick_frame_step(GameState& game, FrameTiming& timing, FrameStats& stats, uint64_t now) {
    movement_input_step(game, *game.server_rules, *game.screens);
    const uint32_t ticks = frame_advance(timing, stats, now, game.spawned);
    rain_prepare(game, game.animation_ticks);
    for (uint32_t i = 0; i < ticks; ++i) game_tick(game);
    // The frame's clock moves on after its ticks, so the next frame's rain starts anew.
    game.animation_ticks += static_cast<double>(timing.frame_delta) * 20.0;
    return ticks;
}
