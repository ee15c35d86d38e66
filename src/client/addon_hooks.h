// The addons' hooks: the frame loop, the world view, the tick, the game channel and the
// input routing call these lists and never an addon by name. Each list runs in the
// order addon_hooks.cpp fills it, written there once; a new addon adds its hooks there
// and touches no core file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/math.h"

struct EnvironmentAttributes;
struct FrameCamera;
struct GameState;
struct UiDrawList;
struct Vec3d;
struct WorldRenderer;

// What a frame's hooks are told about the frame.
struct AddonFrame {
    uint64_t now_nanos = 0;
    float width = 0, height = 0;  // the window, in pixels
    float fps = 0;
    float frame_delta = 0;  // seconds
};

struct AddonHooks {
    // After the game channel and the chunk meshes of the frame.
    std::vector<void (*)(GameState&)> after_messages;
    // After the camera and the view moved on.
    std::vector<void (*)(GameState&, const AddonFrame&)> after_camera;
    // The interface step, before the interface is rebuilt.
    std::vector<void (*)(GameState&, const AddonFrame&)> interface;
    // The 20 Hz tick, after the entities moved.
    std::vector<void (*)(GameState&)> tick;
    // The world view: the sky's attributes, the view matrix, the effects drawn with the
    // world, and the finished world's picture, over which motion blur runs first and
    // the screen filters after it.
    std::vector<void (*)(const GameState&, EnvironmentAttributes&)> sky;
    std::vector<void (*)(const GameState&, float partial_tick, Mat4&)> view;
    std::vector<void (*)(const GameState&, WorldRenderer&, const FrameCamera&)> world_effects;
    std::vector<void (*)(const GameState&, WorldRenderer&, uint32_t width, uint32_t height)> post_process;
    // The crosshair layer: the first hook that draws takes it; true when it drew.
    std::vector<bool (*)(const GameState&, UiDrawList&, const AddonFrame&, bool debug_shown)> crosshair;
    // A server chat line, and an explosion the server reports.
    std::vector<void (*)(GameState&, std::string_view line)> chat_line;
    std::vector<void (*)(GameState&, const Vec3d& centre)> explosion;
    // Input: a key pressed, heard by the receiver at the top of the stack before any
    // page (true: taken); the window lost the focus. The pages follow the pointer
    // through their own receivers.
    std::vector<bool (*)(GameState&, uint32_t key)> key_down;
    std::vector<void (*)(GameState&)> focus_lost;
};

// The table, filled once on first use.
const AddonHooks& addon_hooks();
