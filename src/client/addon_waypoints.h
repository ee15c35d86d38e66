// The waypoints and the world map in the running game: the list and its file, the
// world's key, the death point, B for a new waypoint, M for the map, the list page
// behind the mod menu's gear, the markers over the world, and the map's chunks saved
// every 30 s, on leaving a world and at the end of the run. The editor, the list page
// and the map take the window's events through one receiver above the addon pages,
// there while one of them is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "addons/addon_state.h"

struct GameState;
struct UiDrawList;

// Reads the waypoints file (start-up).
void addon_waypoints_start(WaypointsAddon& addon);
// "sp:" and the local world's folder, else "mp:host:port" of the last server, else empty.
std::string addon_world_key(const GameState& game);
bool addon_waypoint_pages_open(const GameState& game);

// The frame's upkeep: the world key, the map's world and its 30-second saves.
void addon_waypoints_frame(GameState& game);
// B and M in play; true when they did something.
bool addon_waypoint_key(GameState& game);
bool addon_world_map_key(GameState& game);
// The mod menu's gear of the waypoints addon.
void addon_waypoint_list_open(GameState& game);
void addon_waypoints_mouse_move(GameState& game);
// The world was left: the map's changed regions go to disk on a thread of their own.
void addon_waypoints_leave_world(GameState& game);
// The run ends: the same, and the writing is given a few seconds to finish.
void addon_waypoints_end_run(GameState& game);
// The markers over the world, then the map, the list page and the editor.
void addon_waypoints_draw(GameState& game, UiDrawList& list, float width, float height);
