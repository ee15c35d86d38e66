// The addons' hooks: the frame loop, the interface's build, the world view and its
// overlays, the entity pass, the tick, the game channel, the connection's end and the
// input routing call these lists and never an addon by name. Each list runs in the
// order addon_hooks.cpp fills it, written there once; a new addon adds its hooks there
// and touches no core file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "menu/key_bindings.h"
#include "net/play_types.h"

struct EntityRenderContext;
struct FrameEnvironment;
struct FrameState;
struct MovementInput;
struct EnvironmentAttributes;
struct FrameCamera;
struct GameState;
struct GlFunctions;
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

// The sprint and sneak keys of this tick (held only while the input is the game's) and
// of the tick before.
struct MovementKeys {
    bool sprint = false, sneak = false;
    bool sprint_before = false, sneak_before = false;
};

struct AddonHooks {
    // The frame's start, before its window events.
    std::vector<void (*)(GameState&)> frame_begin;
    // After the game channel and the chunk meshes of the frame.
    std::vector<void (*)(GameState&)> after_messages;
    // After the camera and the view moved on.
    std::vector<void (*)(GameState&, const AddonFrame&)> after_camera;
    // The interface step, before the interface is rebuilt.
    std::vector<void (*)(GameState&, const AddonFrame&)> interface;
    // The interface's rebuild: under the chat (typing is never hidden), over the HUD
    // and under the in-game menu, and over the menu.
    std::vector<void (*)(GameState&, UiDrawList&, const AddonFrame&)> under_chat;
    std::vector<void (*)(GameState&, UiDrawList&, const AddonFrame&)> over_hud;
    std::vector<void (*)(GameState&, UiDrawList&, const AddonFrame&)> over_menu;
    // Before the rebuilt interface is drawn: the addons' pictures into its textures.
    std::vector<void (*)(GameState&, UiDrawList&, const GlFunctions&)> textures;
    // The finished frame read back (F2), the interface included.
    std::vector<void (*)(GameState&, const GlFunctions&, uint32_t width, uint32_t height, bool top_down)> capture;
    // The 20 Hz tick, after the entities moved.
    std::vector<void (*)(GameState&)> tick;
    // The tick's movement keys: sneak and sprint as the keys give them, for the hooks to
    // hold on; free look, wanted by any hook while the input is the game's.
    std::vector<void (*)(GameState&, const MovementKeys&, MovementInput&)> movement;
    std::vector<bool (*)(const GameState&)> freelook;
    // The game channel's news: a world joined (with its dimension's name as the server
    // gave it), a chunk loaded or unloaded, blocks changed; the local player died.
    std::vector<void (*)(GameState&, std::string_view dimension_name)> world_joined;
    std::vector<void (*)(GameState&, int32_t chunk_x, int32_t chunk_z)> chunk_loaded;
    std::vector<void (*)(GameState&, int32_t chunk_x, int32_t chunk_z)> chunk_unloaded;
    std::vector<void (*)(GameState&, std::span<const BlockChange> changes)> blocks_changed;
    std::vector<void (*)(GameState&)> death;
    // The world was left (a new connection or none), and the run ends.
    std::vector<void (*)(GameState&)> world_left;
    std::vector<void (*)(GameState&)> run_end;
    // The world view: the sky's attributes, the view matrix, the effects drawn with the
    // world, and the finished world's picture, over which motion blur runs first and
    // the screen filters after it.
    std::vector<void (*)(const GameState&, EnvironmentAttributes&)> sky;
    // The frame's light: gamma and night vision.
    std::vector<void (*)(const GameState&, FrameEnvironment&)> environment;
    // The view zooms while any hook wants it.
    std::vector<bool (*)(const GameState&)> zoom;
    // Before the world is drawn: the outline's look and the hurt flash's colour (the
    // renderer holds the plain game's when no hook changes them), and the chat's options.
    std::vector<void (*)(GameState&, WorldRenderer&)> before_world;
    // The entity pass's switches.
    std::vector<void (*)(const GameState&, EntityRenderContext&)> entity_pass;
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
    // A key bound to an action the game leaves to the addons, pressed in play (true: taken).
    std::vector<bool (*)(GameState&, KeyAction action)> play_key;
    std::vector<void (*)(GameState&)> focus_lost;
    // The wheel in play, before it turns the hotbar (true: taken).
    std::vector<bool (*)(GameState&, float notches)> wheel;
    // A left press on the open chat outside the bed (true: taken).
    std::vector<bool (*)(FrameState&, GameState&)> chat_press;
};

// The table, filled once on first use.
const AddonHooks& addon_hooks();
