// What the view addons change in a frame, each asked at one place of the frame: the
// outline's look and the colour of the hurt flash, the entity pass's two switches
// (dropped items lying flat, hurt entities flashing), the chat's options, the view's
// tilt when the player is hurt, full brightness, the zoom, free look, the toggles of
// sprint and sneak, motion blur and the crosshair. With an addon off each of them gives
// the plain game's value and costs no more than the question whether it is on.
#pragma once

#include <array>
#include <optional>

#include "addons/addon_hooks.h"
#include "render/block_outline.h"

// The outline style (none: the plain outline) and the hurt flash's colour and strength.
struct OutlineHooks {
    std::optional<OutlineStyle> style;
    std::array<float, 4> hit_tint{1.0f, 0.0f, 0.0f, 0.4f};
};
OutlineHooks addon_outline_hooks(const AddonSwitches& on);

// The entity pass's switches: items lie flat with item physics; hurt mobs and players
// flash with the hits addon's "hits.entities".
struct EntitySwitches {
    bool item_physics = false;
    bool hit_flash = false;
};
EntitySwitches addon_entity_switches(const AddonSwitches& on);

// The view tilted away from the last hit while the hurt countdown runs, with the hits
// addon's "hits.self"; as strong as the outline addon's "outline.shake" when that addon
// is on. Multiplied in front of the view's base matrix.
void addon_hurt_tilt(const ViewContext& context);

// Motion blur's switch and strength (0..1) for the frame.
struct MotionBlurFrame {
    bool on = false;
    float strength = 0;
};
MotionBlurFrame addon_motion_blur_frame(const PostProcessContext& context);

// The crosshair addon's crosshair replaces the standard one: in first person (free look
// not held), no screen, page or debug overlay open, not spectating.
bool addon_custom_crosshair_wanted(const CrosshairContext& context);
