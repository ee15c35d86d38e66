// The minimap in the game: its tiles follow the chunks the server sends and changes,
// each frame the tile step runs while the minimap or the world map wants it, the image
// goes to the GPU only while the minimap shows, and the minimap page takes the window's
// events while it is open. Game thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "addons/minimap_draw.h"
#include "addons/minimap_tiles.h"
#include "net/play_types.h"

struct FrameState;
struct GameState;
struct UiDrawList;
struct WindowEvent;
enum class Routed : uint8_t;

// Whether the HUD's minimap shows this frame: the player spawned, the addon active, and
// no menu page, screen or addon page over the game.
bool addon_minimap_shows(const GameState& game);
// The cave argument of the tile step.
bool addon_minimap_cave_view(const GameState& game);

// The frame's tile step, when the minimap or the world map is active or the minimap
// page is open: the chunks rebuilt this frame, for the world map. A new image marks
// the texture stale only while the minimap shows.
std::vector<RebuiltChunk> addon_minimap_step(GameState& game, uint64_t now_nanos);
// What the minimap shows: the player, the settings and the radar entries within range + 4.
MinimapView addon_minimap_view(const GameState& game);

// The minimap page when open (the map itself is the HUD's minimap element).
void addon_minimap_draw(const GameState& game, UiDrawList& list, float width, float height);

// The map drawn into a box of window pixels: the HUD's minimap element.
void addon_minimap_draw_in(const GameState& game, UiDrawList& list, const UiRect& box);

// The minimap page's events (keys, clicks, the range drag) while it is open.
Routed addon_minimap_page_event(FrameState& state, GameState& game, const WindowEvent& event);
void addon_minimap_page_mouse_move(GameState& game, float width, float height);
