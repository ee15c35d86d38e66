// The addons' hooks that still work on the game's whole state: the interface's build,
// the pages and their input, the screenshots and the waypoints' files.
// The frame loop, the game channel, the connection's end and the input routing call
// these lists and never an addon by name; each runs in the order addon_game_hooks.cpp
// fills it, written there once. The hooks that need only a narrow context are the
// addons' own table (addons/addon_hooks.h).
#pragma once

#include <cstdint>
#include <vector>

#include "menu/key_bindings.h"

struct FrameState;
struct GameState;
struct GlFunctions;
struct UiDrawList;

// What a frame's hooks are told about the frame.
struct AddonFrame {
    uint64_t now_nanos = 0;
    float width = 0, height = 0;  // the window, in pixels
    float fps = 0;
    float frame_delta = 0;  // seconds
};

struct AddonGameHooks {
    // After the game channel and the chunk meshes of the frame.
    std::vector<void (*)(GameState&)> after_messages;
    // The interface step, before the interface is rebuilt.
    std::vector<void (*)(GameState&, const AddonFrame&)> interface;
    // The interface's rebuild: under the chat (typing is never hidden), over the HUD
    // and under the in-game menu, and over the menu.
    std::vector<void (*)(GameState&, UiDrawList&, const AddonFrame&)> under_chat;
    std::vector<void (*)(GameState&, UiDrawList&, const AddonFrame&)> over_hud;
    std::vector<void (*)(GameState&, UiDrawList&, const AddonFrame&)> over_menu;
    // The finished frame read back (F2), the interface included.
    std::vector<void (*)(GameState&, const GlFunctions&, uint32_t width, uint32_t height, bool top_down)> capture;
    // The world was left (a new connection or none), and the run ends.
    std::vector<void (*)(GameState&)> world_left;
    std::vector<void (*)(GameState&)> run_end;
    // Input: a key pressed, heard by the receiver at the top of the stack before any
    // page (true: taken); the window lost the focus. The pages follow the pointer
    // through their own receivers.
    std::vector<bool (*)(GameState&, uint32_t key)> key_down;
    // A key bound to an action the game leaves to the addons, pressed in play (true: taken).
    std::vector<bool (*)(GameState&, KeyAction action)> play_key;
    std::vector<void (*)(GameState&)> focus_lost;
    // A left press on the open chat outside the bed (true: taken).
    std::vector<bool (*)(FrameState&, GameState&)> chat_press;
};

// The table, filled once on first use.
const AddonGameHooks& addon_game_hooks();
