// How the first-person hand and the view bobbing move between two ticks: the tick
// keeps each value and the one before it, and a frame shows the point the partial
// tick has reached between them. Also the tick's side of the hand's sway, which trails
// the player's view by half the gap each tick.
#pragma once

#include "client/hand_state.h"
#include "client/local_player_step.h"
#include "foundation/math.h"
#include "render/hand_geometry.h"

// The swing between two ticks; a swing that restarted (the value fell) runs on past 1
// instead of sweeping back.
float attack_animation_at(float previous, float current, float partial_tick);

// A value between its previous and its current tick.
float tick_value_at(float previous, float current, float partial_tick);

// What the camera's bobbing is made from: the walked distance, negated, and the
// strength of the bob.
struct ViewBobbing {
    float walk = 0;
    float bob = 0;
};
ViewBobbing view_bobbing_at(const WalkAnimation& walk, float partial_tick);

// The hand's pose for a frame: the running use with the time it has left, the swing,
// the equip height, the sway angles and the bobbing (none with the option off).
HandPose hand_pose_at(const HandState& hand, const WalkAnimation& walk, float partial_tick, bool bobbing_option);

// The rotation before the camera's: the bobbing while a world shows and the option is
// on, else none.
Mat4 view_base_matrix(bool in_world, bool bobbing_option, const ViewBobbing& bobbing);

// One tick of the hand's sway towards the player's pitch and yaw (the yaw the short way
// round). Until the hand is first set up the sway starts at the view itself; a view
// angle that is not a number leaves the sway where it was.
void hand_sway_step(WalkAnimation& walk, float pitch, float yaw, bool hand_initialised);
