#include "client/game_keys.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "client/chat_keys.h"
#include "client/container_apply.h"
#include "client/creative_input.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/input_contexts.h"
#include "client/session_contexts.h"
#include "client/switcher_input.h"
#include "net/conn.h"
#include "net/packet_ids.h"
#include "net/play_send.h"
#include "menu/in_game_menu.h"
#include "client/addon_contexts.h"

namespace {

namespace vk {
inline constexpr uint32_t kF3 = 114, kF4 = 115;
}

constexpr uint8_t kSpectator = 3, kCreative = 1;
constexpr uint8_t kFaceDown = 2;  // the game's face index of -Y
constexpr uint64_t kDoubleTapNanos = 300'000'000;

std::optional<PlaySender> sender_of(const std::optional<SessionHandles>& play_sender) {
    if (!play_sender) return std::nullopt;
    return play_sender_of(*play_sender);
}

void clear_keys(InputState& input) { input.held_keys.fill(false); }

void toggle_option(FrameState& state, bool& option, uint8_t id) {
    option = !option;
    state.pending_ui_actions.push_back(UiAction::setting(id));
}

// A player action the server reads without a block: at (0, 0, 0), facing down, sequence 0.
void blockless_action(const std::optional<SessionHandles>& play_sender, PlayerActionCode action) {
    if (std::optional<PlaySender> sender = sender_of(play_sender))
        (void)send_player_action(*sender, action, BlockPosition{0, 0, 0}, kFaceDown, 0);
}

// Space: a double tap starts or ends flying where the player may fly.
void space_pressed(InputState& input, PlayerState& player, const ConnectionState& connection, uint32_t code,
                   uint64_t now) {
    const std::optional<uint64_t> previous = input.last_jump_press;
    const bool double_tap = previous && now >= *previous && now - *previous < kDoubleTapNanos;
    if (double_tap && player.may_fly && connection.game_mode != kSpectator) {
        player.flying = !player.flying;
        const std::optional<PlaySender> sender = sender_of(connection.play_sender);
        if (sender) (void)send_player_abilities(*sender, player.flying ? 2 : 0);
    }
    input.last_jump_press = now;
    input.held_keys[code] = true;
}

void f3_released(FrameState& state, InputState& input) {
    if (!input.f3_held) return;
    input.f3_held = false;
    // The switcher, when it was open, has applied its mode and closed on this release.
    if (!input.f3_combo_used) toggle_option(state, state.options.show_stats, setting_id::kShowStats);
    input.f3_combo_used = false;
}

// The key downs of the table; false when the key has no binding right now and counts
// as a held key. Escape and the F3 combinations are fixed; the rest goes through the
// player's bindings.
bool bound_key_down(FrameState& state, GameState& game, uint32_t code, uint64_t now) {
    InputState& input = game.input;
    const bool acting = game.spawned && game.game_mode != kSpectator;
    switch (code) {
        case kVkEscape:
            *game.in_game_menu = in_game_menu_game_page(std::move(*game.in_game_menu));
            clear_keys(input);
            pointer_grab_set(pointer_grab_of(game), false);
            return true;
        case vk::kF3:
            input.f3_combo_used = input.f3_held && input.f3_combo_used;
            input.f3_held = true;
            return true;
        case vk::kF4:
            if (!input.f3_held) break;
            switcher_f4(game, game.spawned, game.permission_level);
            input.f3_combo_used = true;
            return true;
        default:
            break;
    }
    using enum KeyAction;
    const KeyAction action = game.key_actions[code];
    if (action >= Hotbar1 && action <= Hotbar9) {
        game.server_hud->selected_slot = static_cast<uint8_t>(static_cast<uint8_t>(action) - static_cast<uint8_t>(Hotbar1));
        // Sent even when the slot did not change: the server may have moved it.
        if (std::optional<PlaySender> sender = sender_of(game.play_sender)) (void)send_set_held_item(*sender, game.server_hud->selected_slot);
        return true;
    }
    switch (action) {
        case Inventory:
            // Spectators have no inventory.
            if (game.game_mode == kCreative) {
                creative_open(creative_context_of(game));
            } else if (game.game_mode == 0 || game.game_mode == 2) {
                container_open_player_inventory(screen_records_of(game));
            }
            return true;
        case SwapHands:
            if (!acting) return false;
            blockless_action(game.play_sender, PlayerActionCode::SwapHands);
            return true;
        case Drop:
            if (!acting) return false;
            blockless_action(game.play_sender, input.ctrl_held ? PlayerActionCode::DropStack : PlayerActionCode::DropItem);
            arm_swing_start(game.hand);
            return true;
        case Chat:
            // The letter of the key that opened the chat must not be typed into it.
            chat_open(chat_context_of(game), "");
            input.swallow_next_char = true;
            return true;
        case Screenshot:
            input.screenshot_requested = true;
            return true;
        case Perspective:
            game.perspective = static_cast<uint8_t>((game.perspective + 1) % 3);
            game.third_person = game.perspective != 0;
            return true;
        case SmoothLight:
            toggle_option(state, state.options.smooth_light, setting_id::kSmoothLight);
            chat_add_line(game, state.options.smooth_light ? "Zachte belichting: aan (F6)" : "Zachte belichting: uit (F6)");
            return true;
        case Fullscreen:
            toggle_option(state, state.options.fullscreen, setting_id::kFullscreen);
            return true;
        case Jump:
            space_pressed(input, game.player, game, code, now);
            return true;
        default:
            break;
    }
    // The actions the game leaves to the addons (a new waypoint, the world map).
    return addon_input_run(state, game, [action](const AddonInputContext& c) {
        for (auto hook : addon_hooks().play_key)
            if (hook(c, action)) return true;
        return false;
    });
}

float wrap_degrees(float angle) {
    float wrapped = std::fmod(angle, 360.0f);
    if (wrapped < 0) wrapped += 360.0f;
    // A tiny negative angle rounds up to 360 itself, which lies outside [0, 360).
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

void game_key(FrameState& state, uint32_t code, bool down, uint64_t now_nanos) {
    GameState& game = *state.game;
    if (code >= 256) return;
    if (!down) {
        if (code == vk::kF3) {
            f3_released(state, game.input);
        } else {
            game.input.held_keys[code] = false;
        }
        return;
    }
    if (!bound_key_down(state, game, code, now_nanos)) game.input.held_keys[code] = true;
}

void mouse_look(ProcessState& process, const GameOptions& options, float dx, float dy) {
    const float k = static_cast<float>(options.sensitivity) * 0.12f / 100.0f / process.zoom_current;
    const float turn = dx * k;
    const float tilt = (options.invert_mouse ? -dy : dy) * k;
    float& yaw = process.freelook_active ? process.freelook_yaw : process.yaw;
    float& pitch = process.freelook_active ? process.freelook_pitch : process.pitch;
    // A NaN or infinite step would stay in the angles for good and reach the server.
    if (!std::isfinite(turn) || !std::isfinite(tilt) || !std::isfinite(yaw + turn)) return;
    yaw = wrap_degrees(yaw + turn);
    pitch = std::clamp(pitch + tilt, -89.9f, 89.9f);
}
