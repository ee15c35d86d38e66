// The screenshots in the game: the capture of a finished frame (F2) handed to a writer
// thread, the writers' results shown in the chat, and the gallery page over the world
// with its thumbnails in the interface's map texture.
#pragma once

#include <cstdint>
#include <filesystem>

#include "client/input_receivers.h"
#include "render/gl_functions.h"

struct FrameState;
struct GameState;
struct UiDrawList;
struct WindowEvent;

// The data folder's "screenshots", where F2 saves and the gallery looks.
std::filesystem::path screenshots_folder();

// Reads the frame just drawn and starts its writer; the copy is asked for while the
// screenshots addon is active with "screenshots.copy" on.
void addon_screenshot_capture(GameState& game, const GlFunctions& gl, uint32_t width, uint32_t height,
                              bool top_down);

// Once a frame: the writers' results into the chat, and the gallery kept drawn.
void addon_screenshots_frame(GameState& game);

void addon_gallery_open(GameState& game);
// The gallery's events while it is open.
Routed addon_gallery_event(FrameState& state, GameState& game, const WindowEvent& event);
void addon_gallery_draw(GameState& game, UiDrawList& list, float width, float height);
