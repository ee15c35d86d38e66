// What the view addons change in a frame, each asked at one place of the frame: the
// outline's look and the colour of the hurt flash, the entity pass's two switches
// (dropped items lying flat, hurt entities flashing), the chat's options, the view's
// tilt when the player is hurt, and motion blur. With an addon off each of them gives
// the plain game's value and costs no more than the question whether it is on.
#pragma once

#include <array>
#include <optional>

#include "client/addon_hooks.h"
#include "client/frame_environment.h"
#include "client/game_state.h"
#include "foundation/math.h"
#include "addons/addon_settings.h"
#include "render/block_outline.h"

// The outline style (none: the plain outline) and the hurt flash's colour and strength.
struct OutlineHooks {
    std::optional<OutlineStyle> style;
    std::array<float, 4> hit_tint{1.0f, 0.0f, 0.0f, 0.4f};
};
OutlineHooks addon_outline_hooks(const GameState& game);

// The entity pass's switches: items lie flat with item physics; hurt mobs and players
// flash with the hits addon's "hits.entities".
struct EntitySwitches {
    bool item_physics = false;
    bool hit_flash = false;
};
EntitySwitches addon_entity_switches(const GameState& game);

// The chat addon's options into the chat: time stamps, merged repeats and the player's
// own name marked. All off while the addon is.
void addon_chat_settings_frame(GameState& game);

// The view tilted away from the last hit while the hurt countdown runs, with the hits
// addon's "hits.self"; as strong as the outline addon's "outline.shake" when that addon
// is on. Multiplied in front of the view's base matrix.
void addon_hurt_tilt(const GameState& game, float partial_tick, Mat4& view);

// The chat addon's "chat.copy": a press on a line of the open chat copies it; a press
// beside every line is taken and does nothing. False with the setting off.
bool addon_chat_copy_press(FrameState& state, GameState& game);

// Full brightness with its addon: gamma and night vision at their top.
void addon_fullbright(const GameState& game, FrameEnvironment& environment);
// The zoom addon zooms while C is held in the game; free look turns the camera alone
// while Alt is held.
bool addon_zoom_wanted(const GameState& game);
bool addon_freelook_wanted(const GameState& game);
// While the zoom zooms (C held), the wheel changes how far, 1.5 to 50; true when it did.
bool addon_zoom_wheel(GameState& game, float notches);
// Toggle sprint and toggle sneak: a press of the key flips its toggle, which holds the
// movement on until the next press, also while a screen has the input.
void addon_movement_toggles(GameState& game, const MovementKeys& keys, MovementInput& input);

// Motion blur's switch and strength (0..1) for the frame.
struct MotionBlurFrame {
    bool on = false;
    float strength = 0;
};
MotionBlurFrame addon_motion_blur_frame(const GameState& game);
