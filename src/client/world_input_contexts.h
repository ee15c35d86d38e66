// The game's side of acting on the world: the records the world's mouse buttons and the
// tick's crosshair step read and change, gathered once where the game hands them over,
// so those steps see no more of the game than they use.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "world/mining.h"
#include "world/raycast.h"

struct BlockStateTable;
struct CameraFrame;
struct EntityStore;
struct GameSounds;
struct GameState;
struct GamedataTables;
struct HandState;
struct InputState;
struct ItemTable;
struct KeyBindings;
struct PlayerState;
struct ServerHud;
struct SessionHandles;
struct World;

// What a click, the wheel and the held buttons' tick act on: the run's tables, aim,
// input and hand; the connection's sender, held stacks and block-action bookkeeping;
// the world under the crosshair with its mining and the use's place-sound window.
struct WorldInteraction {
    // The run's.
    const BlockStateTable* blocks = nullptr;  // none until installed
    const ItemTable* items = nullptr;
    const GamedataTables* tables = nullptr;
    const CameraFrame& camera;  // the last frame's: its eyes and whether they are in a fluid
    float yaw = 0, pitch = 0;
    bool mouse_grabbed = false;
    InputState& input;
    const KeyBindings& keys;
    HandState& hand;
    const GameSounds& sounds;
    std::deque<uint64_t>& left_clicks;
    std::deque<uint64_t>& right_clicks;
    // The connection's.
    const SessionHandles* play_sender = nullptr;  // none outside the play phase
    ServerHud& hud;
    uint8_t game_mode = 0;
    int32_t& use_sequence;
    const MiningAttributes& mining_attributes;
    std::vector<DiggingAction>& digging_actions;
    // The world's.
    const World& world;
    const EntityStore& entities;
    const PlayerState& player;
    bool spawned = false;
    MiningState& mining;
    int32_t& use_repeat_delay;
    BlockPosition& use_clicked_pos;
    BlockPosition& use_adjacent_pos;
    bool& place_sound_pending;
    int32_t& place_sound_ticks;
    CrosshairTarget& crosshair;  // the tick's own ray
};

WorldInteraction world_interaction_of(GameState& game);
