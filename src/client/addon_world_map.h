// The world map's share of the frame: the chunks the minimap's tile step rebuilt go to
// the current world's map, the open map's image is rendered again only when its view
// or its tiles changed and then waits for its upload into the interface's map texture
// (which the minimap and the gallery share), and the minimap's waypoint dots.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "addons/minimap_draw.h"
#include "addons/minimap_tiles.h"

struct GameState;

// The rebuilt chunks into the map, then the open map's image.
void addon_world_map_frame(GameState& game, const std::vector<RebuiltChunk>& rebuilt, float width, float height);

// The dots of the visible waypoints of this world and dimension, from the player.
std::vector<MinimapWaypoint> addon_minimap_waypoints(const GameState& game);
