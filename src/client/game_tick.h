// The fixed 20 Hz tick of the local player: the movement input held this frame, the
// ticks the frame's time allows, and per tick the player's physics, the other
// entities' motion and the serverbound reports (input flags, sprint, movement and the
// tick end).
#pragma once

#include <cstdint>

#include "client/frame_stats.h"
#include "client/frame_timing.h"
#include "client/world_input_contexts.h"
#include "net/play_send.h"

struct GameState;
struct MovementReport;
struct PlayerState;
struct ProcessState;
struct ServerRules;
struct WorldScreens;

// Virtual-key codes the movement reads.
namespace movement_key {
inline constexpr uint8_t kShift = 16, kCtrl = 17, kSpace = 32, kA = 65, kD = 68, kS = 83, kW = 87;
}

// The frame's movement input from the held keys; live only while the mouse is grabbed
// and neither the creative inventory (among the world's screens) nor the chat is open.
// The addons' toggles, less what the server's rules switch off, may hold sneak or sprint.
void movement_input_step(ProcessState& process, const ServerRules& rules, const WorldScreens& screens);

// One tick.
void game_tick(GameState& game);

// Whether the held buttons act on the world this tick: the mouse is grabbed, no screen,
// chat or menu is open and the player is not a spectator.
bool can_interact(const ProcessState& process, const WorldScreens& screens, uint8_t game_mode);

// The tick's part that acts on the crosshair: the place-sound window, the ray, mining
// with the held left button and the repeated use of the held right one (`gate`: what
// can_interact says).
void tick_interaction_step(const WorldInteraction& act, bool gate);

// The frame's time step at instant `now`: the movement input, then as many ticks as
// the accumulated time allows (none before the player has spawned). Returns the ticks.
uint32_t tick_frame_step(GameState& game, FrameTiming& timing, FrameStats& stats, uint64_t now);

// The movement report one tick sends, and the report state moved on past it; nothing
// when there is nothing to report.
std::optional<MovementUpdate> movement_report_step(MovementReport& report, const PlayerState& player, float yaw,
                                                   float pitch);
